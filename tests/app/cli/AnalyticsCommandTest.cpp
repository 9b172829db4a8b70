// `delve analytics status`: what waits per service and the last problem, never a key.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/AnalyticsCommand.h"
#include "engine/analytics/Outbox.h"
#include "tests/support/TempDir.h"

namespace delve::app {
namespace {

constexpr const char* kSecret = "s3cret-Key-0001";
constexpr const char* kToken = "client-Token-0002";

TEST(AnalyticsCommandTest, StatusShowsWhatWaitsAndTheLastProblemButNoKey) {
  test_support::TempDir dir("analytics-status");
  {
    engine::Outbox outbox(dir.path());
    ASSERT_TRUE(outbox.Store("progression", R"({"category":"user"})"));
    ASSERT_TRUE(outbox.Store("progression", R"({"category":"progression"})"));
    ASSERT_TRUE(outbox.SetState("status.progression.problem", "the collector answered 401"));
    ASSERT_TRUE(outbox.SetState("status.progression.problem_at", "1700000000"));
  }
  std::ofstream(dir.path() / "settings.json") << nlohmann::json{
      {"analytics",
       {{"collector_url", "https://collector.example"},
        {"game_key", "game-key-1"},
        {"secret_key", kSecret},
        {"app_events_url", "https://events.example"},
        {"app_id", "4242"},
        {"client_token", kToken}}}}.dump();
  std::ostringstream out, err;
  ASSERT_EQ(RunAnalyticsCommand({"status"}, dir.path(), out, err), 0) << err.str();
  const std::string text = out.str() + err.str();
  EXPECT_NE(text.find("queued: 2 events"), std::string::npos) << text;
  EXPECT_NE(text.find("last problem: the collector answered 401 (2023-11-14 22:13:20 UTC)"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find(kSecret), std::string::npos) << text;
  EXPECT_EQ(text.find(kToken), std::string::npos) << text;

  std::ostringstream none;
  EXPECT_EQ(RunAnalyticsCommand({}, dir.path(), none, none), 2);
  EXPECT_EQ(RunAnalyticsCommand({"send"}, dir.path(), none, none), 2);
}

void WriteSettings(const std::filesystem::path& dir, bool enabled) {
  std::ofstream(dir / "settings.json") << nlohmann::json{
      {"analytics",
       {{"enabled", enabled},
        {"collector_url", "https://collector.example"},
        {"game_key", "game-key-1"},
        {"secret_key", kSecret}}}}.dump();
}

// Switched off, nothing shows as sending; a problem noted without a time shows none.
TEST(AnalyticsCommandTest, StatusWhenSwitchedOff) {
  test_support::TempDir dir("analytics-status");
  {
    engine::Outbox outbox(dir.path());
    ASSERT_TRUE(outbox.SetState("status.progression.problem", "enabled: false"));
  }
  WriteSettings(dir.path(), false);
  std::ostringstream out, err;
  ASSERT_EQ(RunAnalyticsCommand({"status"}, dir.path(), out, err), 0) << err.str();
  EXPECT_EQ(out.str().find("sends to"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("progression collector: switched off"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("last problem: enabled: false\n"), std::string::npos) << out.str();
}

// An outbox the game cannot use is described, and left as it is.
TEST(AnalyticsCommandTest, StatusSaysWhyNothingIsQueued) {
  const std::pair<std::string, std::string> cases[] = {
      {std::string(4096, 'x'), "damaged"}, {"", ""},  // an empty file: a new outbox, nothing wrong
  };
  for (const auto& [bytes, says] : cases) {
    test_support::TempDir dir("analytics-status");
    WriteSettings(dir.path(), true);
    const auto file = engine::Outbox::FilePath(dir.path());
    std::ofstream(file, std::ios::binary) << bytes;
    std::ostringstream out, err;
    ASSERT_EQ(RunAnalyticsCommand({"status"}, dir.path(), out, err), 0) << err.str();
    if (says.empty()) {
      EXPECT_EQ(out.str().find("outbox:"), std::string::npos) << out.str();
    } else {
      EXPECT_NE(out.str().find("outbox: " + file.string()), std::string::npos) << out.str();
      EXPECT_NE(out.str().find(says), std::string::npos) << out.str();
    }
    EXPECT_EQ(std::filesystem::file_size(file), bytes.size());
  }
}

}  // namespace
}  // namespace delve::app
