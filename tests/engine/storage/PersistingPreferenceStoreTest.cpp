// The browser's store: every committed write is copied out once, a failed write is not, and the
// player is told "not saved" for as long as the copies fail.
#include <gtest/gtest.h>

#include <memory>

#include "engine/storage/MemoryPreferenceStore.h"
#include "engine/storage/PersistingPreferenceStore.h"

namespace delve::engine {
namespace {

class PersistingStoreTest : public ::testing::Test {
 protected:
  std::shared_ptr<MemoryPreferenceStore> inner_ = std::make_shared<MemoryPreferenceStore>();
  int persists_ = 0;
  bool failing_ = false;
  PersistingPreferenceStore store_{inner_, [this] { ++persists_; }, [this] { return failing_; }};
};

TEST_F(PersistingStoreTest, EveryCommittedWriteIsCopiedOutOnceAndAFailedOneIsNot) {
  EXPECT_TRUE(store_.SetInt("player_gems_collected", 12));
  EXPECT_EQ(persists_, 1);
  EXPECT_TRUE(store_.Commit({{"player_gems_collected", 2}, {"Pickaxe_Durability", 1}}));
  EXPECT_EQ(persists_, 2);
  inner_->FailNextWrites(1);
  EXPECT_FALSE(store_.Commit({{"player_gems_collected", 0}, {"Pickaxe_Speed", 1}}));
  EXPECT_EQ(persists_, 2) << "a purchase that did not commit changed nothing to copy";
  EXPECT_EQ(store_.GetInt("player_gems_collected"), 2);
  EXPECT_FALSE(store_.HasKey("Pickaxe_Speed"));
  EXPECT_TRUE(store_.DeleteAll());
  EXPECT_EQ(persists_, 3);
  EXPECT_TRUE(store_.List().empty());
}

TEST_F(PersistingStoreTest, NotSavedWhileCopiesFailAndSavedOnceTheyWork) {
  ASSERT_TRUE(store_.SetInt("current_level_index", 1));
  EXPECT_FALSE(store_.LastWriteFailed());
  failing_ = true;
  EXPECT_TRUE(store_.LastWriteFailed());
  EXPECT_NE(store_.LastError().find("browser"), std::string::npos) << store_.LastError();
  failing_ = false;
  EXPECT_FALSE(store_.LastWriteFailed());
  // The inner store's own failure shows through whatever the copies do.
  inner_->FailNextWrites(1, "disk full");
  EXPECT_FALSE(store_.SetInt("current_level_index", 2));
  EXPECT_TRUE(store_.LastWriteFailed());
  EXPECT_NE(store_.LastError().find("disk full"), std::string::npos) << store_.LastError();
}

}  // namespace
}  // namespace delve::engine
