// The program as a player runs it: a played level's events reach a collector on this machine,
// keys never show, the player's switch empties the queue, and one data folder serves one copy.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/net/Crypto.h"
#include "engine/storage/DataFolderLock.h"
#include "tests/app/support/RunDelve.h"
#include "tests/engine/analytics/LoopbackCollector.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using delve::testing_support::CollectedRequest;
using delve::testing_support::CollectorAnswer;
using delve::testing_support::LoopbackCollector;
using delve::testing_support::RunDelve;
using nlohmann::json;

// Distinctive values, so finding either one in the program's output means that the key itself was
// printed.
constexpr const char* kSecret = "Secret-Value-7f3a";
constexpr const char* kToken = "Token-Value-91bc";

class ProgramAnalytics : public ::testing::Test {
 protected:
  // Points both services at the same collector, so the tests tell their requests apart by path:
  // the game key stands in one path, the app id in the other.
  std::string Env(const LoopbackCollector& collector) const {
    return "DELVE_ANALYTICS_COLLECTOR_URL=" + collector.url() +
           " DELVE_ANALYTICS_GAME_KEY=game-key DELVE_ANALYTICS_SECRET_KEY=" + kSecret +
           " DELVE_ANALYTICS_APP_EVENTS_URL=" + collector.url() +
           " DELVE_ANALYTICS_APP_ID=777 DELVE_ANALYTICS_CLIENT_TOKEN=" + kToken;
  }
  // The runs of one test share one data folder, so what a run stores or queues is there for the
  // next command.
  std::string Args(const std::string& more) const {
    return "--assets " + std::string(DELVE_ASSETS_DIR) + " --data-dir " + data.string() + " " +
           more;
  }

  // Must stay declared before `data`, which is initialised from it; the folder is also fresh for
  // each test.
  delve::test_support::TempDir temp_{"program-analytics"};
  std::filesystem::path data = temp_.path();
};

// Takes the first "name=" in the body, up to the next '&' or the end, and decodes it: for
// "a=1&b=2" and "b" the value starts at 6 and runs to the end. The name must not be the tail of an
// earlier field's name. A missing field and one that cannot be decoded both give an empty string.
std::string FormField(const std::string& body, const std::string& name) {
  const std::string key = name + "=";
  size_t at = body.find(key);
  if (at == std::string::npos) return {};
  at += key.size();
  return delve::engine::net::FormDecode(body.substr(at, body.find('&', at) - at)).value_or("");
}

// Moves on by one character after a match, so overlapping matches count too: "aa" occurs twice in
// "aaa".
int Occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST_F(ProgramAnalytics, APlayedLevelReachesTheCollectorsSignedAndComplete) {
  LoopbackCollector collector;
  // Only the init request needs a body of its own, to say that collecting is enabled; the rest get
  // the default answer, which the loop below expects to be 200.
  collector.SetResponder([](const CollectedRequest& r) {
    if (r.path.ends_with("/init"))
      return CollectorAnswer{200, R"({"enabled": true, "server_ts": 1})"};
    return CollectorAnswer{};
  });
  // Level index 2 is the level the player sees as 3.
  const auto run = RunDelve(Args("--headless --seconds 1 --level 2"), Env(collector));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output.find(kSecret), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find(kToken), std::string::npos) << run.output;

  std::vector<std::string> progression, appEvents;
  // Sorts the requests by path into two lists of short labels, one per service, in the order of
  // arrival.
  for (const auto& r : collector.requests()) {
    ASSERT_EQ(r.answered, 200) << r.path;
    if (r.path == "/v2/game-key/events") {
      // The signature is recomputed over the body as received, still compressed, so the program
      // has to sign after compressing and not before.
      EXPECT_EQ(r.Header("authorization"), delve::engine::net::HmacSha256Base64(kSecret, r.body));
      // A body that does not unzip counts as an empty list and shows up as missing events below.
      // An event without an event_id goes by its category, which is how "user" and "session_end"
      // get their labels.
      for (const json& e : json::parse(delve::engine::net::Gunzip(r.body).value_or("[]")))
        progression.push_back(e.value("event_id", e.value("category", "")));
    } else if (r.path == "/777/activities") {
      // The access token is the app id and the client token joined by '|'.
      EXPECT_EQ(FormField(r.body, "access_token"), std::string("777|") + kToken);
      // The events are JSON inside a form field. The label gains the level only where the event
      // carries one, as in "level_start 3".
      for (const json& e : json::parse(FormField(r.body, "custom_events")))
        appEvents.push_back(e["_eventName"].get<std::string>() +
                            (e.contains("LevelId") ? " " + e["LevelId"].dump() : ""));
    }
  }
  // Whole lists are compared, so a missing, extra, repeated or reordered event fails. Index 2 on
  // the command line has to come out as level 3 in both services.
  EXPECT_EQ(progression, (std::vector<std::string>{"user", "Start:level_3", "session_end"}));
  EXPECT_EQ(appEvents, (std::vector<std::string>{"fb_mobile_activate_app", "level_start 3"}));

  // A separate process reads the same data folder, so this checks what the game left on disk:
  // delivered events are gone from the queue and the delivery was noted.
  const auto status = RunDelve("analytics status --data-dir " + data.string(), Env(collector));
  EXPECT_EQ(status.exitCode, 0) << status.output;
  EXPECT_NE(status.output.find("queued: 0 events"), std::string::npos) << status.output;
  EXPECT_EQ(status.output.find("last delivery: never"), std::string::npos) << status.output;
  EXPECT_EQ(status.output.find(kSecret), std::string::npos);
  EXPECT_EQ(status.output.find(kToken), std::string::npos);
}

TEST_F(ProgramAnalytics, SwitchingAnalyticsOffEmptiesTheQueueAndStopsStoring) {
  LoopbackCollector collector;  // refuses everything: what is stored stays queued
  collector.SetResponder([](const CollectedRequest&) { return CollectorAnswer{503, "{}"}; });
  ASSERT_EQ(RunDelve(Args("--headless --frames 5"), Env(collector)).exitCode, 0);
  const auto before = RunDelve("analytics status --data-dir " + data.string(), Env(collector));
  EXPECT_NE(before.output.find("sends to " + collector.url()), std::string::npos) << before.output;
  // No service may show an empty queue here; otherwise the emptying checked below would prove
  // nothing.
  EXPECT_EQ(before.output.find("queued: 0 events"), std::string::npos) << before.output;

  // Needs no collector: the switch is kept in the data folder and the later runs pick it up from
  // there.
  const auto off = RunDelve("settings analytics off --data-dir " + data.string());
  ASSERT_EQ(off.exitCode, 0) << off.output;
  // The command reports how many unsent events it dropped, and that number must not be zero.
  EXPECT_EQ(off.output.find("; 0 unsent"), std::string::npos) << off.output;
  // Plays again with the collector still configured, so only the switch can keep new events out of
  // the queue.
  ASSERT_EQ(RunDelve(Args("--headless --frames 5"), Env(collector)).exitCode, 0);
  const auto after = RunDelve("analytics status --data-dir " + data.string(), Env(collector));
  EXPECT_NE(after.output.find("analytics: off"), std::string::npos) << after.output;
  // One line for each of the two services: the old events are gone and the second run added none.
  EXPECT_EQ(Occurrences(after.output, "queued: 0 events"), 2) << after.output;
  EXPECT_EQ(after.output.find("sends to"), std::string::npos) << "off, yet shown as sending";
  // A value that is neither on nor off is a usage error, with exit code 2.
  EXPECT_EQ(RunDelve("settings analytics maybe --data-dir " + data.string()).exitCode, 2);
}

TEST_F(ProgramAnalytics, ASecondCopyOnTheSameDataFolderRefusesButReadingWorks) {
  // Written before the lock is taken, because a write is refused while another copy holds the
  // folder.
  ASSERT_EQ(RunDelve("prefs set current_level_index 1 --data-dir " + data.string()).exitCode, 0);
  // The test process plays the part of the running game and holds the folder until the test ends.
  delve::engine::DataFolderLock running(data);
  const auto second = RunDelve(Args("--headless --frames 2"));
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_NE(second.output.find("another copy of the game"), std::string::npos) << second.output;
  EXPECT_NE(second.output.find(data.string()), std::string::npos) << second.output;

  // From here on the lock is still held: list, get and status only read and must work, while set
  // must fail.
  const auto list = RunDelve("prefs list --data-dir " + data.string());
  EXPECT_EQ(list.exitCode, 0) << list.output;
  EXPECT_NE(list.output.find("current_level_index=1"), std::string::npos) << list.output;
  EXPECT_EQ(RunDelve("prefs get current_level_index --data-dir " + data.string()).output, "1\n");
  const auto set = RunDelve("prefs set current_level_index 2 --data-dir " + data.string());
  EXPECT_NE(set.exitCode, 0);
  EXPECT_NE(set.output.find("another copy"), std::string::npos) << set.output;
  EXPECT_EQ(RunDelve("analytics status --data-dir " + data.string()).exitCode, 0);
}

TEST_F(ProgramAnalytics, TheWindowWithoutADisplaySaysSo) {
  // Each -u removes a variable from the child's environment. SDL_VIDEODRIVER goes too, as it could
  // select a driver that needs no display. Without --headless the program has to open a window, so
  // it must stop with a message.
  const auto run = RunDelve(Args("--frames 2"), "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find("no display"), std::string::npos) << run.output;
}

}  // namespace
