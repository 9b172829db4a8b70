// `delve analytics status`: what waits per service and the last problem, never a key.
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "app/AnalyticsCommand.h"
#include "engine/analytics/AnalyticsSettings.h"
#include "engine/analytics/Outbox.h"
#include "engine/storage/DataFolderLock.h"
#include "tests/support/TempDir.h"

namespace delve::app {
namespace {

// Both keys go into the settings under test, and the status text is then searched for them.
constexpr const char* kSecret = "s3cret-Key-0001";
constexpr const char* kToken = "client-Token-0002";

TEST(AnalyticsCommandTest, StatusShowsWhatWaitsAndTheLastProblemButNoKey) {
  test_support::TempDir dir("analytics-status");
  {
    // The inner scope closes the outbox before the command opens the same one.
    engine::Outbox outbox(dir.path());
    ASSERT_TRUE(outbox.Store("progression", R"({"category":"user"})"));
    ASSERT_TRUE(outbox.Store("progression", R"({"category":"progression"})"));
    // Writes the problem and its time straight into the outbox's state, so no delivery has to fail
    // first. The time is in Unix seconds, and 1700000000 must be shown as 2023-11-14 22:13:20 UTC.
    ASSERT_TRUE(outbox.SetState("status.progression.problem", "the collector answered 401"));
    ASSERT_TRUE(outbox.SetState("status.progression.problem_at", "1700000000"));
  }
  // The stream is a temporary: it is flushed and closed at the end of the statement, so the
  // command finds the whole file.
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
  // Both streams are joined, so a key printed as an error is caught as well.
  const std::string text = out.str() + err.str();
  EXPECT_NE(text.find("queued: 2 events"), std::string::npos) << text;
  EXPECT_NE(text.find("last problem: the collector answered 401 (2023-11-14 22:13:20 UTC)"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find(kSecret), std::string::npos) << text;
  EXPECT_EQ(text.find(kToken), std::string::npos) << text;

  // A missing subcommand and an unknown one are both usage errors, with exit code 2; their text is
  // not checked.
  std::ostringstream none;
  EXPECT_EQ(RunAnalyticsCommand({}, dir.path(), none, none), 2);
  EXPECT_EQ(RunAnalyticsCommand({"send"}, dir.path(), none, none), 2);
}

// Sets up the progression collector only, with its URL and keys complete, so `enabled` is the one
// thing that decides whether it may send.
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
  // The line break directly after the text shows that no time in brackets follows, as no
  // problem_at was stored.
  EXPECT_NE(out.str().find("last problem: enabled: false\n"), std::string::npos) << out.str();
}

// An outbox the game cannot use is described, and left as it is.
TEST(AnalyticsCommandTest, StatusSaysWhyNothingIsQueued) {
  // File content, and the word that the status must use for it; a case without a word expects no
  // complaint about the outbox.
  const std::pair<std::string, std::string> cases[] = {
      {std::string(4096, 'x'), "damaged"}, {"", ""},  // an empty file: a new outbox, nothing wrong
  };
  for (const auto& [bytes, says] : cases) {
    test_support::TempDir dir("analytics-status");
    WriteSettings(dir.path(), true);
    // Asks the outbox for its own path, so the bytes land where the command will look.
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
    // The size must not change: asking for the status may not repair, replace or initialise the
    // file.
    EXPECT_EQ(std::filesystem::file_size(file), bytes.size());
  }
}

// Text written from another thread, which a test can wait for.
class SharedText : public std::streambuf {
 public:
  // The condition is tested under the lock before any sleep, so text that arrived earlier counts
  // and a wake-up without the text goes on waiting. After 60 seconds it returns false, so the test
  // fails instead of hanging.
  bool WaitFor(const std::string& part) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(60),
                             [&] { return text_.find(part) != std::string::npos; });
  }
  // Returns a copy made under the lock, since the writing thread may still be appending.
  std::string text() {
    std::lock_guard lock(mutex_);
    return text_;
  }

 private:
  // The buffer sets no put area, so single characters arrive here; they take the same locked path
  // as longer writes.
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) xsputn(reinterpret_cast<const char*>(&c), 1);
    return c;
  }
  // The inner scope frees the mutex before notifying, so the woken thread can take it at once. All
  // n characters are accepted each time.
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    {
      std::lock_guard lock(mutex_);
      text_.append(s, static_cast<size_t>(n));
    }
    changed_.notify_all();
    return n;
  }
  // Guards text_, which the command's thread writes and the test's thread reads.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string text_;
};

// Beside a running game the switch waits for it to close, saying so, and applies then; when the
// game outlasts the wait nothing is changed.
TEST(AnalyticsCommandTest, TheSwitchWaitsForARunningGame) {
  test_support::TempDir dir("analytics-settings");
  WriteSettings(dir.path(), true);
  {
    engine::Outbox outbox(dir.path());
    outbox.Store("progression", "{}");
  }
  // Held through a pointer so that the test can release the lock midway, as a closing game would.
  auto running = std::make_unique<engine::DataFolderLock>(dir.path());
  std::ostringstream out, err;
  // With no time to wait, the command has to give up at once with exit code 1.
  EXPECT_EQ(
      RunSettingsCommand({"analytics", "off"}, dir.path(), out, err, std::chrono::milliseconds(0)),
      1);
  EXPECT_NE(err.str().find("nothing was changed"), std::string::npos) << err.str();
  // Both halves of the switch are checked: the setting is still on and the one stored event is
  // still queued.
  EXPECT_TRUE(engine::AnalyticsSettings::Load(dir.path()).enabled);
  EXPECT_EQ(engine::Outbox(dir.path()).Count(), 1u);

  SharedText waitText;
  std::ostream waitErr(&waitText);
  std::ostringstream waitOut;
  int code = -1;
  // Runs on its own thread because the command blocks until the lock is free, and this thread is
  // the one that frees it.
  std::thread command([&] {
    code = RunSettingsCommand({"analytics", "off"}, dir.path(), waitOut, waitErr,
                              std::chrono::seconds(120));
  });
  // Waiting for the message proves that the command met the held lock; if the lock were released
  // sooner, it might succeed without waiting. EXPECT rather than ASSERT, because returning before
  // the join would destroy a running thread and end the whole test program.
  EXPECT_TRUE(waitText.WaitFor("waiting up to 120 s")) << waitText.text();
  running.reset();  // the game closes
  // `code` is written by the other thread, so it may be read only after this join.
  command.join();
  EXPECT_EQ(code, 0) << waitText.text();
  EXPECT_FALSE(engine::AnalyticsSettings::Load(dir.path()).enabled);
  EXPECT_EQ(engine::Outbox(dir.path()).Count(), 0u);
}

}  // namespace
}  // namespace delve::app
