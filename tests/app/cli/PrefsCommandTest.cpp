/*
 * Drives RunPrefsCommand directly, with string streams in place of the terminal, and checks exit
 * code, output and error text together. The SQLite store is used where values must survive
 * reopening, and the in-memory store where a test needs to seed values or make writes fail. Across
 * the tests, code 0 means done, 1 means a missing key or a failed write, and 2 means bad usage.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "app/PrefsCommand.h"
#include "engine/storage/MemoryPreferenceStore.h"
#include "engine/storage/SqlitePreferenceStore.h"
#include "tests/engine/storage/StorageFiles.h"
#include "tests/support/LogLines.h"

namespace delve::app {
namespace {

using engine::MemoryPreferenceStore;
using engine::PreferenceStore;
using engine::SqlitePreferenceStore;
namespace storage_test = engine::storage_test;

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Pair;

struct Result {
  int code;
  std::string out, err;
};

// The streams are new for each call, so the returned text belongs to that one command.
Result RunPrefs(PreferenceStore& store, const std::vector<std::string>& args) {
  std::ostringstream out, err;
  int code = RunPrefsCommand(args, store, out, err);
  return {code, out.str(), err.str()};
}

TEST(StoragePrefsCommandTest, RoundTripThroughTheSavedFile) {
  storage_test::TempDir dir;
  test_support::LogLines log;
  {
    // The inner scope destroys this store before a second one opens the same folder, so the list
    // below has to come from the saved file and not from memory.
    SqlitePreferenceStore store(dir.path());
    EXPECT_EQ(RunPrefs(store, {"set", "player_gems_collected", "250"}).code, 0);
    // This value and the next are the two ends of the 32-bit range, which must be stored without
    // change.
    EXPECT_EQ(RunPrefs(store, {"set", "current_level_index", "-2147483648"}).code, 0);
    EXPECT_EQ(RunPrefs(store, {"set", "Pickaxe_Speed", "2147483647"}).code, 0);
  }
  SqlitePreferenceStore store(dir.path());
  Result list = RunPrefs(store, {"list"});
  EXPECT_EQ(list.code, 0);
  // Keys are listed in byte order, where capitals precede lower case: "Pickaxe_Speed" comes before
  // "current_level_index".
  EXPECT_EQ(list.out,
            "Pickaxe_Speed=2147483647\ncurrent_level_index=-2147483648\n"
            "player_gems_collected=250\n");
  Result get = RunPrefs(store, {"get", "player_gems_collected"});
  EXPECT_EQ(get.code, 0);
  EXPECT_EQ(get.out, "250\n");

  EXPECT_EQ(RunPrefs(store, {"reset"}).code, 0);
  EXPECT_EQ(RunPrefs(store, {"list"}).out, "");
  Result missing = RunPrefs(store, {"get", "player_gems_collected"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_THAT(missing.err, HasSubstr("no such key"));
  // Nothing may be logged along the way, not even for the missing key, which is reported through
  // err alone.
  EXPECT_EQ(log.str(), "");
}

TEST(StoragePrefsCommandTest, BadUsageChangesNothingAndShowsUsage) {
  // The number must fill the whole argument: a leading space, a trailing letter, a fraction or a
  // hex prefix is refused. 2147483648 and -2147483649 are each one step outside the 32-bit range.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"bogus"},
      {"list", "extra"},
      {"get"},
      {"get", "a", "b"},
      {"set", "player_gems_collected"},
      {"set", "player_gems_collected", "1", "2"},
      {"set", "player_gems_collected", ""},
      {"set", "player_gems_collected", "12x"},
      {"set", "player_gems_collected", " 12"},
      {"set", "player_gems_collected", "1.5"},
      {"set", "player_gems_collected", "0x10"},
      {"set", "player_gems_collected", "2147483648"},
      {"set", "player_gems_collected", "-2147483649"},
      {"reset", "now"},
  };
  MemoryPreferenceStore store;
  // This seeded value lets the check after the loop show that no refused set or reset touched the
  // store.
  ASSERT_TRUE(store.SetInt("player_gems_collected", 7));
  for (const auto& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    Result result = RunPrefs(store, args);
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_THAT(result.err, HasSubstr("usage: delve prefs"));
  }
  EXPECT_THAT(store.List(), ElementsAre(Pair("player_gems_collected", 7)));
  EXPECT_THAT(RunPrefs(store, {"set", "k", "12x"}).err, HasSubstr("'12x' is not a 32-bit integer"));
}

TEST(StoragePrefsCommandTest, AFailedWriteExitsWithTheStoreError) {
  test_support::LogLines log;
  MemoryPreferenceStore store;
  // Two failures are armed because two commands write: set uses up the first and reset the second.
  store.FailNextWrites(2, "disk full");
  Result set = RunPrefs(store, {"set", "current_level_index", "3"});
  EXPECT_EQ(set.code, 1);
  EXPECT_THAT(set.err, HasSubstr("disk full"));
  EXPECT_EQ(RunPrefs(store, {"reset"}).code, 1);
  EXPECT_THAT(store.List(), IsEmpty());
}

}  // namespace
}  // namespace delve::app
