/*
 * Checks what a level does to its blocks when its setup runs: which blocks hide monsters, how many
 * gems the others hold, and what the camera receives. It also covers the delayed work a level
 * starts later, navigation rebuilds and monster spawns, and the renumbering done while editing.
 * Most tests build a level with Level(), adjust its fields, then call Step() to let the setup run,
 * and read the results from the level and from blocks_. Randomness comes from the world's
 * generator, so tests that depend on exact draws seed it between building and stepping.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "engine/core/Random.h"
#include "engine/navigation/NavGeometrySource.h"
#include "engine/navigation/NavMeshSurface.h"
#include "engine/navigation/NavSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "tests/game/levels/LevelFixture.h"

namespace delve::game::testing {
namespace {

using engine::Vec3;

// Keeps raw pointers to the blocks of the current level in blocks_. A test that builds another
// level first clears that list, destroys root_ and steps once, since Level() appends to whatever
// is there.
class LevelSetupTest : public LevelTest {
 protected:
  // Only builds the level; setup has not run when this returns. Callers may therefore still change
  // fields, preset blocks or seed the generator, as long as they do so before the first Step().
  LevelParameters& Level(int blocks, int monsters, float percent = 0.3f) {
    LevelParameters& level = MakeLevel();
    level.CountOfMonstersOnLevel = monsters;
    level.PercentOfExtraGems = percent;
    level.DroppedMinerals = {GemTemplate(), GemTemplate()};
    level.EnemiesTemplates = {MakeTemplate("a", {{"name", "MonsterA"}}),
                              MakeTemplate("b", {{"name", "MonsterB"}})};
    for (int i = 0; i < blocks; ++i)
      blocks_.push_back(&AddBlock(1, {static_cast<float>(i), 0.5f, 0}));
    return level;
  }
  // Sums the gems the blocks are due to drop, which is a plan and not a count of objects;
  // GemObjects() counts those.
  int Gems() const {
    int total = 0;
    for (MineralManager* b : blocks_) total += b->HowMuchMineralShouldDrop;
    return total;
  }
  // Gems made so far (active or not).
  int GemObjects() const {
    int count = 0;
    for (engine::GameObject* o : world.Roots()) count += o->name() == "Gem" ? 1 : 0;
    return count;
  }
  int MonsterBlocks() const {
    return static_cast<int>(std::count_if(blocks_.begin(), blocks_.end(),
                                          [](MineralManager* b) { return b->ShouldDropMonsters; }));
  }
  std::vector<MineralManager*> blocks_;
};

TEST(LevelSetup, ExtraGemRounding) {
  const struct {
    float percent;
    int blocks, extra;
  } cases[] = {
      {0.3f, 25, 8},                                // 7.5000005 in float32
      {0.3f, 15, 5},                                // 4.5000005, not 4
      {0.3f, 10, 3}, {0.3f, 1, 0},   {0.5f, 5, 2},  // an exact half goes to the even neighbour
      {0.5f, 3, 2},                                 // 1.5 -> 2
      {0.0f, 40, 0}, {-0.5f, 10, 0},  // a negative share gives nothing rather than taking gems away
  };
  for (const auto& c : cases)
    EXPECT_EQ(LevelParameters::ExtraGems(c.percent, c.blocks), c.extra)
        << c.percent << " x " << c.blocks;
}

// Twenty monster blocks leave 5 gem blocks. Each gets one gem, and the pool adds 5 more plus the
// extra share, 0.3 of all 25 blocks, rounded to 8: 5 + 5 + 8 = 18. Taking the share from the gem
// blocks alone would give only 2 extra.
TEST_F(LevelSetupTest, TwentyFiveBlocksTwentyMonstersGiveEighteenGems) {
  LevelParameters& level = Level(25, 20);
  Step();
  EXPECT_EQ(level.MineralManagers.size(), 25u);
  EXPECT_EQ(MonsterBlocks(), 20);
  for (MineralManager* b : blocks_) {
    if (b->ShouldDropMonsters) {
      EXPECT_TRUE(b->DroppedEnemyTemplate == level.EnemiesTemplates[0] ||
                  b->DroppedEnemyTemplate == level.EnemiesTemplates[1]);
      EXPECT_EQ(b->HowMuchMineralShouldDrop, 0);
      EXPECT_TRUE(b->GemsToDrop.empty());
    } else {
      EXPECT_GE(b->HowMuchMineralShouldDrop, 1);
      EXPECT_NE(b->DroppedMineralTemplate, nullptr);
      EXPECT_TRUE(b->GemsToDrop.empty()) << "a block's gems are made when it breaks";
    }
  }
  EXPECT_EQ(Gems(), 18);
  EXPECT_EQ(level.AllCountOfMinerals, 18);
  // Setup only settles the numbers; no gem object exists until a block breaks.
  EXPECT_EQ(GemObjects(), 0);
  int spilled = 0;
  for (MineralManager* b : blocks_) {
    const int held = b->HowMuchMineralShouldDrop;
    // A hit worth the whole durability breaks the block at once, and its gems must be there when
    // the call returns, with no step in between.
    b->OnHitAction({}, b->HitCountBeforeDestroy);
    ASSERT_EQ(b->GemsToDrop.size(), static_cast<size_t>(held));
    for (const auto& gem : b->GemsToDrop) EXPECT_TRUE(gem.gem->activeSelf());
    spilled += held;
  }
  EXPECT_EQ(GemObjects(), 18);
  EXPECT_EQ(spilled, 18);
}

// Each block launches its gems with draws of its own, from the level's seed and the block's
// place: the same gems fly the same way whenever, and in whatever order, the blocks break, and
// whatever else drew from the world's generator in between.
TEST_F(LevelSetupTest, AGemsLaunchDoesNotDependOnWhenOrInWhatOrderBlocksBreak) {
  // Layer 12 stops colliding with itself, so bodies launched on it cannot change one another's
  // speed.
  world.Get<engine::PhysicsSystem>().SetLayerCollision(12, 12, false);
  using Speeds = std::vector<std::vector<float>>;  // per block, its gems' sideways speeds
  // Builds the same six blocks, breaks them in the given order with the given frames and extra
  // draws between breaks, and returns the speeds by block index, not by break order, so that two
  // runs compare directly.
  const auto play = [&](bool reversed, int framesBetween, int drawsBetween) {
    blocks_.clear();
    if (root_ != nullptr) world.Destroy(root_);
    Step();
    // Both runs start setup from the same generator state, so the same blocks get the same number
    // of gems.
    world.random().Seed(5);
    // Far apart, so no block's gems meet another's; no floor, no drag: the sideways speed a gem
    // is launched with stays.
    Level(0, 1);
    for (int i = 0; i < 6; ++i)
      blocks_.push_back(&AddBlock(1, {static_cast<float>(i) * 20.0f, 0.5f, 0}));
    Step();
    std::vector<size_t> order(blocks_.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = reversed ? order.size() - 1 - i : i;
    Speeds speeds(blocks_.size());
    std::vector<std::vector<engine::Ref<engine::Rigidbody>>> bodies(blocks_.size());
    for (const size_t i : order) {
      // Moves the world's generator on between breaks; a launch that drew from it would come out
      // differently in the second run.
      for (int d = 0; d < drawsBetween; ++d) world.random().NextU32();
      blocks_[i]->OnHitAction({}, 1);
      for (const auto& gem : blocks_[i]->GemsToDrop) bodies[i].push_back(gem.rb);
      Step(framesBetween);
    }
    Step(3);
    for (size_t i = 0; i < bodies.size(); ++i) {
      for (const auto& rb : bodies[i]) {
        const Vec3 v = rb->velocity();
        // Leaves out y, which gravity changes with each frame; x and z keep their launch values.
        speeds[i].push_back(std::hypot(v.x, v.z));
      }
    }
    return speeds;
  };
  const Speeds inOrder = play(false, 1, 0);
  const Speeds reversed = play(true, 7, 3);
  ASSERT_EQ(inOrder.size(), 6u);
  std::set<float> firstSpeeds;
  int gemBlocks = 0;
  for (size_t i = 0; i < inOrder.size(); ++i) {
    // Equal gem counts must hold first, or the loop below would index past the shorter list.
    ASSERT_EQ(inOrder[i].size(), reversed[i].size()) << i;
    for (size_t g = 0; g < inOrder[i].size(); ++g)
      EXPECT_NEAR(inOrder[i][g], reversed[i][g], 1e-4f) << "block " << i << " gem " << g;
    if (!inOrder[i].empty()) {
      ++gemBlocks;
      firstSpeeds.insert(inOrder[i][0]);
      // Launch speeds lie between 3 and 6 sideways, with a small margin for float error.
      EXPECT_GE(inOrder[i][0], 3.0f - 1e-3f);
      EXPECT_LE(inOrder[i][0], 6.0f + 1e-3f);
    }
  }
  // One of the six blocks hides a monster, so at most five can launch gems.
  EXPECT_GE(gemBlocks, 4);
  EXPECT_EQ(firstSpeeds.size(), static_cast<size_t>(gemBlocks)) << "each block draws its own";
}

TEST_F(LevelSetupTest, MonsterCountEdges) {
  {
    LevelParameters& level = Level(4, 20, 0.0f);  // fewer blocks than monsters
    Step();
    EXPECT_EQ(MonsterBlocks(), 4);
    EXPECT_EQ(level.AllCountOfMinerals, 0);
  }
  // The pointers are dropped before their blocks are destroyed, and the step gives the old level a
  // frame to go before the next one is built.
  blocks_.clear();
  world.Destroy(root_);
  Step();
  {
    LevelParameters& level = Level(6, 0);
    Step();
    EXPECT_EQ(MonsterBlocks(), 0);
    // 6 gem blocks: one each, the pool adds 6 + round(1.8) = 8.
    EXPECT_EQ(level.AllCountOfMinerals, 14);
    EXPECT_EQ(Gems(), 14);
  }
}

// The level asks for no monsters, yet a block set up by hand as a monster block stays one. It is
// left out of the gem blocks but still counts for the extra share: 3 * 0.3 = 0.9, rounded to 1.
TEST_F(LevelSetupTest, PresetMonsterBlockKeepsItsOwnMonsterAndGetsNoGems) {
  LevelParameters& level = Level(3, 0);
  const auto own = MakeTemplate("own", {{"name", "Own"}});
  blocks_[1]->ShouldDropMonsters = true;
  blocks_[1]->DroppedEnemyTemplate = own;
  blocks_[1]->HowMuchMineralShouldDrop = 0;
  Step();
  EXPECT_EQ(blocks_[1]->DroppedEnemyTemplate, own);
  EXPECT_EQ(blocks_[1]->HowMuchMineralShouldDrop, 0);
  EXPECT_EQ(level.AllCountOfMinerals, 2 + 2 + 1);  // two gem blocks, pool 2 + round(0.9)
}

TEST_F(LevelSetupTest, PortionBoundsAndTheEndlessLoopMend) {
  // Portions run from 0 to max - 2, so a limit of 3 hands out 0 or 1 at a time. At 2 or below that
  // rule could yield nothing but zeros and the pool would never empty; these limits must still end
  // with the full 23 gems.
  for (int max : {3, 2, 1, 0, -5}) {
    blocks_.clear();
    if (root_ != nullptr) world.Destroy(root_);
    Step();
    LevelParameters& level = Level(10, 0);
    level.MaxCountOfDroppedMinerals = max;
    Step();
    // 10 gem blocks + pool of 10 + 3: handed out exactly, one gem at a time at most.
    EXPECT_EQ(level.AllCountOfMinerals, 23) << max;
    EXPECT_EQ(Gems(), 23) << max;
  }
}

// Gem blocks, by the draw rule written out on a generator of the same seed: one gem each whatever
// the block held, then portions of 0 to MaxCountOfDroppedMinerals - 2 to random gem blocks.
TEST_F(LevelSetupTest, GemsAreHandedOutByTheDrawRule) {
  for (const uint64_t seed : {3u, 11u, 29u}) {
    SCOPED_TRACE(seed);
    blocks_.clear();
    if (root_ != nullptr) world.Destroy(root_);
    Step();
    LevelParameters& level = Level(4, 0, 0.5f);  // extra round(2.0) = 2, pool 2 + 4
    // With no monsters asked for and no templates for them, the model below has only the gem draws
    // to follow.
    level.EnemiesTemplates.clear();
    level.MaxCountOfDroppedMinerals = 5;
    // Any starting value other than 1 would do; it shows that setup overwrites the count instead
    // of adding to it.
    for (MineralManager* b : blocks_) b->HowMuchMineralShouldDrop = 7;
    // Seeded after the level is built and right before setup, so that setup's first draw matches
    // the model's first.
    world.random().Seed(seed);
    Step();

    engine::Random model(seed);
    std::vector<int> expected;
    for (size_t i = 0; i < blocks_.size(); ++i) {
      // The result is not needed, but the draw has to be made, or every later number of the model
      // would be one place off.
      model.Range(0, 2);  // the block's gem template
      expected.push_back(1);
    }
    // Each round draws the portion first and the block second, even when the portion is 0. The
    // last portion is cut to what is left: a draw of 3 with 2 in the pool hands out 2.
    for (int pool = 6; pool > 0;) {
      const int r = model.Range(0, 5 - 1);
      const int b = model.Range(0, 4);
      expected[static_cast<size_t>(b)] += std::min(r, pool);
      pool -= std::min(r, pool);
    }
    std::vector<int> counts;
    for (MineralManager* b : blocks_) counts.push_back(b->HowMuchMineralShouldDrop);
    EXPECT_EQ(counts, expected);
    EXPECT_EQ(level.AllCountOfMinerals, 10);
  }
}

TEST_F(LevelSetupTest, MonsterBlocksAreChosenAtRandom) {
  // Holds each distinct pattern of chosen blocks once. Three of eight blocks can be picked in 56
  // ways, so twelve seeds should give mostly different patterns.
  std::set<std::vector<bool>> choices;
  std::vector<int> timesChosen(8, 0);
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    blocks_.clear();
    if (root_ != nullptr) world.Destroy(root_);
    Step();
    Level(8, 3);
    world.random().Seed(seed);
    Step();
    std::vector<bool> chosen;
    for (size_t i = 0; i < blocks_.size(); ++i) {
      chosen.push_back(blocks_[i]->ShouldDropMonsters);
      timesChosen[i] += blocks_[i]->ShouldDropMonsters ? 1 : 0;
    }
    EXPECT_EQ(MonsterBlocks(), 3);
    choices.insert(chosen);
  }
  EXPECT_GT(choices.size(), 6u) << "twelve seeds, hardly any repeat";
  for (int times : timesChosen) EXPECT_GT(times, 0) << "every block can be picked";
}

TEST_F(LevelSetupTest, EmptyTemplateListsAreSafe) {
  {
    LevelParameters& level = Level(5, 3);
    level.EnemiesTemplates.clear();
    Step();
    // The three blocks that would have hidden monsters become gem blocks instead, so all five take
    // part: one each, a pool of 5, and 1.5 rounded to 2.
    EXPECT_EQ(MonsterBlocks(), 0) << "no monster without a monster template";
    EXPECT_EQ(level.AllCountOfMinerals, 5 + 5 + 2);
  }
  blocks_.clear();
  world.Destroy(root_);
  Step();
  {
    LevelParameters& level = Level(5, 2);
    level.DroppedMinerals.clear();
    Step();
    // Without a gem template the total is 0 as well, so the level never counts gems that cannot be
    // made.
    EXPECT_EQ(level.AllCountOfMinerals, 0);
    EXPECT_EQ(Gems(), 0);
    for (MineralManager* b : blocks_) EXPECT_TRUE(b->GemsToDrop.empty());
  }
  blocks_.clear();
  world.Destroy(root_);
  Step();
  {
    // Every block a monster block, yet an extra pool: nothing to hand it to.
    LevelParameters& level = Level(5, 5, 0.5f);
    Step();
    EXPECT_EQ(level.AllCountOfMinerals, 0);
  }
}

// The level is not handed the camera; setup has to find the component in the world and copy both
// ranges to it.
TEST_F(LevelSetupTest, CameraBoundsGoToTheSceneCamera) {
  engine::GameObject& camera = world.CreateObject("Camera");
  auto& bounds = camera.AddComponent<CameraXZMaxPosition>();
  LevelParameters& level = Level(2, 0);
  level.Camera_X_MinMax = {-3, 4};
  level.Camera_Z_MinMax = {-7, 2};
  Step();
  EXPECT_EQ(bounds.X_MinMax, engine::Vec2(-3, 4));
  EXPECT_EQ(bounds.Z_MinMax, engine::Vec2(-7, 2));
}

// Counts the navigation-mesh builds that reach the navigation system.
struct CountingGeometry : engine::NavGeometrySource {
  int builds = 0;
  // Adds no geometry, so a build costs next to nothing and only the number of calls matters.
  void CollectNavGeometry(uint32_t, engine::NavGeometry&) override { ++builds; }
};

TEST_F(LevelSetupTest, RebuildAndHatchTiming) {
  CountingGeometry geometry;
  world.Get<engine::NavSystem>().SetGeometrySource(&geometry);
  engine::GameObject& surfaceObject = world.CreateObject("Surface");
  surfaceObject.AddComponent<engine::NavMeshSurface>();
  LevelParameters& level = Level(1, 0);
  Step();
  // The surface was never assigned to the level, so setup must have found it; the rebuilds below
  // depend on it.
  ASSERT_NE(level.navMeshSurface.get(), nullptr);

  level.StartRoutineRebuildNavMesh(0.0f);
  EXPECT_EQ(geometry.builds, 0);
  Step();
  EXPECT_EQ(geometry.builds, 1) << "delay 0: the next frame";

  level.StartRoutineRebuildNavMesh(0.6f);
  // At 60 frames a second, 35 frames fall just short of the 0.6 s delay and two more, 0.617 s in
  // all, pass it.
  Step(35);  // 0.583 s
  EXPECT_EQ(geometry.builds, 1);
  Step(2);
  EXPECT_EQ(geometry.builds, 2);

  for (int i = 0; i < 3; ++i) level.StartRoutineRebuildNavMesh(0.0f);
  Step();
  EXPECT_EQ(geometry.builds, 5) << "requests are not merged";

  level.StartRoutineSpawnMonster(level.EnemiesTemplates[1], {4, 2.5f, -3});
  Step(6);  // one frame, then 0.083 s
  EXPECT_EQ(world.FindByName("MonsterB"), nullptr);
  // Eight frames in all, or one frame and then 0.117 s, so the spawn delay lies between 0.083 and
  // 0.117 s.
  Step(2);
  engine::GameObject* monster = world.FindByName("MonsterB");
  ASSERT_NE(monster, nullptr);
  // The height of 2.5 passed in is dropped: the monster stands at y = 0, and at the root, so it
  // does not go when the level object does.
  EXPECT_EQ(monster->transform().position(), Vec3(4, 0, -3));
  EXPECT_EQ(monster->transform().parent(), nullptr);

  // Pending work ends with the level object.
  level.StartRoutineRebuildNavMesh(0.1f);
  world.Destroy(root_);
  // Twenty frames are 0.33 s, well past the 0.1 s delay, so an unchanged count means the request
  // was dropped and not just late.
  Step(20);
  EXPECT_EQ(geometry.builds, 5);
  // The world outlives this test's local geometry object, so the pointer is taken back before that
  // object goes out of scope.
  world.Get<engine::NavSystem>().SetGeometrySource(nullptr);
}

TEST_F(LevelSetupTest, EditingCountsBlocksAndRenumbersRows) {
  LevelParameters& level = Level(3, 0);
  level.ColorDurabilityList = Rows(4);
  const int numbers[] = {7, 7, 2, 0};
  for (int i = 0; i < 4; ++i)
    level.ColorDurabilityList[static_cast<size_t>(i)].durability = numbers[i];
  // Called directly, without a step. Rows are numbered from 1 by their position alone, so
  // repeated, unordered or zero values such as 7, 7, 2, 0 become 1, 2, 3, 4.
  level.OnValidate();
  EXPECT_EQ(level.WholeCountOfMineralsObjects, 3);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(level.ColorDurabilityList[static_cast<size_t>(i)].durability, i + 1);
}

}  // namespace
}  // namespace delve::game::testing
