#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "game/mine/BlockDamageMarks.h"
#include "game/mine/MineralManager.h"

namespace delve::game {
namespace {

TEST(BlockDamageMarks, ShowTheShareOfDurabilityUsedUp) {
  const struct {
    int hits, durability, marks, shown;
  } cases[] = {{0, 5, 3, 0}, {1, 5, 3, 0}, {2, 5, 3, 1}, {4, 5, 3, 2},  {5, 5, 3, 3}, {9, 5, 3, 3},
               {1, 2, 3, 1}, {1, 1, 3, 3}, {1, 0, 3, 0}, {-1, 4, 3, 0}, {2, 4, 0, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(BlockDamageMarks::VisibleMarks(c.hits, c.durability, c.marks), c.shown)
        << c.hits << "/" << c.durability;
}

TEST(BlockDamageMarks, CracksAppearAsTheBlockIsHit) {
  engine::World world;
  engine::GameObject& block = world.CreateObject("Block", nullptr, /*dormant=*/true);
  block.AddComponent<engine::MeshRenderer>();
  MineralManager& mineral = block.AddComponent<MineralManager>();
  block.AddComponent<BlockDamageMarks>();
  engine::GameObject& cracks = world.CreateObject("Cracks", &block, true);
  engine::GameObject& first = world.CreateObject("Crack 1", &cracks, true);
  engine::GameObject& second = world.CreateObject("Crack 2", &cracks, true);
  world.Awaken(block);
  mineral.HitCountBeforeDestroy = 4;
  world.Step(1 / 60.f);
  EXPECT_FALSE(first.activeSelf());
  EXPECT_FALSE(second.activeSelf());
  // The hit itself shows the marks, in the same frame.
  mineral.OnHitAction({}, 2);
  EXPECT_TRUE(first.activeSelf());
  EXPECT_FALSE(second.activeSelf());
  mineral.OnHitAction({}, 1);
  EXPECT_TRUE(first.activeSelf());
  EXPECT_FALSE(second.activeSelf());
  world.Step(1 / 60.f);
  EXPECT_TRUE(first.activeSelf());
  EXPECT_FALSE(second.activeSelf());
}

}  // namespace
}  // namespace delve::game
