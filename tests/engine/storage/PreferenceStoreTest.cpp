// Behaviour every store shares, run against the memory store and the SQLite store alike.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "engine/storage/MemoryPreferenceStore.h"
#include "engine/storage/SqlitePreferenceStore.h"
#include "tests/engine/storage/StorageFiles.h"
#include "tests/support/LogLines.h"

namespace delve::engine {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Pair;

struct MemoryMaker {
  std::unique_ptr<PreferenceStore> Make() { return std::make_unique<MemoryPreferenceStore>(); }
  test_support::LogLines log;
};

struct SqliteMaker {
  std::unique_ptr<PreferenceStore> Make() {
    return std::make_unique<SqlitePreferenceStore>(dir.path());
  }
  storage_test::TempDir dir;
  test_support::LogLines log;
};

// Each typed test runs once per maker and talks to the store through the PreferenceStore interface
// alone.
template <typename Maker>
class StorageStoreTest : public ::testing::Test {
 protected:
  // maker_ has to be declared before store_: the initializer of store_ calls Make() on it, and
  // members are destroyed in reverse, so the store closes before the maker's folder and log go
  // away.
  Maker maker_;
  std::unique_ptr<PreferenceStore> store_ = maker_.Make();
};

using Makers = ::testing::Types<MemoryMaker, SqliteMaker>;
TYPED_TEST_SUITE(StorageStoreTest, Makers);

TYPED_TEST(StorageStoreTest, MissingKeysGiveTheDefault) {
  // The fixture is a template base class here, so its members are found only through this->.
  PreferenceStore& store = *this->store_;
  EXPECT_FALSE(store.HasKey("current_level_index"));
  EXPECT_EQ(store.GetInt("current_level_index"), 0);
  EXPECT_EQ(store.GetInt("current_level_index", 42), 42);
  // A stored 0 equals the usual default, so only HasKey and a different default can tell it from a
  // missing key.
  ASSERT_TRUE(store.SetInt("current_level_index", 0));
  EXPECT_TRUE(store.HasKey("current_level_index"));
  EXPECT_EQ(store.GetInt("current_level_index", 42), 0);
  // A key's prefix is not a match.
  EXPECT_FALSE(store.HasKey("current_level"));
  EXPECT_TRUE(store.LastError().empty());
}

TYPED_TEST(StorageStoreTest, SetOverwritesAndListIsSortedByKey) {
  PreferenceStore& store = *this->store_;
  ASSERT_TRUE(store.SetInt("player_gems_collected", 10));
  ASSERT_TRUE(store.SetInt("Pickaxe_Speed", INT_MAX));
  ASSERT_TRUE(store.SetInt("Player_Speed", INT_MIN));
  ASSERT_TRUE(store.SetInt("player_gems_collected", -3));
  // The order is by byte value: capitals come before small letters, and Pickaxe before Player
  // because i comes before l.
  EXPECT_THAT(store.List(),
              ElementsAre(Pair("Pickaxe_Speed", INT_MAX), Pair("Player_Speed", INT_MIN),
                          Pair("player_gems_collected", -3)));
}

TYPED_TEST(StorageStoreTest, KeysAreStoredVerbatim) {
  PreferenceStore& store = *this->store_;
  // Quotes and SQL text in a key would break a statement that had the key pasted into it instead
  // of bound.
  const std::string keys[] = {"it's", "x'); DROP TABLE prefs; --", "gem \"blue\"", "åäö", ""};
  int value = 1;
  for (const std::string& key : keys) ASSERT_TRUE(store.SetInt(key, value++)) << key;
  value = 1;
  // Reading starts after the last write, so two keys that had ended up as one would show a wrong
  // value.
  for (const std::string& key : keys) EXPECT_EQ(store.GetInt(key), value++) << key;
  EXPECT_EQ(store.List().size(), std::size(keys));
}

TYPED_TEST(StorageStoreTest, CommitWritesEveryEntryAndTheLastOfARepeatedKey) {
  PreferenceStore& store = *this->store_;
  ASSERT_TRUE(store.SetInt("player_gems_collected", 50));
  // Entries apply in order, so of Pickaxe_Durability 1 and then 2 the 2 remains.
  ASSERT_TRUE(store.Commit(
      {{"player_gems_collected", 20}, {"Pickaxe_Durability", 1}, {"Pickaxe_Durability", 2}}));
  EXPECT_THAT(store.List(),
              ElementsAre(Pair("Pickaxe_Durability", 2), Pair("player_gems_collected", 20)));
  EXPECT_TRUE(store.Commit({}));
}

TYPED_TEST(StorageStoreTest, DeleteAllRemovesEveryKey) {
  PreferenceStore& store = *this->store_;
  ASSERT_TRUE(store.Commit({{"current_level_index", 3}, {"Ruby_Skull", 1}}));
  ASSERT_TRUE(store.DeleteAll());
  EXPECT_THAT(store.List(), IsEmpty());
  EXPECT_FALSE(store.HasKey("Ruby_Skull"));
  ASSERT_TRUE(store.SetInt("current_level_index", 1));
  EXPECT_EQ(store.GetInt("current_level_index"), 1);
}

class StorageMemoryStoreTest : public ::testing::Test {
 protected:
  test_support::LogLines log_;
  MemoryPreferenceStore store_;
};

TEST_F(StorageMemoryStoreTest, InjectedFailuresChangeNothingAndAreReported) {
  ASSERT_TRUE(store_.Commit({{"player_gems_collected", 30}, {"Player_Speed", 1}}));
  // The three failures are used up by SetInt, Commit and DeleteAll below, one for each call
  // whatever its number of entries; the fourth write goes through.
  store_.FailNextWrites(3, "disk full");

  EXPECT_FALSE(store_.SetInt("player_gems_collected", 5));
  EXPECT_THAT(store_.LastError(), HasSubstr("player_gems_collected"));
  EXPECT_THAT(store_.LastError(), HasSubstr("disk full"));
  EXPECT_FALSE(store_.Commit({{"player_gems_collected", 10}, {"Player_Speed", 2}}));
  EXPECT_THAT(store_.LastError(), HasSubstr("Player_Speed"));
  EXPECT_FALSE(store_.DeleteAll());
  EXPECT_THAT(store_.List(),
              ElementsAre(Pair("Player_Speed", 1), Pair("player_gems_collected", 30)));
  EXPECT_THAT(log_.str(), HasSubstr("disk full"));

  EXPECT_TRUE(store_.SetInt("player_gems_collected", 5));
  EXPECT_EQ(store_.GetInt("player_gems_collected"), 5);
}

}  // namespace
}  // namespace delve::engine
