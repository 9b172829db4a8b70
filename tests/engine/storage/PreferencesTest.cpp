/*
 * Checks that each world holds its own preference store: an in-memory one at the start, replaced
 * by Use, with no effect on another world.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/World.h"
#include "engine/storage/MemoryPreferenceStore.h"
#include "engine/storage/Preferences.h"

namespace delve::engine {
namespace {

TEST(StoragePreferencesTest, EachWorldStartsInMemoryAndSwapsItsOwnStore) {
  World first;
  World second;
  EXPECT_NE(dynamic_cast<MemoryPreferenceStore*>(&Preferences::Of(first)), nullptr);

  auto mine = std::make_shared<MemoryPreferenceStore>();
  first.Get<Preferences>().Use(mine);
  Preferences::Of(first).SetInt("current_level_index", 4);
  EXPECT_EQ(&Preferences::Of(first), mine.get());
  EXPECT_EQ(mine->GetInt("current_level_index"), 4);
  EXPECT_FALSE(Preferences::Of(second).HasKey("current_level_index"));

  // Null does not leave the world without a store: Of gives a different one, without the key saved
  // in mine.
  first.Get<Preferences>().Use(nullptr);
  EXPECT_NE(&Preferences::Of(first), mine.get());
  EXPECT_FALSE(Preferences::Of(first).HasKey("current_level_index"));
}

}  // namespace
}  // namespace delve::engine
