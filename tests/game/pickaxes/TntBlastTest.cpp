/*
 * Checks how an explosive pickaxe goes from held to thrown to detonated, and what its blast does
 * to the blocks around it. The fixture builds a small headless world and links the thrower and the
 * blast component on one object, while static GameAction events carry the throw in and the
 * destruction notice out. Tests place blocks or walls, step one frame, call Throw(), then either
 * step until contact or call the hit handlers directly. Results are read from weak handles that
 * turn false once an object is gone, from root objects matched by name or layer, and from the
 * level's count of navigation rebuilds.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <memory>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Template.h"
#include "engine/core/Event.h"
#include "engine/core/World.h"
#include "engine/particles/ParticleRegistration.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsRegistration.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderRegistration.h"
#include "engine/storage/MemoryPreferenceStore.h"
#include "engine/storage/Preferences.h"
#include "game/core/GameAction.h"
#include "game/mine/LevelParameters.h"
#include "game/mine/MeshDestroy.h"
#include "game/mine/MineralManager.h"
#include "game/pickaxes/ExtraPickaxeThrower.h"
#include "game/pickaxes/TNTPickaxeManagerOnHit.h"

namespace delve::game {
namespace {

using engine::Vec3;
using ThrowerState = ExtraPickaxeThrower::EPickaxeState;

constexpr float kBlastDt = 1.0f / 60;
constexpr int kBlastWall = 10;
constexpr int kBlastMineral = 11;
// Outside both of the blast's layer masks, so a flying piece counts neither as a surface that sets
// it off nor as a block to break. Debris() recognises pieces by this layer alone.
constexpr int kDebris = 18;

std::shared_ptr<const engine::Template> MakeTemplate(nlohmann::json json) {
  // A function-local static, so the global registry is filled once per process however many
  // templates the tests build.
  static bool registered = [] {
    engine::RegisterPhysicsComponents(engine::ComponentRegistry::Global());
    engine::RegisterParticleComponents(engine::ComponentRegistry::Global());
    return true;
  }();
  (void)registered;
  return std::make_shared<const engine::Template>("test", std::move(json), nullptr);
}

// A level (LevelParameters / Minerals / blocks) on the floor, blocks of one unit standing in a
// row along +Z in front of an explosive pickaxe held at the origin, thrown along +Z.
struct TntBlastTest : testing::Test {
  // The references below bind in declaration order: world has to come first, and root before
  // minerals and level, which are created on it.
  engine::World world{engine::WorldOptions{.seed = 5, .headless = true}};
  std::shared_ptr<DataContainerAsset> tuning = std::make_shared<DataContainerAsset>();
  engine::GameObject& root = world.CreateObject("Level");
  engine::GameObject& minerals = world.CreateObject("Minerals", &root);
  LevelParameters& level = root.AddComponent<LevelParameters>();
  engine::GameObject& pickaxe = world.CreateObject("TntPickaxe");
  ExtraPickaxeThrower* thrower = nullptr;
  TNTPickaxeManagerOnHit* blast = nullptr;
  int destroyedEvents = 0;

  void SetUp() override {
    // The event hub is static and outlives each fixture's world, so it is emptied here and again
    // in TearDown to keep one test's handlers out of the next.
    GameAction::ClearAll();
    level.ColorDurabilityList = {
        {std::make_shared<engine::Material>("lit", engine::Color{0.8f, 0.7f, 0.5f, 1}), 1},
        {std::make_shared<engine::Material>("lit", engine::Color{0.3f, 0.3f, 0.6f, 1}), 2}};
    level.maxDurability = 2;
    level.CountOfMonstersOnLevel = 0;
    level.DroppedMinerals = {
        MakeTemplate({{"name", "Gem"},
                      {"components",
                       {{{"type", "SphereCollider"}, {"radius", 0.1}}, {{"type", "Rigidbody"}}}}})};

    pickaxe.SetLayer(9);
    pickaxe.transform().SetPosition({0, 0.5f, 0});
    auto& collider = pickaxe.AddComponent<engine::SphereCollider>();
    collider.radius = 0.3f;
    auto& body = pickaxe.AddComponent<engine::Rigidbody>();
    body.isKinematic = true;
    body.useGravity = false;
    thrower = &pickaxe.AddComponent<ExtraPickaxeThrower>();
    thrower->dataContainerAsset = tuning;
    thrower->pickaxeType = ExtraPickaxeThrower::EPickaxeType::TNT;
    thrower->PickaxeCollider = &collider;
    blast = &pickaxe.AddComponent<TNTPickaxeManagerOnHit>();
    blast->dataContainerAsset = tuning;
    // Bits 10 and 11: walls and blocks both set the blast off, but the mask on the next line lets
    // it break blocks alone. A Default-layer object is in neither.
    blast->LayersThatReflects = (1 << kBlastWall) | (1 << kBlastMineral);
    blast->OnlyMineralsLayerMask = 1 << kBlastMineral;
    blast->extraPickaxeThrower = thrower;
    // With playOnAwake off, an effect found playing must have been started by the blast itself.
    blast->ParticlesOnHitToSpawn = MakeTemplate(
        {{"name", "Explosion"},
         {"components",
          {{{"type", "ParticleSystem"}, {"playOnAwake", false}, {"looping", false}}}}});
    // Another thrower would add 100, so a total of exactly 1 proves both that the event came once
    // and that it named this pickaxe.
    subscriptions.Add(GameAction::ExtraPickaxeDestroyed.Subscribe(
        [this](ExtraPickaxeThrower* t) { destroyedEvents += t == thrower ? 1 : 100; }));
  }
  void TearDown() override { GameAction::ClearAll(); }

  // The returned reference dies with the block, so tests that expect a break wrap it in an
  // engine::Ref. Call Frames(1) after adding blocks and before reading HowMuchMineralShouldDrop.
  MineralManager& AddBlock(Vec3 position, int durability = 2, int hitsTaken = 0) {
    engine::GameObject& o = world.CreateObject("Block", &minerals);
    o.SetLayer(kBlastMineral);
    o.transform().SetPosition(position);
    o.AddComponent<engine::MeshRenderer>();
    o.AddComponent<engine::BoxCollider>();
    MineralManager& block = o.AddComponent<MineralManager>();
    block.HitCountBeforeDestroy = durability;
    block.HitCount = hitsTaken;
    block.dataContainerAsset = tuning;
    auto& shatter = o.AddComponent<MeshDestroy>();
    shatter.DebrisLayer = kDebris;
    return block;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Step(kBlastDt);
  }
  // The stick's release gives the direction, +Z, and the animation event then lets go of the
  // pickaxe. Both handlers run inside Raise, so the blast is armed on return, before any frame is
  // stepped.
  void Throw() {
    GameAction::JoystickReleased.Raise({0, 1});
    GameAction::PlayerAnimationThrowPickaxe.Raise();
  }
  // Looks at root objects only, so it relies on pieces having no parent. Pieces already queued for
  // destruction are left out.
  std::vector<engine::GameObject*> Debris() {
    std::vector<engine::GameObject*> found;
    for (engine::GameObject* o : world.Roots())
      if (o->layer() == kDebris && !o->IsDestroyRequested()) found.push_back(o);
    return found;
  }
  // Declared last so that it is destroyed first, while the counter and thrower its callback
  // reaches through this still exist.
  engine::SubscriptionSet subscriptions;
};

TEST_F(TntBlastTest, InertInTheHandArmedByTheThrowAndSetOffOnlyByAReflectingLayer) {
  engine::GameObject& post = world.CreateObject("Post");  // a Default-layer obstacle on the way
  post.transform().SetPosition({0, 0.5f, 2});
  post.AddComponent<engine::BoxCollider>().size = {1, 1, 0.2f};
  engine::GameObject& wall = world.CreateObject("Wall");
  wall.SetLayer(kBlastWall);
  wall.transform().SetPosition({0, 0.5f, 5});
  wall.AddComponent<engine::BoxCollider>().size = {4, 1, 0.5f};
  Frames(1);
  EXPECT_FALSE(blast->IsArmed());
  EXPECT_FALSE(thrower->PickaxeCollider->enabled());
  Throw();
  EXPECT_TRUE(blast->IsArmed());
  engine::Ref<engine::GameObject> handle(&pickaxe);
  Vec3 lastSeen{};
  for (int i = 0; i < 120 && handle; ++i) {
    // Read before the step, because the step may destroy the pickaxe and leave the reference
    // dangling. The loop ends once the handle goes false, or after two seconds.
    lastSeen = pickaxe.transform().position();
    world.Step(kBlastDt);
  }
  EXPECT_FALSE(handle) << "removed by its blast";
  EXPECT_GT(lastSeen.z, 4.0f) << "flew on through the post";
  EXPECT_EQ(destroyedEvents, 1);
  engine::GameObject* effect = world.FindByName("Explosion");
  ASSERT_NE(effect, nullptr) << "a blast with no block still explodes";
  // The wall is centred at z 5 and is 0.5 deep, so its near face is at 5 - 0.25 = 4.75.
  EXPECT_NEAR(effect->transform().position().z, 4.75f, 0.05f) << "at the wall's face";
  EXPECT_TRUE(effect->GetComponent<engine::ParticleSystem>()->isPlaying());
  EXPECT_EQ(level.navMeshRebuilds(), 0);
}

// A corner brings two contacts in one step: one blast, one explosion, one pickaxe gone.
TEST_F(TntBlastTest, TwoContactsInOneStepMakeOneBlast) {
  engine::GameObject& wall = world.CreateObject("Wall");
  wall.SetLayer(kBlastWall);
  wall.transform().SetPosition({0, 0.5f, 5});
  wall.AddComponent<engine::BoxCollider>();
  Frames(1);
  Throw();
  ASSERT_TRUE(blast->IsArmed());
  engine::Collision contact;
  contact.gameObject = &wall;
  // Both contacts are delivered by hand with no step between them, so the first must disarm the
  // blast at once. Waiting for the pickaxe to be removed at the end of the frame would let the
  // second one through.
  blast->OnCollisionEnter(contact);
  blast->OnCollisionEnter(contact);
  EXPECT_FALSE(blast->IsArmed());
  int explosions = 0;
  for (engine::GameObject* o : world.Roots()) explosions += o->name() == "Explosion" ? 1 : 0;
  EXPECT_EQ(explosions, 1);
  EXPECT_EQ(destroyedEvents, 1);
}

TEST_F(TntBlastTest, FiveBlocksBreakAndSpillInOneFrameAndTheRebuildsAreStaggered) {
  std::vector<engine::Ref<MineralManager>> blocks;
  blocks.emplace_back(&AddBlock({0, 0.5f, 2}, 2, 1));  // one hit left
  for (float z : {3.0f, 4.0f, 5.0f, 6.0f}) blocks.emplace_back(&AddBlock({0, 0.5f, z}, 2));
  // The pickaxe, of radius 0.3, meets the first block's face at z 1.5 with its centre near 1.2. A
  // radius of 5 then reaches about 6.2: into the block at 6, whose face is at 5.5, but short of
  // this one's face at 8.5.
  engine::Ref<MineralManager> far(&AddBlock({0, 0.5f, 9}));
  level.EnemiesTemplates = {MakeTemplate({{"name", "Monster"}})};
  level.CountOfMonstersOnLevel = 1;
  Frames(1);
  int held = 0;
  for (auto& block : blocks) held += block->HowMuchMineralShouldDrop;
  // Totalled before the throw, since the blocks will be gone afterwards. The minimum keeps the
  // later comparison from passing as zero against zero.
  ASSERT_GE(held, 4);
  Throw();

  std::vector<int> rebuildFrames;
  int blastFrame = -1;
  for (int frame = 0; frame < 90; ++frame) {
    const int before = level.navMeshRebuilds();
    world.Step(kBlastDt);
    if (blastFrame < 0 && destroyedEvents > 0) {
      blastFrame = frame;
      int spilled = 0;
      for (engine::GameObject* o : world.Roots())
        spilled += o->name() == "Gem" && o->activeSelf() ? 1 : 0;
      EXPECT_EQ(spilled, held) << "spilled in the blast's frame";
      for (auto& block : blocks) EXPECT_FALSE(block) << "gone at the end of that frame";
      EXPECT_TRUE(far);
    }
    // Adds one entry per rebuild, so two in the same step would show up as the same frame twice.
    for (int i = before; i < level.navMeshRebuilds(); ++i) rebuildFrames.push_back(frame);
  }
  ASSERT_GE(blastFrame, 0);
  ASSERT_EQ(rebuildFrames.size(), 5u);
  EXPECT_EQ(rebuildFrames[0], blastFrame + 1);
  // Measured from the blast, rebuild 1 is due at 0.2 s (12 frames) and rebuild 4 at 0.8 s (48
  // frames), each within a frame and a half.
  for (int i = 1; i < 5; ++i)
    EXPECT_NEAR((rebuildFrames[i] - blastFrame) * kBlastDt, 0.2f * i, 1.5f * kBlastDt) << i;
  EXPECT_EQ(world.FindObjectsOfType<MineralManager>().size(), 1u);
  EXPECT_EQ(Debris().size(), 5u * 2u) << "each broken block shattered into two pieces";
  EXPECT_NE(world.FindByName("Monster"), nullptr) << "the block that carried one hatched it";
}

// Up to five blocks break and fly apart in the blast's frame, the nearest; the rest over the next
// frames, each spilling its gems then. Every block taken stops blocking and takes no hit at once.
TEST_F(TntBlastTest, ABigBlastBreaksTheNearestBlocksFirstAndTheRestOverTheNextFrames) {
  std::vector<engine::Ref<MineralManager>> blocks;
  // Even blocks stand at x 1.5 and odd ones at -1.5, with z running from 0 to 3.5. Their inner
  // faces are at 1.0 either side, which leaves the pickaxe a clear lane to the wall.
  for (int i = 0; i < 8; ++i)
    blocks.emplace_back(&AddBlock({i % 2 ? -1.5f : 1.5f, 0.5f, 0.5f * static_cast<float>(i)}));
  engine::GameObject& wall = world.CreateObject("Wall");  // what sets it off, straight ahead
  wall.SetLayer(kBlastWall);
  wall.transform().SetPosition({0, 0.5f, 1.0f});
  wall.AddComponent<engine::BoxCollider>().size = {1, 1, 0.5f};
  Frames(1);
  std::vector<int> held;
  for (auto& block : blocks) held.push_back(block->HowMuchMineralShouldDrop);
  ASSERT_GT(held[7], 0);
  Throw();
  const auto pieceZs = [this] {
    std::vector<float> zs;
    for (engine::GameObject* o : Debris()) zs.push_back(o->transform().position().z);
    return zs;
  };
  const auto spilled = [this] {
    int gems = 0;
    for (engine::GameObject* o : world.Roots())
      gems += o->name() == "Gem" && o->activeSelf() && !o->IsDestroyRequested() ? 1 : 0;
    return gems;
  };
  // Stops on the very frame of the blast, so the checks below see the first batch before the next
  // one breaks.
  for (int i = 0; i < 30 && destroyedEvents == 0; ++i) Frames(1);
  ASSERT_EQ(destroyedEvents, 1);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(blocks[i]) << i << " breaks in the blast's frame";
  const std::vector<float> first = pieceZs();
  EXPECT_EQ(first.size(), 10u) << "five blocks, two pieces each";
  // The fifth block is centred at z 2.0 and the sixth at 2.5, so this bound falls between them.
  for (float z : first) EXPECT_LT(z, 2.1f) << "the nearest five";
  EXPECT_EQ(spilled(), held[0] + held[1] + held[2] + held[3] + held[4]);
  auto& physics = world.Get<engine::PhysicsSystem>();
  for (int i = 5; i < 8; ++i) {
    ASSERT_TRUE(blocks[i]) << i << " waits for the next frame";
    EXPECT_TRUE(blocks[i]->broken());
    const Vec3 at = blocks[i]->transform().position();
    // The mask takes in all layers, so an empty result means the waiting block's own collider no
    // longer answers queries, although its object still exists.
    EXPECT_TRUE(physics.OverlapSphere(at, 0.1f, ~0u).empty()) << i << " blocks nothing";
    blocks[i]->OnHitAction(at, 1);
    EXPECT_EQ(blocks[i]->HitCount, 0) << i << " takes no hit";
  }
  Frames(1);
  for (auto& block : blocks) EXPECT_FALSE(block);
  EXPECT_EQ(pieceZs().size(), 16u);
  int all = 0;
  for (int n : held) all += n;
  EXPECT_EQ(spilled(), all);
  // At the 0.2 s spacing seen in the previous test, the eighth rebuild comes about 1.4 s after the
  // first; 150 frames give 2.5 s.
  Frames(150);
  EXPECT_EQ(level.navMeshRebuilds(), 8) << "every block taken has its rebuild";
}

// The sphere is centred on the pickaxe where the blast goes off, whatever the contact point.
TEST_F(TntBlastTest, ABlockGrazingTheSphereBreaksOneJustOutsideStays) {
  // Radius 5 around (0, 0.5, 0); unit blocks, so a centre at 5.45 reaches 0.05 inside.
  engine::Ref<MineralManager> grazing(&AddBlock({5.45f, 0.5f, 0}));
  // Its near face is at 5.55 - 0.5 = 5.05, just beyond the radius.
  engine::Ref<MineralManager> outside(&AddBlock({-5.55f, 0.5f, 0}));
  Frames(1);
  Throw();
  // Called before any step, so the pickaxe is still at the origin while the contact is 3 ahead. A
  // sphere centred on the contact would miss the grazing block, whose closest point would be about
  // 5.55 away.
  blast->OnHitAction({0, 0.5f, 3});
  Frames(1);
  EXPECT_FALSE(grazing);
  EXPECT_TRUE(outside);
  EXPECT_EQ(outside->HitCount, 0);
  ASSERT_NE(world.FindByName("Explosion"), nullptr);
  // The effect, unlike the sphere, is placed at the contact point.
  EXPECT_EQ(world.FindByName("Explosion")->transform().position(), Vec3(0, 0.5f, 3));
}

}  // namespace
}  // namespace delve::game
