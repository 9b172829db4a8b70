/*
 * Records a play session as JSON events in the outbox: a user event at the start, progression
 * events, and a session end with its length. Initialize must run first, as it sets the ids that
 * Store adds to each event. The user id, session number and attempt counts live in the outbox's
 * state, so they carry on in later runs when the outbox is kept on disk.
 */
#include "engine/analytics/GameAnalyticsClient.h"

#include <charconv>
#include <cmath>

#include "engine/analytics/Outbox.h"
#include "engine/net/Crypto.h"

namespace delve::engine {
namespace {

// Indexed by the numeric value of GAProgressionStatus, so the order must match the enum.
constexpr const char* kStatusNames[] = {"Undefined", "Start", "Complete", "Fail"};

// Missing, negative, overflowing or partly numeric text such as "12x" counts as 0, so damaged
// state restarts a counter.
int64_t ReadInt(const std::optional<std::string>& text) {
  int64_t value = 0;
  if (!text) return 0;
  const auto [ptr, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
  return ec == std::errc() && ptr == text->data() + text->size() && value >= 0 ? value : 0;
}

}  // namespace

GameAnalyticsClient::GameAnalyticsClient(Outbox& outbox, bool enabled, DeviceInfo device,
                                         std::function<double()> now, std::function<void()> wake)
    : outbox_(outbox),
      enabled_(enabled),
      device_(std::move(device)),
      now_(std::move(now)),
      wake_(std::move(wake)) {}

void GameAnalyticsClient::Initialize() {
  if (initialized_) return;
  initialized_ = true;
  if (!enabled_) return;
  userId_ = outbox_.GetState("ga.user_id").value_or("");
  if (userId_.empty()) {
    userId_ = net::RandomUuidV4();
    outbox_.SetState("ga.user_id", userId_);
  }
  sessionNum_ = ReadInt(outbox_.GetState("ga.session_num")) + 1;
  outbox_.SetState("ga.session_num", std::to_string(sessionNum_));
  sessionId_ = net::RandomUuidV4();
  sessionStart_ = now_();
  sessionOpen_ = true;
  // Comes last because Store copies the user id, session id and session number set above.
  Store({{"category", "user"}});
}

void GameAnalyticsClient::NewProgressionEvent(GAProgressionStatus status,
                                              const std::string& progression01,
                                              std::optional<int32_t> score) {
  if (!initialized_ || !enabled_ || status == GAProgressionStatus::Undefined) return;
  nlohmann::json event = {
      {"category", "progression"},
      {"event_id", std::string(kStatusNames[static_cast<int>(status)]) + ":" + progression01}};
  // Attempts count the starts of a progression until it is completed, across sessions.
  const std::string key = "ga.attempts." + progression01;
  // Start, Fail, Start, Complete stores 1, reports attempt 1, stores 2, then reports attempt 2 and
  // erases the count.
  int64_t attempts = ReadInt(outbox_.GetState(key));
  if (status == GAProgressionStatus::Start) {
    outbox_.SetState(key, std::to_string(attempts + 1));
  } else {
    // An end with no recorded start is reported as attempt 1, not 0.
    event["attempt_num"] = std::max<int64_t>(attempts, 1);
    if (status == GAProgressionStatus::Complete) outbox_.EraseState(key);
  }
  if (score) event["score"] = *score;
  Store(std::move(event));
}

void GameAnalyticsClient::EndSession() {
  if (!sessionOpen_) return;
  // Cleared first so that a second call, as when the service is closed and then destroyed, stores
  // no second end.
  sessionOpen_ = false;
  // The clock passed in by AnalyticsService is wall time, which can be set back during a session;
  // the length then stays at 0.
  const double length = std::max(0.0, now_() - sessionStart_);
  Store({{"category", "session_end"}, {"length", static_cast<int64_t>(std::llround(length))}});
}

void GameAnalyticsClient::Store(nlohmann::json event) {
  event["v"] = 2;
  event["user_id"] = userId_;
  event["client_ts"] = static_cast<int64_t>(std::floor(now_()));
  event["sdk_version"] = device_.sdkVersion;
  event["os_version"] = device_.osVersion;
  event["manufacturer"] = device_.manufacturer;
  event["device"] = device_.device;
  event["platform"] = device_.platform;
  event["session_id"] = sessionId_;
  event["session_num"] = sessionNum_;
  outbox_.Store(kService, event.dump());
  if (wake_) wake_();
}

}  // namespace delve::engine
