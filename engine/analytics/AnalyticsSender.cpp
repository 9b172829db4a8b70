#include "engine/analytics/AnalyticsSender.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <nlohmann/json.hpp>

#include "engine/analytics/FacebookClient.h"
#include "engine/analytics/GameAnalyticsClient.h"
#include "engine/analytics/Outbox.h"
#include "engine/net/Crypto.h"
#include "engine/net/HttpClient.h"

// What the two senders share (the page's, without threads, and the desktop's thread): the requests,
// how an answer is judged, and the delivery status kept in the outbox.
namespace delve::engine {
namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

std::string TrimSlash(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

int64_t UnixNow() { return static_cast<int64_t>(std::time(nullptr)); }

}  // namespace

net::HttpRequest AnalyticsSender::InitRequest() const {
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
  request.timeoutMs = options_.timeoutMs;
  return request;
}

bool AnalyticsSender::InitAnswered(Channel& channel, const net::HttpResponse& response) {
  const Outcome outcome = Classify(channel, response.status, response.error);
  if (outcome == Outcome::kMalformed) Failed(channel, "the collector refused the init call (400)");
  if (outcome != Outcome::kAccepted) return false;
  const json answer = json::parse(response.body, nullptr, false);
  if (!answer.is_object() || !answer.contains("enabled") || !answer["enabled"].is_boolean()) {
    Failed(channel, "the collector's init answer has no \"enabled\"");
    return false;
  }
  if (answer.contains("server_ts") && answer["server_ts"].is_number())
    clockOffset_ = answer["server_ts"].get<int64_t>() - UnixNow();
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

std::string AnalyticsSender::ProgressionBody(const std::vector<OutboxEvent>& batch) const {
  json events = json::array();
  for (const OutboxEvent& e : batch) {
    json event = json::parse(e.body, nullptr, false);
    if (event.is_discarded()) continue;
    // Stored with our clock; the collector wants its own.
    if (event.contains("client_ts") && event["client_ts"].is_number_integer())
      event["client_ts"] = event["client_ts"].get<int64_t>() + clockOffset_;
    events.push_back(std::move(event));
  }
  return events.dump();
}

std::string AnalyticsSender::AppEventsBody(const std::vector<OutboxEvent>& batch) const {
  json events = json::array();
  for (const OutboxEvent& e : batch) {
    json event = json::parse(e.body, nullptr, false);
    if (!event.is_discarded()) events.push_back(std::move(event));
  }
  const json extinfo = {
      "l1", "delve", device_.appVersion, device_.appVersion, device_.osVersion, device_.device};
  return "event=CUSTOM_APP_EVENTS&custom_events=" + net::FormEncode(events.dump()) +
         "&advertiser_tracking_enabled=0&application_tracking_enabled=0&extinfo=" +
         net::FormEncode(extinfo.dump()) +
         "&access_token=" + net::FormEncode(settings_.appId + "|" + settings_.clientToken);
}

net::HttpRequest AnalyticsSender::BatchRequest(const Channel& channel,
                                               const std::vector<OutboxEvent>& batch) const {
  net::HttpRequest request;
  request.connectTimeoutMs = options_.connectTimeoutMs;
  request.timeoutMs = options_.timeoutMs;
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

AnalyticsSender::Outcome AnalyticsSender::Classify(Channel& channel, long status,
                                                   const std::string& error) {
  if (status >= 200 && status < 300) return Outcome::kAccepted;
  if (status == 400) return Outcome::kMalformed;
  if (status == 0) {
    // A request our own Stop cut short says nothing about the collector: keep the last problem.
    if (stop_) return Outcome::kRetry;
    Failed(channel, "no answer (" + error + ")");
  } else if (status == 401 || status == 403) {
    Failed(channel, "the collector refused the signature or keys (" + std::to_string(status) +
                        "): check the game key, secret key, app id and client token");
  } else {
    Failed(channel, "the collector answered " + std::to_string(status));
  }
  return Outcome::kRetry;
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
