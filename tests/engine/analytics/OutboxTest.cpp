#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "engine/analytics/Outbox.h"
#include "tests/support/TempDir.h"

namespace delve::engine {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Bodies(const std::vector<OutboxEvent>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) out.push_back(e.body);
  return out;
}

TEST(Outbox, KeepsEventsPerServiceInOrderUntilDeleted) {
  const test_support::TempDir fresh("outbox");
  const fs::path dir = fresh.path();
  {
    Outbox outbox(dir);
    ASSERT_TRUE(outbox.Store("progression", "a"));
    ASSERT_TRUE(outbox.Store("app_events", "b"));
    ASSERT_TRUE(outbox.Store("progression", "c"));
    const auto waiting = outbox.Peek("progression", 10);
    EXPECT_EQ(Bodies(waiting), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(Bodies(outbox.Peek("progression", 1)), std::vector<std::string>{"a"});
    ASSERT_TRUE(outbox.Delete({waiting.front().id}));
    ASSERT_TRUE(outbox.SetState("ga.user_id", "u-1"));
  }
  Outbox reopened(dir);
  EXPECT_EQ(Bodies(reopened.Peek("progression", 10)), std::vector<std::string>{"c"});
  EXPECT_EQ(reopened.Count("app_events"), 1u);
  EXPECT_EQ(reopened.Count(), 2u);
  EXPECT_EQ(reopened.GetState("ga.user_id"), "u-1");
  EXPECT_TRUE(reopened.Clear());
  EXPECT_EQ(reopened.Count(), 0u);
  EXPECT_EQ(reopened.GetState("ga.user_id"), "u-1") << "clearing drops events, not the install id";
}

TEST(Outbox, BeyondItsCapacityTheOldestGoFirst) {
  Outbox outbox(std::nullopt, 5);
  for (int i = 0; i < 8; ++i)
    ASSERT_TRUE(outbox.Store(i % 2 ? "app_events" : "progression", std::to_string(i)));
  EXPECT_EQ(outbox.Count(), 5u);
  std::vector<std::string> left = Bodies(outbox.Peek("progression", 10));
  for (const auto& body : Bodies(outbox.Peek("app_events", 10))) left.push_back(body);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"3", "4", "5", "6", "7"}));
}

// An event counts as logged once Store returns: a kill right after loses nothing.
TEST(Outbox, StoredEventsSurviveAKill) {
  const test_support::TempDir fresh("outbox");
  const fs::path dir = fresh.path();
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Outbox outbox(dir);
    for (int i = 0; i < 20; ++i) outbox.Store("progression", "event " + std::to_string(i));
    const char done = 1;
    [[maybe_unused]] const ssize_t n = ::write(ready[1], &done, 1);
    for (;;) ::pause();
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  ::close(ready[0]);
  ::close(ready[1]);
  Outbox outbox(dir);
  EXPECT_EQ(outbox.Count("progression"), 20u);
}

TEST(Outbox, AFolderThatCannotHoldItIsNamed) {
  const test_support::TempDir fresh("outbox");
  const fs::path dir = fresh.path() / "missing" / "deeper";
  try {
    Outbox outbox(dir);
    FAIL() << "opened in a folder that does not exist";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("analytics-outbox.sqlite"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace delve::engine
