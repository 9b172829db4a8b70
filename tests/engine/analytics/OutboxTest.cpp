/*
 * Exercises the analytics outbox, a SQLite-backed queue of event bodies kept per service, through
 * its public calls. Events enter with Store, are read oldest first with Peek, and leave through
 * Delete, Clear or overflow; SetState and GetState keep named values beside them. Several tests
 * open a second Outbox on the same folder, so what that one reads must have come from the file.
 * The lock and refusal tests also use sqlite3 or plain file writes on the outbox's path, to hold
 * its write lock or to plant contents it must refuse.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <thread>

#include "engine/analytics/Outbox.h"
#include "tests/support/LogLines.h"
#include "tests/support/TempDir.h"

namespace delve::engine {
namespace {

namespace fs = std::filesystem;

// The outbox assigns the ids, so expectations compare the bodies alone, in the order Peek returned
// them.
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
    // Deletion goes by id, without naming a service. Of a and c, the first is taken out, so c
    // alone is left under "progression".
    ASSERT_TRUE(outbox.Delete({waiting.front().id}));
    ASSERT_TRUE(outbox.SetState("ga.user_id", "u-1"));
  }
  // The first outbox was destroyed with the scope above, so these values come from the file.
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
  // There is no folder here, and the 5 caps the events of both services together, not of each one.
  Outbox outbox(std::nullopt, 5);
  for (int i = 0; i < 8; ++i)
    ASSERT_TRUE(outbox.Store(i % 2 ? "app_events" : "progression", std::to_string(i)));
  EXPECT_EQ(outbox.Count(), 5u);
  // Even numbers went to "progression" and odd ones to "app_events", so the survivors come back as
  // 4, 6 and 3, 5, 7. Sorting merges them into one list, which shows that 0, 1 and 2 went by age,
  // whichever service they belonged to.
  std::vector<std::string> left = Bodies(outbox.Peek("progression", 10));
  for (const auto& body : Bodies(outbox.Peek("app_events", 10))) left.push_back(body);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"3", "4", "5", "6", "7"}));
}

// An event counts as logged once Store returns: a kill right after loses nothing.
TEST(Outbox, StoredEventsSurviveAKill) {
  const test_support::TempDir fresh("outbox");
  const fs::path dir = fresh.path();
  // The child reports through this pipe that its stores have returned, so the kill cannot come too
  // early.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Opened after the fork, because a SQLite connection must not be carried from a parent into
    // its child.
    Outbox outbox(dir);
    for (int i = 0; i < 20; ++i) outbox.Store("progression", "event " + std::to_string(i));
    const char done = 1;
    [[maybe_unused]] const ssize_t n = ::write(ready[1], &done, 1);
    // The child must neither return into the test runner nor destroy its outbox: the kill has to
    // find the database still open.
    for (;;) ::pause();
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Proves that the signal ended the child. After a normal exit the test would say nothing about a
  // kill.
  ASSERT_TRUE(WIFSIGNALED(status));
  ::close(ready[0]);
  ::close(ready[1]);
  Outbox outbox(dir);
  EXPECT_EQ(outbox.Count("progression"), 20u);
}

TEST(Outbox, AFolderThatCannotHoldItIsNamed) {
  const test_support::TempDir fresh("outbox");
  // Two levels are absent, so the outbox would have to create folders itself for the open to
  // succeed.
  const fs::path dir = fresh.path() / "missing" / "deeper";
  try {
    Outbox outbox(dir);
    FAIL() << "opened in a folder that does not exist";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("analytics-outbox.sqlite"), std::string::npos) << e.what();
  }
}

// Another program holding the outbox's write lock must not hold up the game: its stores return at
// once, the problem is logged once, and the events reach the file in order once the lock is gone.
TEST(Outbox, AnotherProgramsLockNeverHoldsUpTheGame) {
  const test_support::TempDir fresh("outbox");
  const fs::path dir = fresh.path();
  Outbox outbox(dir);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(Outbox::FilePath(dir).c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock at once, before any write, and the transaction keeps it
  // until the holder thread commits.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

  // The holder lets go once the game's calls returned (or, should they never, much later).
  std::promise<void> returned;
  // Set just before the commit. If it is already true once the game's calls are back, they lasted
  // until the holder gave up waiting.
  std::atomic<bool> released{false};
  std::thread holder([&, done = returned.get_future()] {
    done.wait_for(std::chrono::seconds(60));
    released = true;
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  });
  bool releasedBeforeTheyReturned = true;
  {
    test_support::LogLines log;
    // False means not yet in the file, not lost: the three events stay in memory and still count
    // below.
    for (const char* body : {"e0", "e1", "e2"})
      EXPECT_FALSE(outbox.Store("progression", body)) << "written under another's lock";
    EXPECT_FALSE(outbox.SetState("ga.session_num", "2"));
    // Read before set_value, since the holder may set the flag at any moment after that.
    releasedBeforeTheyReturned = released.load();
    returned.set_value();
    EXPECT_EQ(outbox.GetState("ga.session_num"), "2") << "the game reads what it wrote at once";
    EXPECT_EQ(outbox.Count("progression"), 3u) << "waiting in memory";
    EXPECT_NE(log.str().find(Outbox::FilePath(dir).string()), std::string::npos) << log.str();
    const std::string& text = log.str();
    // The first newline is also the last character, so four failed writes gave one line. An empty
    // log would pass too, as both sides would be npos, so the check for the path above is needed
    // as well.
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "logged more than once:\n" << text;
  }
  holder.join();
  // The holder thread uses this connection for its COMMIT, so closing has to wait for the join.
  sqlite3_close(other);
  EXPECT_FALSE(releasedBeforeTheyReturned) << "a call waited for the other program's lock";

  EXPECT_GT(outbox.Flush(), 0u);
  EXPECT_EQ(outbox.Waiting(), 0u);
  EXPECT_EQ(outbox.LastError(), "");
  // The first outbox is still open, but this one has its own connection and sees just what Flush
  // put in the file.
  Outbox reopened(dir);
  EXPECT_EQ(Bodies(reopened.Peek("progression", 10)), (std::vector<std::string>{"e0", "e1", "e2"}));
  EXPECT_EQ(reopened.GetState("ga.session_num"), "2");
}

// Binary mode keeps the comparison byte for byte. A file that cannot be opened reads as an empty
// string.
std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Returns void because the ASSERT macros require it. A failed one leaves this helper, not the test
// that called it.
void MakeDatabase(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// A file of that name that is not a usable outbox is refused by name and left as it was.
TEST(Outbox, ADamagedOrForeignFileIsRefusedByNameAndLeftAsItWas) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* says;
  };
  const Case cases[] = {
      {"damaged",
       [](const fs::path& file) {
         // SQLite files begin with a fixed header text, which a run of x does not have.
         std::ofstream(file, std::ios::binary) << std::string(4096, 'x');
       },
       "damaged"},
      {"another program's",
       [](const fs::path& file) {
         MakeDatabase(file, "CREATE TABLE scores(name TEXT, points INTEGER)");
       },
       "not an analytics outbox"},
      {"same names, other columns",
       [](const fs::path& file) { MakeDatabase(file, "CREATE TABLE events(id, payload)"); },
       "not an analytics outbox"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test_support::TempDir fresh("outbox");
    const fs::path file = Outbox::FilePath(fresh.path());
    c.make(file);
    const std::string before = Bytes(file);
    try {
      Outbox outbox(fresh.path());
      ADD_FAILURE() << "opened";
    } catch (const std::runtime_error& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(file.string()), std::string::npos) << message;
      EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
    // Opening must not write to the file before it is recognised. Switching it to write-ahead
    // logging would also count as a change, hence the look for a "-wal" file.
    EXPECT_EQ(Bytes(file), before);
    EXPECT_FALSE(fs::exists(file.string() + "-wal"));
  }
}

}  // namespace
}  // namespace delve::engine
