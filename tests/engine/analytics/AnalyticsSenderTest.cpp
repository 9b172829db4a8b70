// The sender against a collector on the loopback interface: what goes over the wire, and what
// happens to the outbox for each kind of answer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "engine/analytics/AnalyticsSender.h"
#include "engine/analytics/AnalyticsService.h"
#include "engine/analytics/FacebookClient.h"
#include "engine/analytics/GameAnalyticsClient.h"
#include "engine/analytics/Outbox.h"
#include "engine/core/World.h"
#include "engine/net/Crypto.h"
#include "tests/engine/analytics/LoopbackCollector.h"
#include "tests/support/TempDir.h"

namespace delve::engine {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::CollectedRequest;
using testing_support::CollectorAnswer;
using testing_support::LoopbackCollector;

constexpr const char* kSecret = "s3cret-Key-0001";
constexpr const char* kToken = "client-Token-0002";
constexpr int64_t kServerAhead = 1000;

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The events of a progression request, checked for signature and compression on the way.
json ProgressionEvents(const CollectedRequest& r) {
  EXPECT_EQ(r.Header("authorization"), net::HmacSha256Base64(kSecret, r.body)) << r.path;
  EXPECT_EQ(r.Header("content-type"), "application/json");
  std::string text = r.body;
  if (r.Header("content-encoding") == "gzip") {
    auto unpacked = net::Gunzip(r.body);
    EXPECT_TRUE(unpacked.has_value());
    text = unpacked.value_or("[]");
  }
  return json::parse(text, nullptr, false);
}

std::map<std::string, std::string> FormFields(const std::string& body) {
  std::map<std::string, std::string> fields;
  std::stringstream in(body);
  std::string pair;
  while (std::getline(in, pair, '&')) {
    const size_t eq = pair.find('=');
    fields[pair.substr(0, eq)] = net::FormDecode(pair.substr(eq + 1)).value_or("<bad>");
  }
  return fields;
}

class AnalyticsSenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings.collectorUrl = collector.url();
    settings.gameKey = "game-key-1";
    settings.secretKey = kSecret;
    settings.appEventsUrl = collector.url() + "/graph";
    settings.appId = "4242";
    settings.clientToken = kToken;
    options.firstRetry = std::chrono::milliseconds(30);
    options.maxRetry = std::chrono::milliseconds(120);
    options.idlePoll = std::chrono::milliseconds(50);
    options.connectTimeoutMs = 500;
    options.timeoutMs = 300;
    collector.SetResponder([this](const CollectedRequest& r) { return Answer(r); });
  }

  // Init is always welcome; event posts get what `eventAnswer` says.
  CollectorAnswer Answer(const CollectedRequest& r) {
    if (EndsWith(r.path, "/init"))
      return {200,
              json{{"enabled", true}, {"server_ts", std::time(nullptr) + kServerAhead}}.dump()};
    return eventAnswer(r);
  }

  // Progression events in requests the collector accepted, by event_id.
  std::map<std::string, int> Accepted() const {
    std::map<std::string, int> seen;
    for (const auto& r : collector.requests()) {
      if (r.answered != 200 || !EndsWith(r.path, "/events")) continue;
      for (const json& e : ProgressionEvents(r))
        ++seen[e.value("event_id", e.value("category", ""))];
    }
    return seen;
  }
  size_t EventPosts() const {
    size_t n = 0;
    for (const auto& r : collector.requests()) n += EndsWith(r.path, "/events") ? 1 : 0;
    return n;
  }
  static bool WaitUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 400; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
  }
  // Five progression events waiting in the outbox before any sender runs: one batch.
  void QueueLevels(Outbox& outbox, const std::vector<std::string>& names) {
    GameAnalyticsClient client(outbox, true, DeviceInfo::Local(), [] { return 1.7e9; }, {});
    client.Initialize();
    for (const auto& name : names) client.NewProgressionEvent(GAProgressionStatus::Start, name);
  }

  LoopbackCollector collector;
  std::function<CollectorAnswer(const CollectedRequest&)> eventAnswer = [](const auto&) {
    return CollectorAnswer{};
  };
  AnalyticsSettings settings;
  SenderOptions options;
  delve::test_support::TempDir temp_{"analytics-sender"};
  std::filesystem::path dir = temp_.path();
};

TEST_F(AnalyticsSenderTest, ProgressionEventsGoSignedCompressedAndComplete) {
  World world;
  auto& service = world.Get<AnalyticsService>();
  service.Open(dir, settings, options);
  ASSERT_TRUE(service.sending());
  auto& ga = service.gameAnalytics();
  ga.Initialize();
  ga.NewProgressionEvent(GAProgressionStatus::Start, "level_3");
  ga.NewProgressionEvent(GAProgressionStatus::Fail, "level_3");
  ga.NewProgressionEvent(GAProgressionStatus::Start, "level_3");
  ga.NewProgressionEvent(GAProgressionStatus::Complete, "level_3", 12);
  ASSERT_TRUE(WaitUntil([&] { return Accepted().size() == 4 && service.outbox().Count() == 0; }))
      << "accepted " << Accepted().size() << ", waiting " << service.outbox().Count();

  const auto requests = collector.requests();
  ASSERT_EQ(requests.front().path, "/v2/game-key-1/init");
  EXPECT_EQ(requests.front().Header("authorization"),
            net::HmacSha256Base64(kSecret, requests.front().body));
  const json device = json::parse(requests.front().body);
  EXPECT_EQ(device.value("platform", ""), "linux");
  EXPECT_TRUE(device.contains("os_version") && device.contains("sdk_version"));

  std::vector<json> events;
  for (const auto& r : requests) {
    if (!EndsWith(r.path, "/events")) continue;
    EXPECT_EQ(r.path, "/v2/game-key-1/events");
    EXPECT_EQ(r.Header("content-encoding"), "gzip");
    for (const json& e : ProgressionEvents(r)) events.push_back(e);
  }
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0]["category"], "user") << "the session starts first";
  const std::vector<std::pair<std::string, int>> expected = {
      {"Start:level_3", 0}, {"Fail:level_3", 1}, {"Start:level_3", 0}, {"Complete:level_3", 2}};
  const int64_t now = std::time(nullptr);
  for (size_t i = 0; i < events.size(); ++i) {
    const json& e = events[i];
    EXPECT_EQ(e["v"], 2);
    EXPECT_EQ(e["session_num"], 1);
    EXPECT_EQ(e["session_id"], ga.sessionId());
    EXPECT_EQ(e["user_id"], events[0]["user_id"]);
    for (const char* key : {"sdk_version", "os_version", "manufacturer", "device", "platform"})
      EXPECT_TRUE(e[key].is_string()) << key;
    const int64_t ts = e["client_ts"].get<int64_t>();
    EXPECT_NEAR(static_cast<double>(ts), static_cast<double>(now + kServerAhead), 30.0)
        << "client_ts follows the collector's clock";
    if (i == 0) continue;
    EXPECT_EQ(e["category"], "progression");
    EXPECT_EQ(e["event_id"], expected[i - 1].first);
    if (expected[i - 1].second == 0) {
      EXPECT_FALSE(e.contains("attempt_num")) << "Start carries no attempt number";
    } else {
      EXPECT_EQ(e["attempt_num"], expected[i - 1].second) << e.dump();
    }
  }
  EXPECT_EQ(events[4]["score"], 12);
}

// Each failing answer keeps the batch and retries; once accepted every event is there once.
TEST_F(AnalyticsSenderTest, FailuresAreRetriedUntilAcceptedOnce) {
  const std::vector<std::string> names = {"level_1", "level_2", "level_3"};
  for (int failing : {500, 401, 0}) {
    SCOPED_TRACE(failing == 0 ? "silent" : std::to_string(failing));
    const fs::path data = dir / std::to_string(failing);
    fs::create_directories(data);
    const size_t postsBefore = EventPosts();
    const auto acceptedBefore = Accepted();
    std::atomic<int> failuresLeft = 2;
    eventAnswer = [&](const CollectedRequest&) {
      return failuresLeft-- > 0 ? CollectorAnswer{failing, "{}"} : CollectorAnswer{};
    };
    Outbox outbox(data);
    QueueLevels(outbox, names);
    AnalyticsSender sender(outbox, settings, DeviceInfo::Local(), options);
    ASSERT_TRUE(WaitUntil([&] { return outbox.Count() == 0; })) << outbox.Count() << " left";
    auto accepted = Accepted();
    for (const auto& name : names) {
      const std::string id = "Start:" + name;
      const int before = acceptedBefore.contains(id) ? acceptedBefore.at(id) : 0;
      EXPECT_EQ(accepted[id] - before, 1) << name;
    }
    EXPECT_EQ(EventPosts() - postsBefore, 3u) << "two failed posts of the one batch, then it";
  }
}

// A silent collector may have stored a batch it never confirmed: the resend is the one duplicate
// the protocol allows, and it is limited to that batch.
TEST_F(AnalyticsSenderTest, AnUnansweredBatchIsTheOnlyOneSentTwice) {
  std::atomic<int> silentLeft = 1;
  eventAnswer = [&](const CollectedRequest&) {
    return silentLeft-- > 0 ? CollectorAnswer{0, ""} : CollectorAnswer{};
  };
  options.batchSize = 2;
  Outbox outbox(dir);
  QueueLevels(outbox, {"level_1", "level_2", "level_3", "level_4"});
  AnalyticsSender sender(outbox, settings, DeviceInfo::Local(), options);
  ASSERT_TRUE(WaitUntil([&] { return outbox.Count() == 0; }));
  std::map<std::string, int> received;
  for (const auto& r : collector.requests()) {
    if (!EndsWith(r.path, "/events")) continue;
    for (const json& e : ProgressionEvents(r)) ++received[e.value("event_id", "user")];
  }
  // The first batch (user + level_1) went twice, everything else once.
  EXPECT_EQ(received["user"], 2);
  EXPECT_EQ(received["Start:level_1"], 2);
  EXPECT_EQ(received["Start:level_2"], 1);
  EXPECT_EQ(received["Start:level_3"], 1);
  EXPECT_EQ(received["Start:level_4"], 1);
}

TEST_F(AnalyticsSenderTest, WhatTheCollectorCallsMalformedIsDroppedAndTheRestDelivered) {
  eventAnswer = [](const CollectedRequest& r) {
    const auto text = net::Gunzip(r.body).value_or("");
    return text.find("broken") != std::string::npos ? CollectorAnswer{400, R"({"errors":[1]})"}
                                                    : CollectorAnswer{};
  };
  Outbox outbox(dir);
  QueueLevels(outbox, {"level_1", "broken", "level_2"});
  AnalyticsSender sender(outbox, settings, DeviceInfo::Local(), options);
  ASSERT_TRUE(WaitUntil([&] { return outbox.Count() == 0; }));
  const auto accepted = Accepted();
  EXPECT_EQ(accepted.count("Start:broken"), 0u);
  EXPECT_EQ(accepted.at("Start:level_1"), 1);
  EXPECT_EQ(accepted.at("Start:level_2"), 1);
  EXPECT_EQ(outbox.GetState("status.progression.dropped"), "1");
}

TEST_F(AnalyticsSenderTest, AWrongSignatureKeepsEverythingAndNoStatusShowsAKey) {
  eventAnswer = [](const CollectedRequest&) { return CollectorAnswer{401, "{}"}; };
  Outbox outbox(dir);
  QueueLevels(outbox, {"level_1"});
  AnalyticsSender sender(outbox, settings, DeviceInfo::Local(), options);
  ASSERT_TRUE(WaitUntil([&] { return EventPosts() >= 2; })) << "retried";
  sender.Stop();
  EXPECT_EQ(outbox.Count(), 2u) << "user and level_1 stay";
  // What `delve analytics status` shows: the answer, never a key.
  const std::optional<std::string> problem = outbox.GetState("status.progression.problem");
  ASSERT_TRUE(problem.has_value());
  EXPECT_NE(problem->find("401"), std::string::npos) << *problem;
  EXPECT_EQ(problem->find(kSecret), std::string::npos) << *problem;
  EXPECT_EQ(problem->find(kToken), std::string::npos) << *problem;
}

TEST_F(AnalyticsSenderTest, AppEventsGoAsCustomEventsWithTheClientToken) {
  World world;
  auto& service = world.Get<AnalyticsService>();
  service.Open(dir, settings, options);
  auto& fb = service.facebook();
  fb.LogAppEvent("level_start", {{"LevelId", 1}});  // before initialisation: dropped
  fb.Init({});
  fb.Update();
  ASSERT_TRUE(fb.IsInitialized());
  fb.ActivateApp();
  fb.LogAppEvent("level_start", {{"LevelId", 3}});
  std::vector<json> events;
  auto collect = [&] {
    events.clear();
    for (const auto& r : collector.requests()) {
      if (!EndsWith(r.path, "/activities") || r.answered != 200) continue;
      EXPECT_EQ(r.path, "/graph/4242/activities");
      EXPECT_EQ(r.Header("content-type"), "application/x-www-form-urlencoded");
      auto fields = FormFields(r.body);
      EXPECT_EQ(fields["event"], "CUSTOM_APP_EVENTS");
      EXPECT_EQ(fields["access_token"], std::string("4242|") + kToken);
      EXPECT_EQ(fields["advertiser_tracking_enabled"], "0");
      EXPECT_EQ(fields.count("advertiser_id"), 0u) << "no advertising id without consent";
      for (const json& e : json::parse(fields["custom_events"])) events.push_back(e);
    }
    return events.size() >= 2;
  };
  ASSERT_TRUE(WaitUntil(collect));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["_eventName"], "fb_mobile_activate_app");
  EXPECT_EQ(events[1]["_eventName"], "level_start");
  EXPECT_TRUE(events[1]["LevelId"].is_number_integer());
  EXPECT_EQ(events[1]["LevelId"], 3);
  EXPECT_TRUE(events[1]["_logTime"].is_number_integer());
}

// A collector that takes no events from this game now: nothing is posted, and status can tell when
// it said so.
TEST_F(AnalyticsSenderTest, ACollectorThatTakesNoEventsIsNotedWithItsTime) {
  collector.SetResponder([](const CollectedRequest& r) {
    return EndsWith(r.path, "/init") ? CollectorAnswer{200, R"({"enabled": false})"}
                                     : CollectorAnswer{};
  });
  World world;
  auto& service = world.Get<AnalyticsService>();
  service.Open(dir, settings, options);
  service.gameAnalytics().Initialize();
  ASSERT_TRUE(WaitUntil(
      [&] { return service.outbox().GetState("status.progression.problem_at").has_value(); }));
  EXPECT_NE(
      service.outbox().GetState("status.progression.problem").value_or("").find("enabled: false"),
      std::string::npos);
  const int64_t at = std::stoll(*service.outbox().GetState("status.progression.problem_at"));
  EXPECT_NEAR(static_cast<double>(at), static_cast<double>(std::time(nullptr)), 60.0);
  service.Close();
  EXPECT_EQ(EventPosts(), 0u);
}

TEST_F(AnalyticsSenderTest, WithoutKeysOrWithAnalyticsOffNothingIsKeptOrLeaves) {
  World world;
  auto& service = world.Get<AnalyticsService>();
  service.Open(dir, AnalyticsSettings{}, options);
  EXPECT_FALSE(service.sending());
  service.gameAnalytics().Initialize();
  service.gameAnalytics().NewProgressionEvent(GAProgressionStatus::Start, "level_1");
  EXPECT_EQ(service.outbox().Count(), 0u) << "no keys: nothing could ever send them";

  // One service with its keys, one without: only the first keeps its events.
  AnalyticsSettings progressionOnly = settings;
  progressionOnly.clientToken.clear();
  fs::create_directories(dir / "half");
  service.Open(dir / "half", progressionOnly, options);
  service.gameAnalytics().Initialize();
  service.facebook().Init(nullptr);
  service.facebook().Update();
  service.facebook().LogAppEvent("level_start", {{"LevelId", 1}});
  EXPECT_EQ(service.outbox().Count(FacebookClient::kService), 0u);
  EXPECT_TRUE(collector.WaitFor([](const std::vector<CollectedRequest>& requests) {
    return std::any_of(requests.begin(), requests.end(),
                       [](const CollectedRequest& r) { return EndsWith(r.path, "/events"); });
  })) << "the service with its keys still delivers";
  service.Close();
  const auto delivered = collector.requests();
  for (const auto& r : delivered) EXPECT_FALSE(EndsWith(r.path, "/activities")) << r.path;

  AnalyticsSettings off = settings;
  off.enabled = false;
  fs::create_directories(dir / "off");
  service.Open(dir / "off", off, options);
  EXPECT_FALSE(service.sending());
  service.gameAnalytics().Initialize();
  service.gameAnalytics().NewProgressionEvent(GAProgressionStatus::Start, "level_1");
  EXPECT_EQ(service.outbox().Count(), 0u);
  // Closing drains and joins any sender there is: what has not gone by now never goes.
  service.Close();
  EXPECT_EQ(collector.requests().size(), delivered.size()) << "nothing more once off";
}

}  // namespace
}  // namespace delve::engine
