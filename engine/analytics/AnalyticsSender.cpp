#include "engine/analytics/AnalyticsSender.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <nlohmann/json.hpp>

#include "engine/analytics/FacebookClient.h"
#include "engine/analytics/GameAnalyticsClient.h"
#include "engine/analytics/Outbox.h"
#include "engine/net/Crypto.h"
#include "engine/net/HttpClient.h"

// What the two senders share (the page's, without threads, and the desktop's threads): the
// requests, how an answer is judged, and the delivery status kept in the outbox.
namespace delve::engine {
namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

// A collector's clock is believed only between these (Unix seconds: 2020 to 2100) and only this far
// from ours; past that the answer is broken or hostile and our own clock is the better guess.
constexpr double kEarliestServerTime = 1577836800.0;
constexpr double kLatestServerTime = 4102444800.0;
constexpr int64_t kMaxClockOffset = 7 * 24 * 3600;

std::string TrimSlash(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

int64_t UnixNow() { return static_cast<int64_t>(std::time(nullptr)); }

// The app-events service answers most refusals with HTTP 400 and an error object
// {"error": {"type", "code", "error_subcode", ...}}.
struct GraphError {
  std::string type;
  int64_t code = -1;
  int64_t subcode = -1;
};

GraphError ReadGraphError(const std::string& body) {
  GraphError error;
  const json answer = json::parse(body, nullptr, false);
  if (!answer.is_object() || !answer.contains("error") || !answer["error"].is_object())
    return error;
  const json& e = answer["error"];
  if (e.contains("type") && e["type"].is_string()) error.type = e["type"].get<std::string>();
  if (e.contains("code") && e["code"].is_number_integer()) error.code = e["code"].get<int64_t>();
  if (e.contains("error_subcode") && e["error_subcode"].is_number_integer())
    error.subcode = e["error_subcode"].get<int64_t>();
  return error;
}

// Codes of a token that expired or is wrong (190, 102) and of permissions the app lacks (3, 10,
// 200-299): nothing to do with the events, which wait until the settings are put right.
bool IsAuthError(const GraphError& e) {
  return e.code == 190 || e.code == 102 || e.code == 10 || e.code == 3 ||
         (e.code >= 200 && e.code <= 299) || (e.code < 0 && e.type == "OAuthException");
}

// "Invalid parameter" is the one refusal that is about what was sent; its subcode 33 says the app
// itself was not found or may not be used, which is a settings problem again.
bool IsInvalidEvent(const GraphError& e) { return e.code == 100 && e.subcode != 33; }

}  // namespace

std::vector<AnalyticsSender::Channel> AnalyticsSender::ConfiguredChannels(
    const AnalyticsSettings& settings) {
  std::vector<Channel> channels;
  if (settings.enabled && settings.progressionConfigured())
    channels.push_back({GameAnalyticsClient::kService});
  if (settings.enabled && settings.appEventsConfigured())
    channels.push_back({FacebookClient::kService});
  return channels;
}

net::HttpRequest AnalyticsSender::InitRequest(const Channel& channel) const {
  const json body = {{"platform", device_.platform},
                     {"os_version", device_.osVersion},
                     {"sdk_version", device_.sdkVersion}};
  const std::string text = body.dump();
  net::HttpRequest request;
  request.url = TrimSlash(settings_.collectorUrl) + "/v2/" + settings_.gameKey + "/init";
  request.headers = {"Content-Type: application/json",
                     "Authorization: " + net::HmacSha256Base64(settings_.secretKey, text)};
  request.body = text;
  request.connectTimeoutMs = options_.connectTimeoutMs;
  request.timeoutMs = channel.timeoutMs;
  return request;
}

bool AnalyticsSender::InitAnswered(Channel& channel, const net::HttpResponse& response) {
  const Outcome outcome = Classify(channel, response);
  if (outcome == Outcome::kMalformed) Failed(channel, "the collector refused the init call (400)");
  if (outcome != Outcome::kAccepted) return false;
  const json answer = json::parse(response.body, nullptr, false);
  if (!answer.is_object() || !answer.contains("enabled") || !answer["enabled"].is_boolean()) {
    Failed(channel, "the collector's init answer has no \"enabled\"");
    return false;
  }
  // Its clock, when it gave a believable one; otherwise ours stays in use.
  clockOffset_ = 0;
  if (answer.contains("server_ts") && answer["server_ts"].is_number()) {
    const double serverTs = answer["server_ts"].get<double>();
    if (std::isfinite(serverTs) && serverTs >= kEarliestServerTime &&
        serverTs < kLatestServerTime) {
      const int64_t offset = static_cast<int64_t>(std::llround(serverTs)) - UnixNow();
      if (offset >= -kMaxClockOffset && offset <= kMaxClockOffset) clockOffset_ = offset;
    }
  }
  if (!answer["enabled"].get<bool>()) {
    channel.disabled = true;
    outbox_.SetState("status." + channel.service + ".problem",
                     "the collector does not take events from this game now (enabled: false)");
    outbox_.SetState("status." + channel.service + ".problem_at", std::to_string(UnixNow()));
    return false;
  }
  channel.ready = true;
  return true;
}

std::vector<OutboxEvent> AnalyticsSender::NextBatch(Channel& channel, size_t limit) {
  std::vector<OutboxEvent> batch = outbox_.Peek(channel.service, limit);
  if (channel.unconfirmed.empty()) return batch;
  // The unconfirmed batch was the oldest when it went, so what is left of it is still at the front.
  std::vector<OutboxEvent> again;
  for (OutboxEvent& e : batch) {
    if (std::find(channel.unconfirmed.begin(), channel.unconfirmed.end(), e.id) !=
        channel.unconfirmed.end())
      again.push_back(std::move(e));
  }
  if (!again.empty()) return again;
  channel.unconfirmed.clear();  // all of it went another way (switched off, or the oldest dropped)
  return outbox_.Peek(channel.service, limit);
}

std::string AnalyticsSender::ProgressionBody(const std::vector<OutboxEvent>& batch) const {
  const int64_t offset = clockOffset_.load();
  json events = json::array();
  for (const OutboxEvent& e : batch) {
    json event = json::parse(e.body, nullptr, false);
    if (event.is_discarded()) continue;
    // Stored with our clock; the collector wants its own.
    if (event.contains("client_ts") && event["client_ts"].is_number_integer()) {
      int64_t ts = 0;
      if (!__builtin_add_overflow(event["client_ts"].get<int64_t>(), offset, &ts))
        event["client_ts"] = ts;
    }
    events.push_back(std::move(event));
  }
  return events.dump();
}

const std::string& AnalyticsSender::AnonId() {
  if (!anonId_.empty()) return anonId_;
  constexpr const char* kKey = "app_events.anon_id";
  anonId_ = outbox_.GetState(kKey).value_or("");
  if (anonId_.empty()) {
    anonId_ = net::RandomUuidV4();
    outbox_.SetState(kKey, anonId_);
  }
  return anonId_;
}

std::string AnalyticsSender::AppEventsBody(const std::vector<OutboxEvent>& batch) {
  json events = json::array();
  for (const OutboxEvent& e : batch) {
    json event = json::parse(e.body, nullptr, false);
    if (!event.is_discarded()) events.push_back(std::move(event));
  }
  // The device description, every value a string in its fixed place, "" where we tell nothing:
  // version code, package, short and long version, OS version, model, locale, time zone
  // abbreviation, carrier, screen width, height and density, CPU cores, storage size and free
  // space, time zone.
  json extinfo = json::array({device_.extinfoVersion(), device_.packageName, device_.appVersion,
                              device_.appVersion, device_.osRelease(), device_.device});
  while (extinfo.size() < 16) extinfo.push_back("");
  // No advertiser id and both tracking flags off: the game asks no consent to track.
  return "event=CUSTOM_APP_EVENTS&custom_events=" + net::FormEncode(events.dump()) +
         "&advertiser_tracking_enabled=0&application_tracking_enabled=0&extinfo=" +
         net::FormEncode(extinfo.dump()) + "&anon_id=" + net::FormEncode(AnonId()) +
         "&access_token=" + net::FormEncode(settings_.appId + "|" + settings_.clientToken);
}

net::HttpRequest AnalyticsSender::BatchRequest(const Channel& channel,
                                               const std::vector<OutboxEvent>& batch) {
  net::HttpRequest request;
  request.connectTimeoutMs = options_.connectTimeoutMs;
  request.timeoutMs = channel.timeoutMs;
  if (channel.service == GameAnalyticsClient::kService) {
    const std::string text = ProgressionBody(batch);
    request.url = TrimSlash(settings_.collectorUrl) + "/v2/" + settings_.gameKey + "/events";
    request.body = options_.gzip ? net::Gzip(text) : text;
    request.headers = {
        "Content-Type: application/json",
        "Authorization: " + net::HmacSha256Base64(settings_.secretKey, request.body)};
    if (options_.gzip) request.headers.push_back("Content-Encoding: gzip");
  } else {
    request.url = TrimSlash(settings_.appEventsUrl) + "/" + settings_.appId + "/activities";
    request.body = AppEventsBody(batch);
    request.headers = {"Content-Type: application/x-www-form-urlencoded"};
  }
  return request;
}

AnalyticsSender::Outcome AnalyticsSender::Judge(Channel& channel,
                                                const std::vector<OutboxEvent>& batch,
                                                const net::HttpResponse& response) {
  const Outcome outcome = Classify(channel, response);
  channel.unconfirmed.clear();
  if (outcome == Outcome::kRetry) {
    for (const OutboxEvent& e : batch) channel.unconfirmed.push_back(e.id);
  }
  return outcome;
}

AnalyticsSender::Outcome AnalyticsSender::Classify(Channel& channel,
                                                   const net::HttpResponse& response) {
  const long status = response.status;
  if (status >= 200 && status < 300) return Outcome::kAccepted;
  const bool appEvents = channel.service == FacebookClient::kService;
  if (status == 400 && !appEvents) return Outcome::kMalformed;
  if (status == 400) {
    const GraphError error = ReadGraphError(response.body);
    if (IsInvalidEvent(error)) return Outcome::kMalformed;
    const std::string what = (error.type.empty() ? std::string() : error.type + ", ") + "code " +
                             (error.code < 0 ? std::string("none") : std::to_string(error.code));
    if (IsAuthError(error)) {
      Failed(channel, "the app-events service refused the app id or client token (" + what +
                          "): check the app id and client token");
    } else {
      Failed(channel, "the app-events service answered 400 (" + what + ")");
    }
    return Outcome::kRetry;
  }
  if (status == 0) {
    // A request our own Stop cut short says nothing about the collector: keep the last problem.
    if (stop_) return Outcome::kRetry;
    // A collector slower than the timeout may have taken the batch: the next try, and every one
    // after it, waits longer, so that no batch goes to it again and again.
    channel.timeoutMs =
        std::min(options_.maxTimeoutMs, std::max(channel.timeoutMs, options_.timeoutMs) * 4);
    Failed(channel, "no answer (" + response.error + ")");
  } else if (status == 401 || status == 403) {
    Failed(channel, "the collector refused the signature or keys (" + std::to_string(status) +
                        "): check the game key, secret key, app id and client token");
  } else {
    Failed(channel, "the collector answered " + std::to_string(status));
  }
  return Outcome::kRetry;
}

bool AnalyticsSender::Forget(Channel& channel, const std::vector<int64_t>& ids) {
  if (outbox_.Delete(ids)) return true;
  channel.undeleted.insert(channel.undeleted.end(), ids.begin(), ids.end());
  Failed(channel, "delivered events could not be deleted from the outbox (" + outbox_.LastError() +
                      "); nothing more is sent until they are");
  return false;
}

bool AnalyticsSender::ForgetLeftovers(Channel& channel) {
  if (channel.undeleted.empty()) return true;
  std::vector<int64_t> ids;
  ids.swap(channel.undeleted);
  return Forget(channel, ids);
}

void AnalyticsSender::Failed(Channel& channel, const std::string& problem) {
  channel.retry = channel.retry.count() == 0 ? options_.firstRetry
                                             : std::min(options_.maxRetry, channel.retry * 2);
  channel.nextAttempt = Clock::now() + channel.retry;
  outbox_.SetState("status." + channel.service + ".problem", problem);
  outbox_.SetState("status." + channel.service + ".problem_at", std::to_string(UnixNow()));
}

void AnalyticsSender::CountDropped(Channel& channel) {
  const std::string key = "status." + channel.service + ".dropped";
  const std::string text = outbox_.GetState(key).value_or("0");
  int64_t count = 0;
  std::from_chars(text.data(), text.data() + text.size(), count);
  outbox_.SetState(key, std::to_string(count + 1));
}

void AnalyticsSender::Succeeded(Channel& channel) {
  channel.retry = std::chrono::milliseconds{0};
  outbox_.SetState("status." + channel.service + ".delivered_at", std::to_string(UnixNow()));
  outbox_.EraseState("status." + channel.service + ".problem");
  outbox_.EraseState("status." + channel.service + ".problem_at");
}

}  // namespace delve::engine
