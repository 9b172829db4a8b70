// The sender against a collector on the loopback interface: what goes over the wire, and what
// happens to the outbox for each kind of answer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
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

// Checks analytics delivery from both ends: the requests a loopback collector recorded, and the
// events and status values left in the SQLite outbox. Clients store events in an Outbox, a sender
// drains it in the background, and the collector's responder decides each answer. A typical test
// sets the answer, queues events, starts the sender, polls until the outbox or the requests show
// the expected state, then compares the two. Responders run while the test thread polls, so state
// they change is atomic. Stopping or closing the sender comes before checks that nothing more
// happens.
constexpr const char* kSecret = "s3cret-Key-0001";
constexpr const char* kToken = "client-Token-0002";
// Seconds the collector's clock runs ahead. It is far larger than the 30 second tolerance used on
// client_ts, so an event stamped with the local clock cannot pass by accident.
constexpr int64_t kServerAhead = 1000;

bool EndsWith(const std::string& s, const std::string& tail) {
  // The length check comes first because the unsigned subtraction would wrap for a string shorter
  // than the tail.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The events of a progression request, checked for signature and compression on the way.
json ProgressionEvents(const CollectedRequest& r) {
  // The signature covers the body as it was sent, compressed or not, so it is compared before
  // anything is unpacked.
  EXPECT_EQ(r.Header("authorization"), net::HmacSha256Base64(kSecret, r.body)) << r.path;
  EXPECT_EQ(r.Header("content-type"), "application/json");
  std::string text = r.body;
  if (r.Header("content-encoding") == "gzip") {
    auto unpacked = net::Gunzip(r.body);
    EXPECT_TRUE(unpacked.has_value());
    // A body that does not unpack has already failed the expectation above; the empty array lets
    // the caller's loop finish without events.
    text = unpacked.value_or("[]");
  }
  // With exceptions off, malformed text gives a discarded value instead of throwing out of the
  // test.
  return json::parse(text, nullptr, false);
}

// Splits on '&' first and decodes the value afterwards, so an escaped separator inside a value
// does not cut it. For example "event=A&x=b%26c" gives event = A and x = b&c. Names are used
// undecoded, each pair is expected to hold an '=', and a repeated name keeps its last value.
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

// Each test gets its own collector, temporary folder and settings, as googletest builds a new
// fixture for every test. Tests adjust settings, options and eventAnswer first and start a sender
// afterwards.
class AnalyticsSenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings.collectorUrl = collector.url();
    settings.gameKey = "game-key-1";
    settings.secretKey = kSecret;
    // Both services share one collector. Their paths tell them apart: progression posts end in
    // /events, app events in /activities under /graph.
    settings.appEventsUrl = collector.url() + "/graph";
    settings.appId = "4242";
    settings.clientToken = kToken;
    // Retry delays of 30 to 120 ms let several attempts fit into the roughly four seconds
    // WaitUntil allows.
    options.firstRetry = std::chrono::milliseconds(30);
    options.maxRetry = std::chrono::milliseconds(120);
    options.idlePoll = std::chrono::milliseconds(50);
    options.connectTimeoutMs = 500;
    // Silent answers run into this limit, and the slow collector test derives its delay from it.
    options.timeoutMs = 300;
    // The lambda reaches eventAnswer through Answer on each request, so a test can assign a new
    // eventAnswer without installing the responder again.
    collector.SetResponder([this](const CollectedRequest& r) { return Answer(r); });
  }

  // Init is always welcome; event posts get what `eventAnswer` says.
  CollectorAnswer Answer(const CollectedRequest& r) {
    // The handshake is answered here, apart from eventAnswer, so a test that makes posts fail
    // still lets the sender get past init.
    if (EndsWith(r.path, "/init"))
      return {200,
              json{{"enabled", true}, {"server_ts", std::time(nullptr) + kServerAhead}}.dump()};
    return eventAnswer(r);
  }

  // Progression events in requests the collector accepted, by event_id.
  std::map<std::string, int> Accepted() const {
    // The user event has no event_id, so it is counted under its category, "user". Equal ids add
    // up: two starts of level_3 become one key with the value 2, which matters wherever size() is
    // compared.
    std::map<std::string, int> seen;
    for (const auto& r : collector.requests()) {
      // Requests that were refused or left unanswered are skipped, so a resend after a failure
      // does not look like a duplicate here.
      if (r.answered != 200 || !EndsWith(r.path, "/events")) continue;
      for (const json& e : ProgressionEvents(r))
        ++seen[e.value("event_id", e.value("category", ""))];
    }
    return seen;
  }
  size_t EventPosts() const {
    size_t n = 0;
    // Counts each progression post whatever its answer, which makes retries visible where
    // Accepted() hides them.
    for (const auto& r : collector.requests()) n += EndsWith(r.path, "/events") ? 1 : 0;
    return n;
  }
  // Runs `frame` (what the game's frames do for analytics, when a test sets it) between looks.
  bool WaitUntil(const std::function<bool()>& done) const {
    // 400 looks with 10 ms pauses give about four seconds, plus the time frame and done take
    // themselves.
    for (int i = 0; i < 400; ++i) {
      if (frame) frame();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One last look after the final pause, so a condition met during that pause still counts.
    return done();
  }
  // Five progression events waiting in the outbox before any sender runs: one batch.
  void QueueLevels(Outbox& outbox, const std::vector<std::string>& names) {
    // The client lives only for this call; the events outlive it in the outbox. Its clock is
    // fixed, so these events carry no real time.
    GameAnalyticsClient client(outbox, true, DeviceInfo::Local(), [] { return 1.7e9; }, {});
    // Initialising stores a user event ahead of the levels, so N names leave N + 1 events. The
    // counts in the tests below include it. A second call starts another session with its own user
    // event.
    client.Initialize();
    for (const auto& name : names) client.NewProgressionEvent(GAProgressionStatus::Start, name);
  }

  LoopbackCollector collector;
  std::function<void()> frame;
  // A default CollectorAnswer is an acceptance, so a test that sets nothing gets a collector that
  // takes everything.
  std::function<CollectorAnswer(const CollectedRequest&)> eventAnswer = [](const auto&) {
    return CollectorAnswer{};
  };
  AnalyticsSettings settings;
  SenderOptions options;
  // Must stay declared before dir, which is initialised from its path; members are built in
  // declaration order.
  delve::test_support::TempDir temp_{"analytics-sender"};
  std::filesystem::path dir = temp_.path();
};

TEST_F(AnalyticsSenderTest, ProgressionEventsGoSignedCompressedAndComplete) {
  World world;
  auto& service = world.Get<AnalyticsService>();
  service.Open(dir, settings, options);
  // WaitUntil calls this between looks, standing in for the game loop that normally drives the
  // service.
  frame = [&] { service.OnFrame(1.0f / 60); };
  ASSERT_TRUE(service.sending());
  auto& ga = service.gameAnalytics();
  ga.Initialize();
  ga.NewProgressionEvent(GAProgressionStatus::Start, "level_3");
  ga.NewProgressionEvent(GAProgressionStatus::Fail, "level_3");
  ga.NewProgressionEvent(GAProgressionStatus::Start, "level_3");
  ga.NewProgressionEvent(GAProgressionStatus::Complete, "level_3", 12);
  // Five events give four keys, because both starts of level_3 share one. The empty outbox is
  // required as well, since events are deleted only after the answer has come back.
  ASSERT_TRUE(WaitUntil([&] { return Accepted().size() == 4 && service.outbox().Count() == 0; }))
      << "accepted " << Accepted().size() << ", waiting " << service.outbox().Count();

  const auto requests = collector.requests();
  ASSERT_EQ(requests.front().path, "/v2/game-key-1/init");
  EXPECT_EQ(requests.front().Header("authorization"),
            net::HmacSha256Base64(kSecret, requests.front().body));
  // The init body is signed like the others but parsed as it stands, without unpacking.
  const json device = json::parse(requests.front().body);
  EXPECT_EQ(device.value("platform", ""), "linux");
  EXPECT_TRUE(device.contains("os_version") && device.contains("sdk_version"));

  // Events are gathered across posts in arrival order, so the checks do not depend on how the
  // sender split them into batches.
  std::vector<json> events;
  for (const auto& r : requests) {
    if (!EndsWith(r.path, "/events")) continue;
    EXPECT_EQ(r.path, "/v2/game-key-1/events");
    EXPECT_EQ(r.Header("content-encoding"), "gzip");
    for (const json& e : ProgressionEvents(r)) events.push_back(e);
  }
  // One user event and four progression events. This has to be an ASSERT because the code below
  // indexes up to events[4].
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0]["category"], "user") << "the session starts first";
  // The number is the expected attempt, with 0 meaning the field must be absent. The failed first
  // try is attempt 1, so the completion after the second start is attempt 2.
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
    // Index 0 is the user event, which has no entry in expected; from here on event i matches
    // expected[i - 1].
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
  // A server error, a refused signature, and 0 for a collector that gives no answer at all.
  for (int failing : {500, 401, 0}) {
    SCOPED_TRACE(failing == 0 ? "silent" : std::to_string(failing));
    // A folder for each round gives each outbox a fresh start, so leftovers of one round cannot be
    // sent in the next.
    const fs::path data = dir / std::to_string(failing);
    fs::create_directories(data);
    // The collector keeps its requests across the three rounds, so posts and acceptances are
    // compared as differences from these values.
    const size_t postsBefore = EventPosts();
    const auto acceptedBefore = Accepted();
    std::atomic<int> failuresLeft = 2;
    eventAnswer = [&](const CollectedRequest&) {
      // The counter is read before it is lowered: 2 and 1 fail, 0 is accepted, and further posts
      // see negative values and are accepted too.
      return failuresLeft-- > 0 ? CollectorAnswer{failing, "{}"} : CollectorAnswer{};
    };
    Outbox outbox(data);
    QueueLevels(outbox, names);
    // Declared after the outbox it uses, so at the end of each round the sender is destroyed
    // first.
    AnalyticsSender sender(outbox, settings, DeviceInfo::Local(), options);
    ASSERT_TRUE(WaitUntil([&] { return outbox.Count() == 0; })) << outbox.Count() << " left";
    auto accepted = Accepted();
    for (const auto& name : names) {
      const std::string id = "Start:" + name;
      const int before = acceptedBefore.contains(id) ? acceptedBefore.at(id) : 0;
      EXPECT_EQ(accepted[id] - before, 1) << name;
    }
    // All four events travel in one batch, so two failures and one success make exactly three
    // posts.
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
  // Two events a batch split the five queued ones into user and level_1, level_2 and level_3, then
  // level_4. Only the first pair meets the silent answer.
  options.batchSize = 2;
  Outbox outbox(dir);
  QueueLevels(outbox, {"level_1", "level_2", "level_3", "level_4"});
  AnalyticsSender sender(outbox, settings, DeviceInfo::Local(), options);
  ASSERT_TRUE(WaitUntil([&] { return outbox.Count() == 0; }));
  std::map<std::string, int> received;
  // Counts what arrived rather than what was accepted; Accepted() would leave out the unanswered
  // post and show no duplicate.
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

// The collector judges a request as a whole, so one bad event refuses its neighbours too. The good
// levels can arrive only in requests without it, which means the sender has to separate them after
// a 400 instead of dropping the batch.
TEST_F(AnalyticsSenderTest, WhatTheCollectorCallsMalformedIsDroppedAndTheRestDelivered) {
  eventAnswer = [](const CollectedRequest& r) {
    // The body is compressed, so the name can be searched for only after unpacking.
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
  // Status values are stored as text. Exactly one event was given up, so neighbours in a refused
  // batch were not counted as dropped.
  EXPECT_EQ(outbox.GetState("status.progression.dropped"), "1");
}

TEST_F(AnalyticsSenderTest, AWrongSignatureKeepsEverythingAndNoStatusShowsAKey) {
  eventAnswer = [](const CollectedRequest&) { return CollectorAnswer{401, "{}"}; };
  Outbox outbox(dir);
  QueueLevels(outbox, {"level_1"});
  AnalyticsSender sender(outbox, settings, DeviceInfo::Local(), options);
  // A second post proves the first refusal did not end delivery. Waiting for an empty outbox would
  // never succeed here.
  ASSERT_TRUE(WaitUntil([&] { return EventPosts() >= 2; })) << "retried";
  // Stopping first means no attempt is still running while the outbox and status are read.
  sender.Stop();
  EXPECT_EQ(outbox.Count(), 2u) << "user and level_1 stay";
  // What `delve analytics status` shows: the answer, never a key.
  const std::optional<std::string> problem = outbox.GetState("status.progression.problem");
  ASSERT_TRUE(problem.has_value());
  // The status must name the answer's code so that the cause can be found, while neither key may
  // appear in the same text.
  EXPECT_NE(problem->find("401"), std::string::npos) << *problem;
  EXPECT_EQ(problem->find(kSecret), std::string::npos) << *problem;
  EXPECT_EQ(problem->find(kToken), std::string::npos) << *problem;
}

// An answer longer than a few KiB is a failed delivery, whether or not its length was declared: it
// is never read whole, and nothing it answered for is deleted.
TEST_F(AnalyticsSenderTest, AnEndlessAnswerIsRefusedAndTheEventsKept) {
  for (const bool declared : {true, false}) {
    SCOPED_TRACE(declared ? "declared length" : "no length");
    const fs::path data = dir / (declared ? "declared" : "undeclared");
    fs::create_directories(data);
    eventAnswer = [&](const CollectedRequest&) {
      CollectorAnswer answer;
      // 256 shifted by 20 is 268,435,456 bytes, far beyond the few KiB accepted, so the sender
      // must give up in the middle of the stream.
      answer.streamBytes = size_t{256} << 20;
      answer.declareLength = declared;
      return answer;
    };
    Outbox outbox(data);
    QueueLevels(outbox, {"level_1", "level_2"});
    AnalyticsSender sender(outbox, settings, DeviceInfo::Local(), options);
    // Waits for the status text, because the outbox count does not change when an answer is
    // refused.
    ASSERT_TRUE(WaitUntil([&] {
      return outbox.GetState("status.progression.problem").value_or("").find("longer than") !=
             std::string::npos;
    })) << outbox.GetState("status.progression.problem").value_or("(none)");
    sender.Stop();
    EXPECT_EQ(outbox.Count(), 3u) << "user, level_1 and level_2 stay";
    // No delivery succeeded in this fresh outbox, so its success time must never have been
    // written.
    EXPECT_FALSE(outbox.GetState("status.progression.delivered_at").has_value());
  }
}

// The app-events service answers a bad token or missing permission with 400 too: those keep every
// event and say so in the status; only an invalid parameter drops the event that has it.
TEST_F(AnalyticsSenderTest, AppEventRefusalsOfTheTokenKeepTheEvents) {
  // With no progression address, the requests counted below are app-event posts alone, with no
  // init among them.
  settings.collectorUrl.clear();  // app events only
  // Each entry pairs an answer body with the text the status must show for it. Code 100 with a
  // subcode is a refusal of the request and keeps the events; the same code without one, used
  // further down, drops an event. The last body is not JSON, so no code can be read from it.
  const std::vector<std::pair<std::string, std::string>> refusals = {
      {R"({"error":{"message":"Error validating access token","type":"OAuthException","code":190,"error_subcode":463}})",
       "code 190"},
      {R"({"error":{"message":"Session key invalid","type":"OAuthException","code":102}})",
       "code 102"},
      {R"({"error":{"message":"Permission denied","type":"OAuthException","code":10}})", "code 10"},
      {R"({"error":{"message":"Permissions error","type":"OAuthException","code":200}})",
       "code 200"},
      {R"({"error":{"message":"Unsupported post request","type":"GraphMethodException","code":100,"error_subcode":33}})",
       "code 100"},
      {"<html>bad request</html>", "code none"},
  };
  for (size_t i = 0; i < refusals.size(); ++i) {
    // References, not a structured binding: clang 14 cannot capture a binding in a lambda.
    const std::string& body = refusals[i].first;
    const auto& shown = refusals[i].second;
    SCOPED_TRACE(body);
    const fs::path data = dir / std::to_string(i);
    fs::create_directories(data);
    const size_t postsBefore = collector.requests().size();
    eventAnswer = [&](const CollectedRequest&) { return CollectorAnswer{400, body}; };
    Outbox outbox(data);
    FacebookClient fb(outbox, true, [] { return 1.7e9; }, {});
    fb.Init({});
    // Init alone is not enough: events are logged after Update has run, because those logged
    // before initialisation are dropped.
    fb.Update();
    fb.LogAppEvent("level_start", {{"LevelId", 1}});
    fb.LogAppEvent("level_start", {{"LevelId", 2}});
    AnalyticsSender sender(outbox, settings, DeviceInfo::Local(), options);
    // Two more posts than before this round show that the refusal was followed by a retry.
    ASSERT_TRUE(WaitUntil([&] { return collector.requests().size() >= postsBefore + 2; }))
        << "retried";
    sender.Stop();
    EXPECT_EQ(outbox.Count(), 2u);
    // A refusal must not merely keep the count right; the dropped status must never have been
    // written either.
    EXPECT_FALSE(outbox.GetState("status.app_events.dropped").has_value());
    const std::string problem = outbox.GetState("status.app_events.problem").value_or("");
    EXPECT_NE(problem.find(shown), std::string::npos) << problem;
    EXPECT_EQ(problem.find(kToken), std::string::npos) << problem;
  }
  // The documented complaint about an event itself: that one goes, the others are delivered.
  eventAnswer = [](const CollectedRequest& r) {
    // App events arrive as a form, so the JSON text of the events is taken from its decoded
    // custom_events field before the search.
    return FormFields(r.body)["custom_events"].find("broken") != std::string::npos
               ? CollectorAnswer{400,
                                 R"({"error":{"message":"(#100) Invalid parameter","type":"OAuthException","code":100}})"}
               : CollectorAnswer{};
  };
  fs::create_directories(dir / "invalid");
  Outbox outbox(dir / "invalid");
  FacebookClient fb(outbox, true, [] { return 1.7e9; }, {});
  fb.Init({});
  fb.Update();
  fb.LogAppEvent("level_start", {{"LevelId", 1}});
  fb.LogAppEvent("broken", {{"LevelId", 2}});
  fb.LogAppEvent("level_start", {{"LevelId", 3}});
  AnalyticsSender sender(outbox, settings, DeviceInfo::Local(), options);
  // The outbox empties because level events 1 and 3 are delivered and the broken one is discarded.
  // The dropped count of 1 separates this from losing all three.
  ASSERT_TRUE(WaitUntil([&] { return outbox.Count() == 0; })) << outbox.Count() << " left";
  EXPECT_EQ(outbox.GetState("status.app_events.dropped"), "1");
}

// A collector slower than the timeout gets the very batch it may have taken, once more, with time
// enough to answer: no event reaches it more than twice, and events stored meanwhile wait.
TEST_F(AnalyticsSenderTest, ASlowCollectorGetsTheSameBatchAgainWithMoreTime) {
  // Ten leaves room for all seven events of this test. If the retry were put together afresh, the
  // three stored meanwhile would join it and the comparison of posts would fail.
  options.batchSize = 10;
  std::atomic<bool> first = true;
  Outbox outbox(dir);
  eventAnswer = [&](const CollectedRequest&) {
    // exchange returns true for the first post only, so the second session is queued once, while
    // the sender still waits for its answer.
    if (first.exchange(false)) QueueLevels(outbox, {"level_4", "level_5"});
    // Slower than the first timeout, not than four times it.
    std::this_thread::sleep_for(std::chrono::milliseconds(options.timeoutMs * 2));
    return CollectorAnswer{};
  };
  QueueLevels(outbox, {"level_1", "level_2", "level_3"});
  frame = [&] { outbox.Flush(); };  // the events stored while sending
  AnalyticsSender sender(outbox, settings, DeviceInfo::Local(), options);
  ASSERT_TRUE(WaitUntil([&] { return outbox.Count() == 0; })) << outbox.Count() << " left";
  sender.Stop();
  // The lambda refers to the local outbox, so it is removed before that goes out of scope.
  frame = nullptr;

  std::vector<std::vector<std::string>> posts;
  std::map<std::string, int> received;
  for (const auto& r : collector.requests()) {
    if (!EndsWith(r.path, "/events")) continue;
    posts.emplace_back();
    for (const json& e : ProgressionEvents(r)) {
      // The session id is part of the key because each session has its own "user" event; without
      // it the two would look like a resend.
      const std::string id = e.value("event_id", "user") + "@" + e["session_id"].get<std::string>();
      posts.back().push_back(id);
      ++received[id];
    }
  }
  ASSERT_GE(posts.size(), 2u);
  EXPECT_EQ(posts[1], posts[0]) << "the retry is the same batch, in the same order";
  // The first session has 1 + 3 events and the second 1 + 2, which makes seven distinct keys.
  EXPECT_EQ(received.size(), 7u) << "two sessions: user and three levels, user and two more";
  for (const auto& [id, times] : received) EXPECT_LE(times, 2) << id;
}

TEST_F(AnalyticsSenderTest, AnUnbelievableCollectorClockLeavesOursInUse) {
  // Raw JSON values pasted in as server_ts: numbers far out of range, wrong types, and a
  // well-formed time 30 days ahead. After each of them events must still carry the local time.
  const std::vector<std::string> clocks = {"1e30",
                                           "-1e30",
                                           "4102444800",
                                           "1",
                                           "\"1700000000\"",
                                           "null",
                                           "true",
                                           "[1]",
                                           std::to_string(std::time(nullptr) + 30 * 24 * 3600),
                                           "1.5e308"};
  for (const std::string& clock : clocks) {
    SCOPED_TRACE(clock);
    // The loop variable refers into the vector, so the address difference is its index. It names
    // the folders 0 to 9 without using the clock text as a path.
    const fs::path data = dir / std::to_string(&clock - &clocks.front());
    fs::create_directories(data);
    const size_t postsBefore = collector.requests().size();
    // Replaces the fixture's whole responder, since here the init answer is what varies.
    collector.SetResponder([&](const CollectedRequest& r) {
      return EndsWith(r.path, "/init")
                 ? CollectorAnswer{200, R"({"enabled": true, "server_ts": )" + clock + "}"}
                 : CollectorAnswer{};
    });
    Outbox outbox(data);
    // This client uses the real clock, unlike QueueLevels, because client_ts is compared with the
    // present time below.
    GameAnalyticsClient client(outbox, true, DeviceInfo::Local(),
                               [] { return static_cast<double>(std::time(nullptr)); }, {});
    client.Initialize();
    AnalyticsSender sender(outbox, settings, DeviceInfo::Local(), options);
    ASSERT_TRUE(WaitUntil([&] { return outbox.Count() == 0; }));
    const auto requests = collector.requests();
    // Starts at the first request of this round; earlier ones belong to other clock values.
    for (size_t i = postsBefore; i < requests.size(); ++i) {
      if (!EndsWith(requests[i].path, "/events")) continue;
      for (const json& e : ProgressionEvents(requests[i]))
        EXPECT_NEAR(e["client_ts"].get<double>(), static_cast<double>(std::time(nullptr)), 30.0);
    }
  }
}

// One collector that never answers holds back its own events only, and quitting does not wait
// for it: its events stay queued for the next run.
TEST_F(AnalyticsSenderTest, AHangingCollectorDelaysNeitherTheOtherServiceNorQuitting) {
  LoopbackCollector hanging;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  hanging.SetResponder([released](const CollectedRequest&) {
    // The wait is bounded, so the collector can still shut down if the test never reaches the
    // release. The lambda holds its own copy of the shared future.
    released.wait_for(std::chrono::seconds(20));
    return CollectorAnswer{0, ""};
  });
  settings.collectorUrl = hanging.url();
  // A minute is longer than the 20 seconds the collector holds on, so a timeout cannot end the
  // hang and make the test pass for the wrong reason.
  options.timeoutMs = 60000;  // the hang outlasts the test
  Outbox outbox(dir);
  QueueLevels(outbox, {"level_1"});
  FacebookClient fb(outbox, true, [] { return 1.7e9; }, {});
  fb.Init({});
  fb.Update();
  fb.LogAppEvent("level_start", {{"LevelId", 1}});
  AnalyticsSender sender(outbox, settings, DeviceInfo::Local(), options);
  // The progression request must already be hanging; otherwise the app events could leave before
  // there was anything to be delayed by.
  ASSERT_TRUE(hanging.WaitFor([](const auto& requests) { return !requests.empty(); }));
  EXPECT_TRUE(WaitUntil([&] { return outbox.Count(FacebookClient::kService) == 0; }))
      << "the app events went while the progression collector hangs";
  sender.Stop();
  // The request still has no answer after Stop returned, so quitting did not wait for one.
  EXPECT_TRUE(hanging.requests().front().answered == 0) << "stopped while it still hung";
  EXPECT_EQ(outbox.Count(GameAnalyticsClient::kService), 2u) << "user and level_1 stay queued";
  // Lets the held responder return now instead of after its full wait.
  release.set_value();
}

// Another program holds the outbox just as a collector accepts a batch: the delete waits for it,
// and the accepted events are never sent again meanwhile.
TEST_F(AnalyticsSenderTest, AcceptedEventsThatCannotBeDeletedYetAreNotSentAgain) {
  Outbox outbox(dir);
  QueueLevels(outbox, {"level_1", "level_2", "level_3", "level_4", "level_5", "level_6"});
  sqlite3* other = nullptr;
  // A second connection to the same file plays the other program; SQLite locks between connections
  // even within one process.
  ASSERT_EQ(sqlite3_open(Outbox::FilePath(dir).c_str(), &other), SQLITE_OK);
  std::atomic<bool> locked = false;
  eventAnswer = [&](const CollectedRequest&) {
    // Taken before the answer goes, so the sender's delete finds the file held.
    if (!locked.exchange(true)) sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    return CollectorAnswer{};
  };
  AnalyticsSender sender(outbox, settings, DeviceInfo::Local(), options);
  // Held until the sender says why it waits, or sends again.
  std::string problem;
  // The result is ignored on purpose: either outcome ends the wait, and the checks after the
  // unlock tell which it was.
  WaitUntil([&] {
    problem = outbox.GetState("status.progression.problem").value_or("");
    return problem.find("could not be deleted") != std::string::npos || EventPosts() >= 2;
  });
  // Nothing was written in the transaction, so rolling back simply frees the lock and the pending
  // delete can go through.
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  ASSERT_TRUE(WaitUntil([&] { return outbox.Count() == 0; })) << outbox.Count() << " left";
  const auto accepted = Accepted();
  EXPECT_EQ(accepted.size(), 7u);
  for (const auto& [id, times] : accepted) EXPECT_EQ(times, 1) << id;
  // Checked on the copy taken while the lock was held, since the stored status may change once the
  // delete succeeds.
  EXPECT_NE(problem.find("could not be deleted"), std::string::npos) << problem;
}

TEST_F(AnalyticsSenderTest, AppEventsGoAsCustomEventsWithTheClientToken) {
  World world;
  auto& service = world.Get<AnalyticsService>();
  service.Open(dir, settings, options);
  frame = [&] { service.OnFrame(1.0f / 60); };
  auto& fb = service.facebook();
  fb.LogAppEvent("level_start", {{"LevelId", 1}});  // before initialisation: dropped
  fb.Init({});
  fb.Update();
  ASSERT_TRUE(fb.IsInitialized());
  fb.ActivateApp();
  fb.LogAppEvent("level_start", {{"LevelId", 3}});
  std::vector<json> events;
  std::vector<std::string> anonIds;
  // Runs on each look of WaitUntil and reads the full request list again, so both lists are
  // cleared first; otherwise events from earlier looks would be counted twice.
  auto collect = [&] {
    events.clear();
    anonIds.clear();
    for (const auto& r : collector.requests()) {
      if (!EndsWith(r.path, "/activities") || r.answered != 200) continue;
      EXPECT_EQ(r.path, "/graph/4242/activities");
      EXPECT_EQ(r.Header("content-type"), "application/x-www-form-urlencoded");
      auto fields = FormFields(r.body);
      EXPECT_EQ(fields["event"], "CUSTOM_APP_EVENTS");
      // The access token is the app id and the client token joined by a bar.
      EXPECT_EQ(fields["access_token"], std::string("4242|") + kToken);
      EXPECT_EQ(fields["advertiser_tracking_enabled"], "0");
      EXPECT_EQ(fields["application_tracking_enabled"], "0");
      EXPECT_EQ(fields.count("advertiser_id"), 0u) << "no advertising id without consent";
      // The device description: the platform's code first, then every value in its place.
      const json extinfo = json::parse(fields["extinfo"], nullptr, false);
      EXPECT_TRUE(extinfo.is_array() && extinfo.size() == 16) << fields["extinfo"];
      for (const json& value : extinfo) EXPECT_TRUE(value.is_string()) << fields["extinfo"];
      // The size is checked again because EXPECT does not stop the function, and the indexing
      // below needs the elements to exist.
      if (extinfo.is_array() && extinfo.size() == 16) {
        EXPECT_EQ(extinfo[0], "a2") << "this build runs on Linux";
        EXPECT_EQ(extinfo[2], "1.0");
        const std::string os = DeviceInfo::Local().osVersion;  // "linux 6.1.0"
        // Takes what follows the last space: for "linux 6.1.0" the space is at 5, so the text from
        // 6 on is "6.1.0".
        EXPECT_EQ(extinfo[4], os.substr(os.rfind(' ') + 1));
      }
      EXPECT_FALSE(fields["anon_id"].empty());
      anonIds.push_back(fields["anon_id"]);
      for (const json& e : json::parse(fields["custom_events"])) events.push_back(e);
    }
    return events.size() >= 2;
  };
  ASSERT_TRUE(WaitUntil(collect));
  // The activation and one level_start. A third event would mean the one logged before
  // initialisation had been kept.
  ASSERT_EQ(events.size(), 2u);
  // The anonymous id is the install's: the same on the next run, another in another data folder.
  const std::string anonId = anonIds.front();
  for (const std::string& id : anonIds) EXPECT_EQ(id, anonId);
  // The first pass opens the same folder again, like a second run of the game; the second opens an
  // empty one, like a new install.
  for (const std::string folder : {".", "other"}) {
    SCOPED_TRACE(folder);
    const size_t seen = anonIds.size();
    fs::create_directories(dir / folder);
    service.Open(dir / folder, settings, options);
    service.facebook().Init({});
    service.facebook().Update();
    service.facebook().ActivateApp();
    // Events leave the outbox after their answer, so an empty one means the collector already
    // holds this run's request.
    ASSERT_TRUE(WaitUntil([&] { return service.outbox().Count() == 0; }));
    collect();
    // Without a new id, back() would still be the previous run's and the comparison below would
    // prove nothing.
    ASSERT_GT(anonIds.size(), seen);
    if (folder == ".") {
      EXPECT_EQ(anonIds.back(), anonId);
    } else {
      EXPECT_NE(anonIds.back(), anonId);
    }
  }
  // collect() has run again since, but it rebuilds the list from the first request on, so the
  // first run's events keep places 0 and 1.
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
  frame = [&] { service.OnFrame(1.0f / 60); };
  service.gameAnalytics().Initialize();
  // The time is waited for because the events stay unsent, so an emptying outbox could not signal
  // the end.
  ASSERT_TRUE(WaitUntil(
      [&] { return service.outbox().GetState("status.progression.problem_at").has_value(); }));
  EXPECT_NE(
      service.outbox().GetState("status.progression.problem").value_or("").find("enabled: false"),
      std::string::npos);
  const int64_t at = std::stoll(*service.outbox().GetState("status.progression.problem_at"));
  EXPECT_NEAR(static_cast<double>(at), static_cast<double>(std::time(nullptr)), 60.0);
  // Closing ends the sender, so the zero below also covers posts that might have followed.
  service.Close();
  EXPECT_EQ(EventPosts(), 0u);
}

TEST_F(AnalyticsSenderTest, WithoutKeysOrWithAnalyticsOffNothingIsKeptOrLeaves) {
  World world;
  auto& service = world.Get<AnalyticsService>();
  // Default settings hold no keys, so the service opens but has nowhere to send.
  service.Open(dir, AnalyticsSettings{}, options);
  EXPECT_FALSE(service.sending());
  service.gameAnalytics().Initialize();
  service.gameAnalytics().NewProgressionEvent(GAProgressionStatus::Start, "level_1");
  EXPECT_EQ(service.outbox().Count(), 0u) << "no keys: nothing could ever send them";

  // One service with its keys, one without: only the first keeps its events.
  AnalyticsSettings progressionOnly = settings;
  // Without the client token the app-events side is unconfigured, while the progression keys stay
  // as they were.
  progressionOnly.clientToken.clear();
  fs::create_directories(dir / "half");
  service.Open(dir / "half", progressionOnly, options);
  service.gameAnalytics().Initialize();
  service.facebook().Init(nullptr);
  service.facebook().Update();
  service.facebook().LogAppEvent("level_start", {{"LevelId", 1}});
  EXPECT_EQ(service.outbox().Count(FacebookClient::kService), 0u);
  frame = [&] { service.OnFrame(1.0f / 60); };
  EXPECT_TRUE(WaitUntil([&] { return EventPosts() > 0; }))
      << "the service with its keys still delivers";
  frame = nullptr;
  // Closed before the requests are copied, so this list is final and can serve as the baseline for
  // the part with analytics off.
  service.Close();
  const auto delivered = collector.requests();
  for (const auto& r : delivered) EXPECT_FALSE(EndsWith(r.path, "/activities")) << r.path;

  AnalyticsSettings off = settings;
  // The keys are still present here, so this switch alone must keep events from being stored or
  // sent.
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

// A kill right after a collector accepted a batch, before the batch left the outbox: the next run
// sends that batch again, and nothing else twice. Batches are small so that this is a few events.
// The sender runs in a child process started before any thread of this one, told the collector's
// address through a pipe, and killed the moment the first acceptance went out.
TEST(AnalyticsSenderKill, AKillAfterAnAcceptanceResendsAFewEventsAtMost) {
  constexpr size_t kMostResent = 5;  // the figure the README gives
  delve::test_support::TempDir temp{"analytics-kill"};
  const fs::path dir = temp.path();
  {
    // The inner scope closes the database before the fork, because an SQLite connection must not
    // be carried into a child process.
    Outbox outbox(dir);
    GameAnalyticsClient client(outbox, true, DeviceInfo::Local(), [] { return 1.7e9; }, {});
    client.Initialize();
    // 19 levels and the user event make the 20 events counted at the end.
    for (int i = 0; i < 19; ++i)
      client.NewProgressionEvent(GAProgressionStatus::Start, "level_" + std::to_string(i));
  }
  AnalyticsSettings settings;
  settings.gameKey = "game-key-1";
  settings.secretKey = kSecret;
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipeEnds[1]);
    // The zeroed buffer and the read of one byte less than its size leave a terminator behind the
    // address.
    char url[128] = {};
    // read returns 0 if the parent closes the pipe without writing, so the child does not wait
    // forever. _exit skips the exit handlers and the test framework state inherited from the
    // parent.
    if (::read(pipeEnds[0], url, sizeof url - 1) <= 0) ::_exit(2);
    settings.collectorUrl = url;
    Outbox outbox(dir);
    // Default options are used in both runs, so the limit on resent events is tested against the
    // batch size the game uses.
    AnalyticsSender sender(outbox, settings, DeviceInfo::Local(), SenderOptions{});
    std::this_thread::sleep_for(std::chrono::seconds(10));  // the parent kills it long before
    ::_exit(3);
  }
  ::close(pipeEnds[0]);
  std::atomic<bool> killed = false;
  // Built after the fork: a child gets a copy of the calling thread alone, so a collector started
  // earlier would have left its threads behind.
  LoopbackCollector collector;
  collector.SetResponder([&](const CollectedRequest& r) {
    CollectorAnswer answer;
    if (EndsWith(r.path, "/init")) answer.body = R"({"enabled": true})";
    // Only the first post triggers the kill, so the second sender, which talks to the same
    // collector, is left alone.
    if (EndsWith(r.path, "/events") && !killed.exchange(true))
      answer.then = [child] { ::kill(child, SIGKILL); };
    return answer;
  });
  const std::string url = collector.url();
  ASSERT_EQ(::write(pipeEnds[1], url.data(), url.size()), static_cast<ssize_t>(url.size()));
  ::close(pipeEnds[1]);
  int status = 0;
  // Waiting for the child ensures it is gone, and its hold on the outbox file with it, before this
  // process opens the same file.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A normal exit with 2 or 3 would mean it got no address or was never killed, and then the
  // second run would prove nothing.
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended on its own: " << status;

  settings.collectorUrl = collector.url();
  Outbox outbox(dir);
  AnalyticsSender sender(outbox, settings, DeviceInfo::Local(), SenderOptions{});
  for (int i = 0; i < 400 && outbox.Count() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(outbox.Count(), 0u);
  sender.Stop();
  std::map<std::string, int> accepted;
  for (const auto& r : collector.requests()) {
    if (r.answered != 200 || !EndsWith(r.path, "/events")) continue;
    for (const json& e : ProgressionEvents(r)) ++accepted[e.value("event_id", "user")];
  }
  // Twenty distinct ids over both runs: the batch accepted before the kill and everything
  // delivered after it.
  EXPECT_EQ(accepted.size(), 20u) << "nothing lost";
  size_t resent = 0;
  // Counts events that were accepted more than once, not the extra copies, so an event taken three
  // times would still add one.
  for (const auto& [id, times] : accepted) resent += times > 1 ? 1 : 0;
  EXPECT_LE(resent, kMostResent);
}

}  // namespace
}  // namespace delve::engine
