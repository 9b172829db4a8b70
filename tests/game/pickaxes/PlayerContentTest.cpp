/*
 * Loads the real player template from the asset folder into an otherwise empty world and checks
 * that its parts are wired together, then plays it frame by frame. A test drives the miner from
 * outside, by raising a joystick release on the static GameAction hub or by injecting touches, and
 * steps the world until the pickaxe's state machine reaches the state under test. Layer rules and
 * listeners must be settled in a fixed order before the first frame, because the hub outlives a
 * single test. The later tests lay out small grids of walls and blocks around the same miner and
 * count what a throw touches.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <glm/geometric.hpp>
#include <memory>
#include <string>

#include "engine/animation/AnimationRegistration.h"
#include "engine/animation/Animator.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/Template.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/particles/ParticleRegistration.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsRegistration.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/RenderRegistration.h"
#include "engine/storage/MemoryPreferenceStore.h"
#include "engine/storage/Preferences.h"
#include "engine/tween/TweenRegistration.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiRegistration.h"
#include "game/combat/CombatRegistration.h"
#include "game/core/CoreRegistration.h"
#include "game/core/GameAction.h"
#include "game/economy/EconomyRegistration.h"
#include "game/levels/LevelRegistration.h"
#include "game/pickaxes/PickaxesRegistration.h"
#include "game/pickaxes/PlayerThrowingPickaxeManager.h"
#include "game/player/PlayerMovementManager.h"
#include "game/player/PlayerRegistration.h"

namespace delve::game {
namespace {

using engine::Vec3;
using State = PlayerThrowingPickaxeManager::EPickaxeState;

// Frame counts below turn into time through this step: 60 steps are one second, 300 are five.
constexpr float kContentDt = 1.0f / 60;

// Built on the first call and shared by the tests after that. It is never deleted, so the asset
// database of each fixture can hold on to it without regard to destruction order at exit.
engine::ComponentRegistry& Registry() {
  static engine::ComponentRegistry* registry = [] {
    auto* r = new engine::ComponentRegistry();
    engine::RegisterPhysicsComponents(*r);
    engine::RegisterRenderComponents(*r);
    engine::RegisterAnimationComponents(*r);
    engine::RegisterParticleComponents(*r);
    engine::RegisterUiComponents(*r);
    RegisterCoreTypes(*r);
    RegisterPlayerComponents(*r);
    RegisterPickaxesComponents(*r);
    RegisterEconomyComponents(*r);
    engine::RegisterTweenComponents(*r);
    RegisterCombatComponents(*r);
    RegisterLevelComponents(*r);
    return r;
  }();
  return *registry;
}

// The shipped miner in an empty mine, with the project's layer rules.
struct PlayerContentTest : testing::Test {
  // The path is read while the fixture is being constructed, so DELVE_ASSETS must be set before
  // the test starts. Members are destroyed in reverse order, so the world goes before the database
  // its objects were loaded from.
  engine::AssetDatabase assets{std::getenv("DELVE_ASSETS"), Registry()};
  engine::World world;
  engine::GameObject* player = nullptr;
  PlayerThrowingPickaxeManager* thrower = nullptr;

  void SetUp() override {
    // Has to come before the player is instantiated: cleared later, the hub would also lose the
    // listeners that the miner's own components depend on.
    GameAction::ClearAll();
    assets.LoadSettings();
    auto& physics = world.Get<engine::PhysicsSystem>();
    // Each listed pair of layers stops colliding. This is done before the miner exists, so its
    // very first frame already follows the project's rules.
    for (const auto& [a, b] : assets.settings().ignoredLayerCollisions)
      physics.SetLayerCollision(a, b, false);
    player = &engine::Instantiate(world, *assets.LoadTemplate("templates/player/player.json"));
    thrower = player->GetComponent<PlayerThrowingPickaxeManager>();
    world.Step(kContentDt);
  }
  void TearDown() override { GameAction::ClearAll(); }

  // The path starts below the player, without the player's own name. It must exist, since the
  // result is a reference; a gtest ASSERT cannot be used in a function that returns a value.
  engine::GameObject& Child(const std::string& path) {
    engine::GameObject* found = player->FindChild(path);
    EXPECT_NE(found, nullptr) << path;
    return *found;
  }
};

TEST_F(PlayerContentTest, TheMinerTemplateIsWiredUp) {
  EXPECT_EQ(player->tag(), "Player");
  EXPECT_EQ(player->layer(), 8);
  ASSERT_NE(thrower, nullptr);
  engine::GameObject& pickaxe = Child("Miner/Body/ArmR/Hand/Pickaxe");
  EXPECT_EQ(pickaxe.tag(), "Pickaxe");
  EXPECT_EQ(pickaxe.layer(), 9);
  // Comparing addresses proves that the template's references were resolved to objects of this
  // very instance, not merely to something of the right type.
  EXPECT_EQ(thrower->ShootingPickaxeTransform.get(), &pickaxe);
  EXPECT_EQ(thrower->ShootingPickaxeParentTransform.get(), &Child("Miner/Body/ArmR/Hand"));
  EXPECT_EQ(thrower->PickaxeCollider.get(), pickaxe.GetComponent<engine::SphereCollider>());
  EXPECT_EQ(thrower->pickAxeReflection.get(), pickaxe.GetComponent<PickAxeReflection>());
  // Bits 10 and 11 give 1024 + 2048 = 3072: the layers that the map tests below use for walls and
  // blocks.
  EXPECT_EQ(thrower->pickAxeReflection->LayersThatReflects, (1 << 10) | (1 << 11));
  EXPECT_EQ(thrower->modelTransform.get(), &Child("Miner"));
  EXPECT_NE(thrower->PickaxeTrailParticles.get(), nullptr);
  EXPECT_FALSE(thrower->ParticlesTrail->activeSelf());
  EXPECT_NE(thrower->animator.get(), nullptr);
  EXPECT_EQ(thrower->animator->controller->Problems(), "");
  // The tuning asset is read: its durability base and pickaxe speed.
  EXPECT_EQ(thrower->pickAxeReflection->HitCountBeforeDestroy,
            thrower->dataContainerAsset->Pickaxe_BaseReflectionCount);
  EXPECT_FLOAT_EQ(thrower->MovingSpeed, thrower->dataContainerAsset->Pickaxe_ThrowingSpeed);
  auto* movement = player->GetComponent<PlayerMovementManager>();
  ASSERT_NE(movement, nullptr);
  EXPECT_EQ(movement->modelTransform.get(), &Child("Miner"));
  EXPECT_NE(movement->characterController.get(), nullptr);
  // Gems fly from the backpack, a direct child of the model.
  EXPECT_EQ(Child("Miner").transform().Find("BackPackForGems")->parent(),
            &Child("Miner").transform());
  engine::ValidateTemplate(*assets.LoadTemplate("templates/player/wall_hit.json"));
}

TEST_F(PlayerContentTest, TheThrowClipReleasesThePickaxeLowAndItBouncesOffAWall) {
  engine::GameObject& wall = world.CreateObject("Wall");
  wall.SetLayer(10);
  // With a depth of 0.5 the wall's near face is at z = 5.75, straight ahead of the miner.
  wall.transform().SetPosition({0, 1, 6});
  wall.AddComponent<engine::BoxCollider>().size = {12, 2, 0.5f};
  int bounces = 0;
  // The handler writes to a local by reference; being declared after the counter, the subscription
  // is destroyed before it.
  const engine::Subscription onPickaxeReflect =
      GameAction::PickaxeReflect.Subscribe([&](const std::string&, Vec3) { ++bounces; });
  world.Step(kContentDt);

  // The state leaves IN_HAND during this call, which the loop below relies on: it runs only while
  // the wind-up lasts.
  GameAction::JoystickReleased.Raise({0, 1});  // let go pointing up the screen
  int frames = 0;
  // The limit of one second makes a clip that never releases the pickaxe fail the assertion below
  // instead of hanging.
  while (thrower->PickaxeState == State::ANIMATION && frames < 60) {
    world.Step(kContentDt);
    ++frames;
  }
  ASSERT_EQ(thrower->PickaxeState, State::THROWING);
  // Accepts 17 to 22 frames: 17 / 60 is 0.283 and 22 / 60 is 0.367, while 16 and 23 fall outside
  // 0.28 to 0.38.
  EXPECT_NEAR(frames * kContentDt, 0.33f, 0.05f);  // the release frame of the clip
  const Vec3 released = thrower->ShootingPickaxeTransform->transform().position();
  EXPECT_GT(released.y, 0.3f);
  EXPECT_LT(released.y, 0.9f);  // under the top of a block
  EXPECT_LT(glm::distance(thrower->directionOfPickaxeMove, Vec3(0, 0, 1)), 1e-4f);

  for (int i = 0; i < 60 && bounces == 0; ++i) world.Step(kContentDt);
  EXPECT_EQ(bounces, 1);
  EXPECT_NE(world.FindByName("WallHit"), nullptr);
  for (int i = 0; i < 75; ++i) world.Step(kContentDt);
  EXPECT_EQ(world.FindByName("WallHit"), nullptr);  // the burst cleans up after itself
  for (int i = 0; i < 300 && thrower->PickaxeState != State::IN_HAND; ++i) world.Step(kContentDt);
  EXPECT_EQ(thrower->PickaxeState, State::IN_HAND);
}

TEST_F(PlayerContentTest, TheFallenMinerKeepsItsBackpackOnItsBack) {
  GameAction::LevelFailed.Raise();
  for (int i = 0; i < 60; ++i) world.Step(kContentDt);
  auto* animator = Child("Miner").GetComponent<engine::Animator>();
  EXPECT_TRUE(animator->IsInState("die"));
  // The backpack is the model's child (gems fly from it) but must move as if on the body.
  engine::Transform& body = Child("Miner/Body").transform();
  engine::Transform& pack = Child("Miner/BackPackForGems").transform();
  const Vec3 rest(0, 1.08f, -0.29f);
  // Both transforms are children of the model, so their local values share one space. Turning the
  // rest offset by the body's rotation gives where the pack belongs: tipped a quarter turn
  // forward, (0, 1.08, -0.29) becomes (0, 0.29, 1.08).
  EXPECT_LT(glm::distance(pack.localPosition(), body.localRotation() * rest), 2e-3f);
  EXPECT_LT(engine::AngleBetween(pack.localRotation(), body.localRotation()), 0.1f);
}

// The stick of a frame moves and turns the miner in that same frame, on the shipped template.
TEST_F(PlayerContentTest, TheStickOfAFrameMovesTheMinerThatFrame) {
  engine::Input& input = world.Get<engine::Input>();
  input.SetScreenSize({1080, 1920});
  engine::GameObject& canvas = world.CreateObject("Canvas");
  canvas.AddComponent<engine::Canvas>();
  engine::GameObject& zone = world.CreateObject("Joystick", &canvas);
  auto& rect = zone.AddComponent<engine::RectTransform>();
  rect.anchorMin = rect.anchorMax = rect.pivot = {0, 0};
  // The zone is as wide as the screen and half as high, so the touch at (500, 400) lands inside
  // it.
  rect.sizeDelta = {1080, 960};
  zone.AddComponent<engine::Joystick>().handleRange = 100;
  world.Step(kContentDt);  // the miner finds the stick
  engine::Transform& model = Child("Miner").transform();
  const engine::Quat facing = model.rotation();

  input.InjectTouch(1, engine::TouchAction::kDown, {500, 400});
  world.Step(kContentDt);
  EXPECT_EQ(model.rotation(), facing) << "a press alone turns nothing";
  const Vec3 before = player->transform().position();
  // The same touch id continues the press. The move of 100 equals handleRange, hence full
  // deflection.
  input.InjectTouch(1, engine::TouchAction::kMove, {600, 400});  // full right
  world.Step(kContentDt);
  // More than 0.05 in one frame means over 3 units a second, reached without a frame of delay.
  EXPECT_GT(player->transform().position().x - before.x, 0.05f);
  EXPECT_NE(model.rotation(), facing);
}

// Counts the main pickaxe's contacts with a block.
struct PickaxeHits : engine::Component {
  int hits = 0;
  void OnCollisionEnter(const engine::Collision& c) override {
    // The component sits on the block, so c.gameObject is the other party; contacts with anything
    // not tagged as the pickaxe are left out.
    if (c.gameObject != nullptr && c.gameObject->tag() == "Pickaxe") ++hits;
  }
};

// A one-cell map piece: walls on layer 10, blocks on layer 11, cells one unit wide.
struct ThrowInAMap : PlayerContentTest {
  // The box is raised by half its height, so an object placed at y = 0 fills y from 0 to 2 and
  // reaches 0.5 to each side of x and z.
  engine::GameObject& Cell(int layer, float x, float z) {
    engine::GameObject& o = world.CreateObject(layer == 10 ? "Wall" : "Block");
    o.SetLayer(layer);
    o.transform().SetPosition({x, 0, z});
    auto& box = o.AddComponent<engine::BoxCollider>();
    box.size = {1, 2, 1};
    box.center = {0, 1, 0};
    return o;
  }
  PickaxeHits& Block(float x, float z) { return Cell(11, x, z).AddComponent<PickaxeHits>(); }
  // Throws straight ahead (+Z); the widest |x| of the pickaxe's centre until it is back in hand.
  float ThrowAndWatch() {
    world.Step(kContentDt);
    // Needs the pickaxe in the hand; a release in another state is refused.
    GameAction::JoystickReleased.Raise({0, 1});
    float widest = 0.0f;
    for (int i = 0; i < 600; ++i) {
      world.Step(kContentDt);
      // Only flight and return are measured, because during the wind-up the pickaxe moves with the
      // hand beside the miner.
      if (thrower->PickaxeState == State::THROWING || thrower->PickaxeState == State::BACK_TO_HAND)
        widest =
            std::max(widest, std::abs(thrower->ShootingPickaxeTransform->transform().position().x));
      // The hand ends the watch only from i = 31, about half a second in. A throw that never
      // started therefore returns 0, which is why callers also check the block's hits.
      if (i > 30 && thrower->PickaxeState == State::IN_HAND) break;
    }
    return widest;
  }
};

TEST_F(ThrowInAMap, APickaxeThrownDownAOneCellCorridorStaysInsideItAndReachesItsEnd) {
  // Walls centred at x = -1 and x = 1 leave a gap from -0.5 to 0.5, one cell wide.
  for (int z = -2; z <= 6; ++z) {
    Cell(10, -1, static_cast<float>(z));
    Cell(10, 1, static_cast<float>(z));
  }
  PickaxeHits& end = Block(0, 6);
  const float widest = ThrowAndWatch();
  // The centre may stray less than 0.5 + 0.01 - 0.3 = 0.21 from the middle.
  EXPECT_LT(widest + 0.3f, 0.5f + 0.01f) << "the pickaxe (radius 0.3) went into a side wall";
  EXPECT_EQ(end.hits, 1);
  EXPECT_EQ(thrower->PickaxeState, State::IN_HAND);
}

TEST_F(ThrowInAMap, AThrowAgainstASideWallBreaksWhatTheSameThrowBreaksInTheOpen) {
  // The miner's capsule (radius 0.35, skin 0.05) touches a wall face 0.4 from its axis; its
  // pickaxe hand is on +X.
  for (const float wall : {0.0f, 0.9f, -0.9f}) {
    SCOPED_TRACE(wall);
    // Keeps the miner but drops the previous case's cells, and the step lets that finish before
    // new ones are built.
    world.DestroySceneObjects({player});
    world.Step(kContentDt);
    if (wall != 0.0f) {
      for (int z = -3; z <= 8; ++z) Cell(10, wall, static_cast<float>(z));
    }
    PickaxeHits& first = Block(0, 3);
    ThrowAndWatch();
    EXPECT_EQ(first.hits, 1);
    // Also the starting condition of the next pass, whose throw begins from the hand.
    EXPECT_EQ(thrower->PickaxeState, State::IN_HAND);
  }
}

}  // namespace
}  // namespace delve::game
