/*
 * Checks MineralManager blocks from their colour steps to their removal. The colour tests call the
 * static helpers on hand-made row lists; the others build a level, add blocks and step the world
 * so Start runs before they strike. Damage comes in through OnHitAction, DestroyWithDelay or a
 * collision, and the outcome is read back from the shown material, the hit count, the number of
 * running tweens, the level's rebuild counter and lookups by object name. Frame order matters
 * throughout, because a broken block stays in the world until the frame ends.
 */
#include <gtest/gtest.h>

#include "engine/particles/ParticleSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/tween/TweenSystem.h"
#include "game/mine/MathScript.h"
#include "tests/game/levels/LevelFixture.h"

namespace delve::game::testing {
namespace {

using engine::Vec3;

// Colours encode their row in the red channel as a tenth of the row number. Adding 0.5 before the
// cast rounds to the nearest row, so a red of 0.3 that comes out as 2.9999 after scaling still
// reads as 3. It takes a plain colour, which lets particle start colours be checked as well as
// materials.
int RowOf_(engine::Color c) { return static_cast<int>(c.r * 10.0f + 0.5f); }

// Reads the material the renderer has now, so it reports what a player would see and not what the
// block's counters imply. The block must have a MeshRenderer.
int Shown(const MineralManager& block) {
  return RowOf(block.GetComponent<engine::MeshRenderer>()->currentMaterial());
}

// The expected rows fit a step of remaining / maxDurability * 5, rounded and then clamped to the
// list. The scale stays at five even for shorter lists: with three rows, 4 of 5 gives step 4 and
// clamps to row 3, whereas scaling to the list would give 2.4 and row 2.
TEST(MineralColour, RowForRemainingDurability) {
  struct Case {
    int maxDurability, rows, remaining, row;
  };
  const Case cases[] = {
      // The default: five rows, remaining r shows row r.
      {5, 5, 5, 5},
      {5, 5, 4, 4},
      {5, 5, 3, 3},
      {5, 5, 2, 2},
      {5, 5, 1, 1},
      // Ten: halves round to even (4.5 -> 4, 3.5 -> 4, 2.5 -> 2, 1.5 -> 2, 0.5 -> 0 -> 1).
      {10, 5, 10, 5},
      {10, 5, 9, 4},
      {10, 5, 8, 4},
      {10, 5, 7, 4},
      {10, 5, 6, 3},
      {10, 5, 5, 2},
      {10, 5, 4, 2},
      {10, 5, 3, 2},
      {10, 5, 2, 1},
      {10, 5, 1, 1},
      // Eight: 4.375, 3.75, 3.125, 0.625.
      {8, 5, 7, 4},
      {8, 5, 6, 4},
      {8, 5, 5, 3},
      {8, 5, 1, 1},
      // Three rows: steps 4 and 5 show the last row.
      {5, 3, 5, 3},
      {5, 3, 4, 3},
      {5, 3, 3, 3},
      {5, 3, 1, 1},
      // Nothing left (a final hit) and overshoot show row 1.
      {5, 5, 0, 1},
      {5, 5, -3, 1},
      // A level saved with maxDurability below 1 divides by 1, never by zero.
      {0, 5, 1, 5},
      {-4, 5, 1, 5},
      {0, 5, 0, 1},
  };
  for (const Case& c : cases) {
    // Kept in a named variable because the chosen row is a pointer into this list and would dangle
    // if the list were a temporary.
    const auto rows = Rows(c.rows);
    const MaterialDurability* row = MineralManager::ChooseRow(rows, c.remaining, c.maxDurability);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->durability, c.row)
        << "max " << c.maxDurability << " rows " << c.rows << " remaining " << c.remaining;
  }
}

// An empty list yields null, so callers must check the result. When a step has no row of its own,
// the nearest lower row stands in.
TEST(MineralColour, EmptyOrGappedRowListsStillChooseSafely) {
  EXPECT_EQ(MineralManager::ChooseRow({}, 3, 5), nullptr);
  // Rows numbered 1, 2, 4, 5 (a gap at 3): step 3 falls back to row 2.
  std::vector<MaterialDurability> gapped = Rows(5);
  // Rows are numbered from 1, so index 2 holds row 3.
  gapped.erase(gapped.begin() + 2);
  EXPECT_EQ(MineralManager::ChooseRow(gapped, 3, 5)->durability, 2);
  EXPECT_EQ(MineralManager::ChooseRow(gapped, 4, 5)->durability, 4);
  // Rows all numbered 7: the clamp lands on 7 for any step.
  std::vector<MaterialDurability> sevens = Rows(2);
  for (auto& r : sevens) r.durability = 7;
  // Both rows carry the number 7, so comparing numbers could not tell them apart. The address
  // shows that the first match is returned.
  EXPECT_EQ(MineralManager::ChooseRow(sevens, 1, 5), &sevens[0]);
}

// The arguments run value, input low, input high, output low, output high. The last case has
// non-zero lower bounds, which exposes a forgotten offset: 2 lies halfway from 1 to 3, so the
// result is halfway from 10 to 20.
TEST(MineralColour, RemapOrders) {
  EXPECT_FLOAT_EQ(MineralManager::Remap(60.0f, 0, 100, 0, 5), 3.0f);
  EXPECT_FLOAT_EQ(MathScript::Remap(60.0f, 0, 100, 0, 5), 3.0f);
  EXPECT_FLOAT_EQ(MineralManager::Remap(2.0f, 1, 3, 10, 20), 15.0f);
}

class MineralBlockTest : public LevelTest {};

// Two equal blocks are broken in different ways: one by damage that lands exactly on its
// durability (1 + 2 of 3), the other by damage that goes past it (2 + 5 of 3). Only the second
// takes the recolour and shake path on its last hit.
TEST_F(MineralBlockTest, ExactFinalHitBreaksWithoutRecolourOvershootRecoloursAndShakes) {
  MakeLevel();
  MineralManager& exact = AddBlock(3, {-2, 0.5f, 0});
  MineralManager& over = AddBlock(3, {2, 0.5f, 0});
  Step();
  EXPECT_EQ(Shown(exact), 3);
  exact.OnHitAction({}, 1);
  EXPECT_EQ(Shown(exact), 2);
  // The exact block's first shake is still running and is part of this number. No frame may pass
  // before the comparisons below, or a tween could finish and change the count for another reason.
  const size_t shakesBefore = world.Get<engine::TweenSystem>().ActiveCount();
  exact.OnHitAction({}, 2);
  EXPECT_TRUE(exact.broken());
  EXPECT_EQ(Shown(exact), 2) << "the exact final hit does not recolour";
  EXPECT_EQ(world.Get<engine::TweenSystem>().ActiveCount(), shakesBefore) << "nor shake";

  over.OnHitAction({}, 2);
  EXPECT_EQ(Shown(over), 1);
  over.OnHitAction({}, 5);  // 7 of 3
  EXPECT_TRUE(over.broken());
  EXPECT_EQ(Shown(over), 1) << "an overshoot recolours to row 1";
  // The overshoot's shake takes over from the running one instead of stacking on it.
  EXPECT_EQ(world.Get<engine::TweenSystem>().ActiveCount(), shakesBefore + 1);
  // A second contact in the same frame changes nothing.
  over.OnHitAction({}, 1);
  // 2 + 5 = 7; the later hit of 1 is dropped because the block is already broken.
  EXPECT_EQ(over.HitCount, 7);
  Step(20);  // the overshoot's shake outlives its block quietly
  EXPECT_EQ(world.FindByName("Block"), nullptr);
}

// A hit of 0 leaves the count and the colour alone but still starts the shake. The scale is
// sampled after 3 frames, while it is swollen, and again after 30 more, when it has to be back at
// rest.
TEST_F(MineralBlockTest, ZeroHitKeepsColourButShakesAndScaleReturns) {
  MakeLevel();
  MineralManager& block = AddBlock(4);
  Step();
  block.OnHitAction({}, 0);
  EXPECT_FALSE(block.broken());
  EXPECT_EQ(Shown(block), 4);
  Step(3);
  EXPECT_GT(block.transform().localScale().x, 1.0f);
  Step(30);
  EXPECT_NEAR(block.transform().localScale().x, 1.0f, 1e-4f);
}

// A hit that arrives mid-shake finds the block already swollen. If the new shake took that size as
// its resting scale, the block would end up larger after a series of hits.
TEST_F(MineralBlockTest, OverlappingShakesComeBackToTheBlocksOwnScale) {
  MakeLevel();
  const struct { int hits, framesApart; } cases[] = {{2, 3}, {4, 6}, {3, 1}};
  for (const auto& c : cases) {
    // A durability of 50 keeps the block whole through the longest case of four hits.
    MineralManager& block = AddBlock(50);
    // A resting scale other than 1 separates returning to the block's own size from resetting to
    // 1. It is set before the first frame, so Start already sees it.
    block.transform().SetLocalScale(Vec3(1.5f));
    Step();
    float largest = 0.0f;
    for (int i = 0; i < c.hits; ++i) {
      block.OnHitAction({}, 1);
      for (int f = 0; f < c.framesApart; ++f) {
        Step();
        // The peak is sampled after each frame because stacked shakes might still settle correctly
        // and show only in the swell between hits.
        largest = std::max(largest, block.transform().localScale().x);
      }
    }
    Step(30);
    EXPECT_NEAR(block.transform().localScale().x, 1.5f, 1e-4f)
        << c.hits << " hits " << c.framesApart << " frames apart";
    // One shake may add at most Animation_RelativeScale to the resting size; two added together
    // would break this bound.
    EXPECT_LE(largest, 1.5f + block.Animation_RelativeScale + 1e-4f);
    // Removed at once so that the next case starts without this block in the same place.
    world.DestroyImmediate(block.gameObject());
  }
}

TEST_F(MineralBlockTest, GemsArePreparedInactiveAroundTheCircleAndLaunchedOnBreak) {
  LevelParameters& level = MakeLevel();
  level.DroppedMinerals = {GemTemplate()};
  MineralManager& block = AddBlock(1, {3, 0.5f, -1});
  MineralManager& empty = AddBlock(1, {-3, 0.5f, -1});
  // Renamed so that the lookup of "Block" at the end can find only the gem block.
  empty.gameObject().SetName("MonsterBlock");
  empty.ShouldDropMonsters = true;
  // Gems spill from one point; as in the game they do not collide with each other.
  world.Get<engine::PhysicsSystem>().SetLayerCollision(
      12, 12, false);  // the set-up gives monster blocks no gems
  Step();
  // One gem from the set-up plus the pool (1 extra for two blocks at 0.3 -> 1, +1 gem block).
  ASSERT_EQ(block.HowMuchMineralShouldDrop, 3);
  // Prepare four afresh to check the directions.
  block.GemsToDrop.clear();
  // Four gems put the directions a quarter turn apart, which gives whole-number vectors to compare
  // with.
  block.HowMuchMineralShouldDrop = 4;
  block.PrepareGemsForSpawn();
  ASSERT_EQ(block.GemsToDrop.size(), 4u);
  // Gem i points at i * 360 / 4 degrees, starting at +z and turning towards +x, so i = 1 gives (1,
  // 0, 0).
  const Vec3 expected[] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(glm::distance(block.GemsToDrop[i].OnCirclePos, expected[i]), 0.0f, 1e-5f) << i;
    engine::GameObject* gem = block.GemsToDrop[i].gem.get();
    ASSERT_NE(gem, nullptr);
    EXPECT_FALSE(gem->activeSelf());
    // Without a parent the gem is not removed together with the block.
    EXPECT_EQ(gem->transform().parent(), nullptr);
    // The gems wait at one shared point 0.2 above the block's centre (0.5 + 0.2 = 0.7). Just their
    // stored directions differ until launch.
    EXPECT_NEAR(glm::distance(gem->transform().position(), Vec3(3, 0.7f, -1)), 0.0f, 1e-5f);
  }
  EXPECT_TRUE(empty.GemsToDrop.empty());

  block.OnHitAction({}, 1);
  // Activation happens inside the hit itself, before a frame has passed.
  for (const auto& g : block.GemsToDrop) EXPECT_TRUE(g.gem->activeSelf());
  // The block removes itself at the end of the frame: keep what is needed of it.
  std::vector<engine::Ref<engine::Rigidbody>> bodies;
  // The handles are copied out because GemsToDrop belongs to the block and goes away with it in
  // the next step.
  for (const auto& g : block.GemsToDrop) bodies.push_back(g.rb);
  Step();
  // Real physics: every gem has been pushed outward along its direction and upward.
  for (size_t i = 0; i < 4; ++i) {
    ASSERT_TRUE(bodies[i]);
    const Vec3 v = bodies[i]->velocity();
    // The vertical part is zeroed, so the dot product with a unit direction is the outward speed
    // alone.
    EXPECT_GT(glm::dot(Vec3(v.x, 0, v.z), expected[i]), 2.5f) << i;
  }
  EXPECT_EQ(world.FindByName("Block"), nullptr) << "the block is gone, its gems remain";
}

// The effect has one child for each case of the tint rule: a tagged mesh, a tagged particle
// system, an untagged mesh, and a tagged mesh one level too deep. The first two take the colour,
// the other two keep their shared material.
TEST_F(MineralBlockTest, BreakEffectTintsOnlyDirectRockChildren) {
  LevelParameters& level = MakeLevel();
  const auto effect = MakeTemplate(
      "effect", {{"name", "Burst"},
                 {"children",
                  nlohmann::json::array({{{"name", "Rock"},
                                          {"tag", "part_rock_inside"},
                                          {"components", {{{"type", "MeshRenderer"}}}}},
                                         {{"name", "Chips"},
                                          {"tag", "part_rock_inside"},
                                          {"components", {{{"type", "ParticleSystem"}}}}},
                                         {{"name", "Dust"},
                                          {"components", {{{"type", "MeshRenderer"}}}},
                                          {"children",
                                           {{{"name", "Deep"},
                                             {"tag", "part_rock_inside"},
                                             {"components", {{{"type", "MeshRenderer"}}}}}}}}})}});
  MineralManager& hit = AddBlock(2, {-2, 0.5f, 0});
  MineralManager& blasted = AddBlock(4, {2, 0.5f, 0});
  hit.ParticlesOnDestroy = effect;
  blasted.ParticlesOnDestroy = effect;
  Step();
  EXPECT_EQ(level.ColorDurabilityList.size(), 5u);
  auto rockColour = [&](engine::GameObject& burst, const char* path) {
    return RowOf(burst.FindChild(path)->GetComponent<engine::MeshRenderer>()->currentMaterial());
  };
  hit.OnHitAction({}, 2);
  engine::GameObject* first = world.FindByName("Burst");
  ASSERT_NE(first, nullptr);
  // The burst appears 1.5 above the block's centre: 0.5 + 1.5 = 2.0.
  EXPECT_NEAR(glm::distance(first->transform().position(), Vec3(-2, 2.0f, 0)), 0.0f, 1e-5f);
  // The hit of 2 uses up all the durability, so 0 remains and step 0 is raised to row 1.
  EXPECT_EQ(rockColour(*first, "Rock"), 1) << "a pickaxe break tints with row 1";
  EXPECT_EQ(RowOf_(first->FindChild("Chips")->GetComponent<engine::ParticleSystem>()->startColor),
            1);
  // HasOwnMaterial staying false shows that the renderer was not touched at all, which is stronger
  // than comparing colours.
  EXPECT_FALSE(first->FindChild("Dust")->GetComponent<engine::MeshRenderer>()->HasOwnMaterial());
  EXPECT_FALSE(
      first->FindChild("Dust/Deep")->GetComponent<engine::MeshRenderer>()->HasOwnMaterial());
  // The first burst is still in the world, so it is renamed to let the next lookup find the second
  // one.
  first->SetName("First");
  blasted.DestroyWithDelay(0.0f);
  engine::GameObject& second = *world.FindByName("Burst");
  // The blast does not go through the hit count, so all 4 of the block's durability remain and
  // give row 4.
  EXPECT_EQ(rockColour(second, "Rock"), 4) << "a blast tints with the full durability";
  EXPECT_EQ(RowOf_(second.FindChild("Chips")->GetComponent<engine::ParticleSystem>()->startColor),
            4);
}

// Counts rebuild requests after four breaks in one level. The counter carries on from one to the
// next, so each expected number includes the earlier requests and the order of the sections
// matters.
TEST_F(MineralBlockTest, NavMeshRebuildRequestsByBreakKind) {
  LevelParameters& level = MakeLevel();
  level.EnemiesTemplates = {MakeTemplate("monster", {{"name", "Monster"}})};
  MineralManager& plain = AddBlock(1, {-2, 0.5f, 0});
  MineralManager& monster = AddBlock(1, {0, 0.5f, 0});
  MineralManager& blastNow = AddBlock(1, {2, 0.5f, 0});
  MineralManager& blastLater = AddBlock(1, {4, 0.5f, 0});
  Step();
  // The set-up chose no monster (count 0): mark one by hand, as on the component.
  monster.ShouldDropMonsters = true;
  monster.DroppedEnemyTemplate = level.EnemiesTemplates[0];

  plain.OnHitAction({}, 1);
  // Several frames are given so that a late request would be noticed too.
  Step(3);
  EXPECT_EQ(level.navMeshRebuilds(), 0) << "a block without a monster requests no rebuild";

  monster.OnHitAction({}, 1);
  Step();
  EXPECT_EQ(level.navMeshRebuilds(), 1) << "a monster block: the next frame";
  // The monster is not looked for in the break's first frame; it has up to nine frames to appear.
  Step(8);
  EXPECT_NE(world.FindByName("Monster"), nullptr);

  blastNow.DestroyWithDelay(0.0f);
  Step();
  EXPECT_EQ(world.FindByName("Block") != nullptr, true);  // blastLater still stands
  EXPECT_EQ(level.navMeshRebuilds(), 2) << "a blast always rebuilds";

  // The block goes in the first frame but its request is due 0.3 s later, so the wait has to
  // survive the block's removal.
  blastLater.DestroyWithDelay(0.3f);
  Step();
  EXPECT_EQ(world.FindByName("Block"), nullptr) << "gone at the end of the frame";
  EXPECT_EQ(level.navMeshRebuilds(), 2);
  Step(16);  // 0.283 s after the request
  EXPECT_EQ(level.navMeshRebuilds(), 2);
  // At 60 frames a second 0.3 s is frame 18, where rounding could fall either way. The checks
  // therefore sit on both sides, after 17 frames (0.283 s) and after 19 (0.317 s).
  Step(2);
  EXPECT_EQ(level.navMeshRebuilds(), 3);
}

// A block made in a physics step can be hit, or reached by a blast, in the next one before its
// first frame: it still takes its colour from its level and has its hole rebuilt.
TEST_F(MineralBlockTest, ABlockHitOrBlownUpBeforeItsStartUsesItsLevel) {
  LevelParameters& level = MakeLevel();
  MineralManager& hit = AddBlock(3, {-2, 0.5f, 0});
  MineralManager& blown = AddBlock(1, {2, 0.5f, 0});
  // Guards the set-up: if adding a block already ran its Start, the rest would prove nothing.
  ASSERT_FALSE(hit.HasStarted());
  hit.OnHitAction({}, 1);
  // 3 - 1 = 2 remaining, which is row 2 at the level's maximum of 5.
  EXPECT_EQ(Shown(hit), 2);
  blown.DestroyWithDelay(0.0f);
  // This is the first frame for the surviving block, so its Start runs after the hit and must not
  // paint it back to row 3.
  Step();
  EXPECT_EQ(Shown(hit), 2) << "its Start keeps the colour of the hit";
  EXPECT_EQ(level.navMeshRebuilds(), 1);
  Step(40);
  EXPECT_NEAR(hit.transform().localScale().x, 1.0f, 1e-4f) << "the shake came back";
}

// No frame runs here, so neither the clamp nor the level reference depends on Start. A durability
// of 0 rises to the level's minimum of 1, and 9 drops to its maximum of 5.
TEST_F(MineralBlockTest, EditingClampsDurabilityToTheLevel) {
  LevelParameters& level = MakeLevel();
  level.minDurability = 1;
  level.maxDurability = 5;
  MineralManager& block = AddBlock(0);
  block.OnValidate();
  EXPECT_EQ(block.HitCountBeforeDestroy, 1);
  block.HitCountBeforeDestroy = 9;
  block.OnValidate();
  EXPECT_EQ(block.HitCountBeforeDestroy, 5);
  EXPECT_EQ(block.levelParameters.get(), &level);
}

TEST_F(MineralBlockTest, MisconfiguredBlocksDoNotCrash) {
  // With an empty row list ChooseRow returns null, so the hits below go through the case where
  // there is no colour to apply.
  LevelParameters& level = MakeLevel(0);  // no colour rows
  level.maxDurability = 0;
  MineralManager& block = AddBlock(2);
  block.HowMuchMineralShouldDrop = 3;  // but no gem template
  block.ShouldDropMonsters = true;     // and no monster template
  // A block that is not a grandchild of a level.
  engine::GameObject& loose = world.CreateObject("Loose");
  loose.AddComponent<engine::MeshRenderer>();
  MineralManager& orphan = loose.AddComponent<MineralManager>();
  Step();
  EXPECT_TRUE(block.GemsToDrop.empty());
  // Two hits of 1 on a durability of 2 cover both a surviving hit and a breaking one without rows,
  // gems or a monster template.
  block.OnHitAction({}, 1);
  block.OnHitAction({}, 1);
  orphan.OnHitAction({}, 5);
  Step(10);
  EXPECT_EQ(world.FindByName("Block"), nullptr);
  EXPECT_EQ(world.FindByName("Loose"), nullptr);
}

// A contact handed to the block by hand, then the same through the real physics.
TEST_F(MineralBlockTest, OnlyPickaxeContactsCount) {
  MakeLevel();
  MineralManager& block = AddBlock(5);
  // The mask holds one bit per layer, so bit 9 admits layer 9, where the pickaxe is put below.
  block.PickAxeLayerMask = 1 << 9;
  Step();
  engine::GameObject& pickaxe = world.CreateObject("Pickaxe");
  pickaxe.SetLayer(9);
  pickaxe.AddComponent<PickAxeReflection>().DamageOnHit = 2;
  engine::GameObject& stranger = world.CreateObject("Stranger");
  stranger.SetLayer(8);
  // Has the pickaxe component but the wrong layer; the plain object has the layer but no
  // component. A contact needs both to count.
  stranger.AddComponent<PickAxeReflection>();
  engine::GameObject& plainOnPickaxeLayer = world.CreateObject("Plain");
  plainOnPickaxeLayer.SetLayer(9);

  // One collision is reused with a different gameObject each time, so the other object is the sole
  // difference between the calls.
  engine::Collision c;
  c.contacts.push_back({{0, 0.5f, -0.5f}, {0, 0, -1}, -0.01f});
  c.gameObject = &stranger;
  block.OnCollisionEnter(c);
  c.gameObject = &plainOnPickaxeLayer;
  block.OnCollisionEnter(c);
  EXPECT_EQ(block.HitCount, 0);
  c.gameObject = &pickaxe;
  block.OnCollisionEnter(c);
  // The damage is taken from the pickaxe's DamageOnHit of 2, not counted as one per contact.
  EXPECT_EQ(block.HitCount, 2);
}

TEST_F(MineralBlockTest, RealPhysicsPickaxeContactDamagesTheBlock) {
  MakeLevel();
  MineralManager& block = AddBlock(3, {0, 0.5f, 0});
  block.PickAxeLayerMask = 1 << 9;
  block.gameObject().AddComponent<engine::BoxCollider>();
  engine::GameObject& pickaxe = world.CreateObject("Pickaxe");
  pickaxe.SetLayer(9);
  pickaxe.transform().SetPosition({0, 0.5f, -3});
  pickaxe.AddComponent<engine::BoxCollider>().size = {0.3f, 0.3f, 0.3f};
  // Kinematic, so the loop below decides its path and neither gravity nor the block pushes it
  // away.
  pickaxe.AddComponent<engine::Rigidbody>().isKinematic = true;
  pickaxe.AddComponent<PickAxeReflection>().DamageOnHit = 1;
  Step();
  // Moves 0.1 a frame from z = -3 and stops at the first registered hit. Sixty frames would carry
  // it to z = 3, well past the block, so a contact that is not reported ends the loop and fails
  // the check instead of hanging.
  for (int i = 0; i < 60 && block.HitCount == 0; ++i) {
    pickaxe.transform().SetPosition(pickaxe.transform().position() + Vec3(0, 0, 0.1f));
    Step();
  }
  EXPECT_EQ(block.HitCount, 1);
  EXPECT_EQ(Shown(block), 2);
}

}  // namespace
}  // namespace delve::game::testing
