#include <gtest/gtest.h>

#include <memory>

#include "engine/storage/MemoryPreferenceStore.h"
#include "engine/storage/Preferences.h"

namespace delve::engine {
namespace {

TEST(StoragePreferencesTest, DefaultsToMemoryAndSwapsStores) {
  EXPECT_NE(dynamic_cast<MemoryPreferenceStore*>(&Preferences::Get()), nullptr);

  auto mine = std::make_shared<MemoryPreferenceStore>();
  Preferences::Use(mine);
  Preferences::Get().SetInt("current_level_index", 4);
  EXPECT_EQ(&Preferences::Get(), mine.get());
  EXPECT_EQ(mine->GetInt("current_level_index"), 4);

  Preferences::Use(nullptr);
  EXPECT_NE(&Preferences::Get(), mine.get());
  EXPECT_FALSE(Preferences::Get().HasKey("current_level_index"));
}

}  // namespace
}  // namespace delve::engine
