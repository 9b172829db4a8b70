/*
 * Checks how a block shows its wear, first as the bare count of marks worked out from hits and
 * durability, then on blocks in a world that are struck through OnHitAction. What a player would
 * see is read from the active flags of the objects under "Cracks". Those objects either stand
 * under the block from the start or come from a template on the first hit.
 */
#include <gtest/gtest.h>

#include "engine/assets/Template.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "game/mine/BlockDamageMarks.h"
#include "game/mine/MineralManager.h"

namespace delve::game {
namespace {

TEST(BlockDamageMarks, ShowTheShareOfDurabilityUsedUp) {
  // The rows fit hits * marks / durability, rounded down and kept between 0 and marks: 4 hits of 5
  // with 3 marks is 12 / 5, so 2, and 9 of 5 stops at 3. A durability of zero, negative hits or no
  // marks at all give 0.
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
  // Built dormant so that the components and both cracks are in place before Awaken starts the
  // block.
  engine::GameObject& block = world.CreateObject("Block", nullptr, /*dormant=*/true);
  block.AddComponent<engine::MeshRenderer>();
  MineralManager& mineral = block.AddComponent<MineralManager>();
  block.AddComponent<BlockDamageMarks>();
  engine::GameObject& cracks = world.CreateObject("Cracks", &block, true);
  engine::GameObject& first = world.CreateObject("Crack 1", &cracks, true);
  engine::GameObject& second = world.CreateObject("Crack 2", &cracks, true);
  world.Awaken(block);
  // With two marks and a durability of 4, two hits give 2 * 2 / 4 = 1 mark and three give 6 / 4,
  // still 1, so the second crack stays hidden to the end.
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

// The marks of a block are made from their template on its first hit, also when that hit comes
// before the marks' first frame, and go with the block when it breaks.
TEST(BlockDamageMarks, MarksAreMadeOnTheFirstHitOnly) {
  engine::World world;
  const nlohmann::json crack = {{"active", false}};
  const auto marks = std::make_shared<const engine::Template>(
      "cracks", nlohmann::json{{"name", "Cracks"}, {"children", {crack, crack, crack}}}, nullptr);
  const auto addBlock = [&](const char* name, int durability, bool withMarks) -> MineralManager& {
    engine::GameObject& block = world.CreateObject(name, nullptr, /*dormant=*/true);
    block.AddComponent<engine::MeshRenderer>();
    MineralManager& mineral = block.AddComponent<MineralManager>();
    mineral.HitCountBeforeDestroy = durability;
    if (withMarks) block.AddComponent<BlockDamageMarks>().marks = marks;
    world.Awaken(block);
    return mineral;
  };
  // Returns -1 while no "Cracks" object exists, which keeps "not made yet" apart from 0, "made but
  // none showing".
  const auto shown = [](MineralManager& block) {
    engine::GameObject* cracks = block.gameObject().FindChild("Cracks");
    if (cracks == nullptr) return -1;
    int active = 0;
    for (engine::Transform* child : cracks->transform().children())
      active += child->gameObject().activeSelf() ? 1 : 0;
    return active;
  };

  MineralManager& untouched = addBlock("Untouched", 3, true);
  MineralManager& early = addBlock("Early", 3, false);
  world.Step(1 / 60.f);
  EXPECT_EQ(shown(untouched), -1);
  EXPECT_EQ(untouched.gameObject().transform().childCount(), 0u);
  // Marks that have not had their Start yet when the block is hit.
  early.gameObject().AddComponent<BlockDamageMarks>().marks = marks;
  early.OnHitAction({}, 1);
  EXPECT_EQ(shown(early), 1);
  world.Step(1 / 60.f);
  // The first frame of the late marks must neither hide the mark already shown nor make a second
  // set; the child count of 1 below confirms the latter.
  EXPECT_EQ(shown(early), 1);
  early.OnHitAction({}, 1);
  EXPECT_EQ(shown(early), 2);
  EXPECT_EQ(early.gameObject().transform().childCount(), 1u);

  MineralManager& once = addBlock("Once", 1, true);
  world.Step(1 / 60.f);
  once.OnHitAction({}, 1);
  // A durability of 1 means this hit both makes the marks and breaks the block. The Ref turns null
  // once its object is gone, which takes until the next step.
  engine::Ref<engine::GameObject> made(once.gameObject().FindChild("Cracks"));
  ASSERT_NE(made.get(), nullptr);
  world.Step(1 / 60.f);
  EXPECT_EQ(made.get(), nullptr);
}

}  // namespace
}  // namespace delve::game
