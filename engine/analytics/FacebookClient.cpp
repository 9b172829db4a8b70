/*
 * Turns app activations and named events into JSON, stores them in the outbox and wakes the
 * sender. Init only queues its callback; the next Update sets the initialised state and then runs
 * the queue. Events logged before that Update are dropped, not kept for later.
 */
#include "engine/analytics/FacebookClient.h"

#include <cmath>

#include "engine/analytics/Outbox.h"

namespace delve::engine {

FacebookClient::FacebookClient(Outbox& outbox, bool enabled, std::function<double()> now,
                               std::function<void()> wake)
    : outbox_(outbox), enabled_(enabled), now_(std::move(now)), wake_(std::move(wake)) {}

void FacebookClient::Init(std::function<void()> onInitComplete) {
  pending_.push_back(std::move(onInitComplete));
}

void FacebookClient::Update() {
  if (pending_.empty()) return;
  initialized_ = true;
  // Callbacks may start another initialisation; that one completes on a later frame.
  std::vector<std::function<void()>> done;
  // A callback that calls Init would otherwise grow the vector while it is being looped over.
  done.swap(pending_);
  for (auto& callback : done) {
    if (callback) callback();
  }
}

void FacebookClient::ActivateApp() { LogAppEvent(kActivateApp, nlohmann::json::object()); }

void FacebookClient::LogAppEvent(const std::string& name, const nlohmann::json& parameters) {
  if (!initialized_ || !enabled_) return;
  nlohmann::json event = parameters.is_object() ? parameters : nlohmann::json::object();
  // Set after the parameters are copied, so these two names override any the caller passed.
  event["_eventName"] = name;
  event["_logTime"] = static_cast<int64_t>(std::floor(now_()));
  outbox_.Store(kService, event.dump());
  if (wake_) wake_();
}

}  // namespace delve::engine
