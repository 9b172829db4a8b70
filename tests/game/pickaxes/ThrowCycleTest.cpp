#include <gtest/gtest.h>

#include <algorithm>
#include <glm/geometric.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/storage/MemoryPreferenceStore.h"
#include "engine/storage/Preferences.h"
#include "game/core/GameAction.h"
#include "game/economy/PlayerUpgradesScript.h"
#include "game/pickaxes/ButtonBackToHandInvoker.h"
#include "game/pickaxes/PickAxeReflection.h"
#include "game/pickaxes/PlayerThrowingPickaxeManager.h"

namespace delve::game {
namespace {

using engine::Vec3;
using State = PlayerThrowingPickaxeManager::EPickaxeState;
using K = EPlayerUpgrade_Type;

constexpr float kDt = 1.0f / 60;
constexpr int kPickaxeLayer = 9;
constexpr int kThrowWall = 10;

std::shared_ptr<const engine::AnimatorController> ThrowTriggers() {
  auto c = std::make_shared<engine::AnimatorController>();
  c->parameters = {{"throw", engine::AnimatorParameterType::kTrigger},
                   {"attach", engine::AnimatorParameterType::kTrigger}};
  c->clips = {engine::AnimationClip{.name = "idle", .loop = true}};
  c->states = {{.name = "idle", .clip = "idle"}};
  return c;
}

// The miner at the origin facing +Z, the pickaxe in its hand a little in front of the model, and
// nothing to bounce off unless a test builds it.
struct ThrowTest : testing::Test {
  engine::World world;
  std::shared_ptr<DataContainerAsset> tuning = std::make_shared<DataContainerAsset>();
  engine::GameObject& player = world.CreateObject("Player");
  engine::GameObject& model = world.CreateObject("Miner", &player);
  engine::GameObject& hand = world.CreateObject("Hand", &model);
  engine::GameObject& pickaxe = world.CreateObject("Pickaxe", &hand);
  engine::GameObject& trail = world.CreateObject("Trail", &pickaxe);
  PlayerThrowingPickaxeManager* thrower = nullptr;
  PickAxeReflection* reflection = nullptr;
  engine::BoxCollider* collider = nullptr;
  engine::Animator* animator = nullptr;
  engine::ParticleSystem* particles = nullptr;
  const Vec3 handLocal{0.0f, 1.0f, 0.05f};
  const engine::Quat pickaxeLocalRotation = engine::EulerToQuat({0, 0, 90});

  void SetUp() override {
    GameAction::ClearAll();
    tuning->upgradesParamaeters = {{K::PICKAXE_DURABILITY, 0, 1.5f, 0},
                                   {K::PICKAXE_PENETRATION, 0, 1.5f, 0},
                                   {K::PICKAXE_MOVEMENT_SPEED, 0, 1.5f, 2}};
    hand.transform().SetLocalPosition(handLocal);
    pickaxe.transform().SetLocalRotation(pickaxeLocalRotation);
    pickaxe.SetTag("Pickaxe");
    pickaxe.SetLayer(kPickaxeLayer);
    collider = &pickaxe.AddComponent<engine::BoxCollider>();
    collider->size = {0.2f, 0.2f, 0.5f};
    auto& body = pickaxe.AddComponent<engine::Rigidbody>();
    body.isKinematic = true;
    body.useGravity = false;
    reflection = &pickaxe.AddComponent<PickAxeReflection>();
    reflection->dataContainerAsset = tuning;
    reflection->LayersThatReflects = (1 << kThrowWall) | (1 << 11);
    particles = &trail.AddComponent<engine::ParticleSystem>();
    animator = &model.AddComponent<engine::Animator>();
    animator->controller = ThrowTriggers();

    thrower = &player.AddComponent<PlayerThrowingPickaxeManager>();
    thrower->dataContainerAsset = tuning;
    thrower->modelTransform = &model;
    thrower->ShootingPickaxeTransform = &pickaxe;
    thrower->ShootingPickaxeParentTransform = &hand;
    thrower->PickaxeCollider = collider;
    thrower->ParticlesTrail = &trail;
    thrower->animator = animator;
    thrower->pickAxeReflection = reflection;
    thrower->PickaxeTrailParticles = particles;
    world.Step(kDt);
  }
  void TearDown() override { GameAction::ClearAll(); }

  // The stick let go, then the throw clip's release frame.
  void Throw() {
    GameAction::JoystickReleased.Raise({0, 0});
    GameAction::PlayerAnimationThrowPickaxe.Raise();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Step(kDt);
  }
  void Seconds(float s) { Frames(static_cast<int>(s / kDt + 0.5f)); }
  Vec3 PickaxeAt() const { return pickaxe.transform().position(); }
  // Steps until the pickaxe is back in the hand; false if it never arrives.
  bool ComesHome(int maxFrames = 600) {
    for (int i = 0; i < maxFrames && thrower->PickaxeState != State::IN_HAND; ++i) world.Step(kDt);
    return thrower->PickaxeState == State::IN_HAND;
  }
};

TEST_F(ThrowTest, AtStartThePickaxeRestsInTheHandTouchingNothing) {
  EXPECT_EQ(thrower->PickaxeState, State::IN_HAND);
  EXPECT_FALSE(collider->enabled());
  EXPECT_TRUE(collider->isTrigger);
  EXPECT_FALSE(trail.activeSelf());
  EXPECT_FLOAT_EQ(thrower->MovingSpeed, 8);
  EXPECT_EQ(thrower->ShootingPickaxeBaseLocalRotation, pickaxeLocalRotation);
}

TEST_F(ThrowTest, TwoQuickReleasesThrowOnce) {
  GameAction::JoystickReleased.Raise({0, 1});
  EXPECT_EQ(thrower->PickaxeState, State::ANIMATION);
  EXPECT_TRUE(animator->IsTriggerSet("throw"));
  animator->ResetTrigger("throw");
  GameAction::JoystickReleased.Raise({0, 1});
  EXPECT_FALSE(animator->IsTriggerSet("throw"));
  GameAction::PlayerAnimationThrowPickaxe.Raise();
  EXPECT_EQ(thrower->PickaxeState, State::THROWING);
  EXPECT_EQ(pickaxe.transform().parent(), nullptr);
  EXPECT_TRUE(collider->enabled());
  EXPECT_FALSE(collider->isTrigger);
  EXPECT_TRUE(trail.activeSelf());
  EXPECT_EQ(reflection->CurrentDirection, Vec3(0, 0, 1));
  GameAction::JoystickReleased.Raise({0, 1});
  EXPECT_EQ(thrower->PickaxeState, State::THROWING);
  EXPECT_FALSE(animator->IsTriggerSet("throw"));
}

TEST_F(ThrowTest, AFlightWithoutBouncesReturnsAfterThreeSeconds) {
  Throw();
  const Vec3 start = PickaxeAt();
  Seconds(2.9f);
  EXPECT_EQ(thrower->PickaxeState, State::THROWING);
  // Seen up to one physics step behind where the flight is.
  EXPECT_NEAR(PickaxeAt().z - start.z, 8 * 2.9f, 8 * 0.02f);
  Seconds(0.15f);
  EXPECT_EQ(thrower->PickaxeState, State::BACK_TO_HAND);
  EXPECT_TRUE(collider->isTrigger);
  EXPECT_FLOAT_EQ(thrower->TimeToHitTimer, 0);
  // Back at 12 units a second, then in the hand in its old pose.
  ASSERT_TRUE(ComesHome(200));
  EXPECT_EQ(pickaxe.transform().parent(), &hand.transform());
  EXPECT_LT(glm::distance(pickaxe.transform().localPosition(), Vec3(0, 0, 0)), 1e-6f);
  EXPECT_LT(engine::AngleBetween(pickaxe.transform().localRotation(), pickaxeLocalRotation), 1e-3f);
  EXPECT_FALSE(collider->enabled());
  EXPECT_FALSE(trail.activeSelf());
  EXPECT_TRUE(animator->IsTriggerSet("attach"));
}

TEST_F(ThrowTest, EachBounceRestartsTheBudgetAndTurnsTheFlight) {
  Throw();
  Seconds(2.5f);
  // A bounce reaches the flight from its own reflection, not from the hub's announcement.
  GameAction::PickaxeReflect.Raise("Pickaxe", {1, 0, 0});
  EXPECT_EQ(thrower->directionOfPickaxeMove, Vec3(0, 0, 1));
  reflection->OnHitAction({2, 0, 0});
  EXPECT_EQ(thrower->directionOfPickaxeMove, Vec3(1, 0, 0));
  EXPECT_FLOAT_EQ(thrower->TimeToHitTimer, 0);
  const Vec3 at = PickaxeAt();
  Seconds(2.9f);
  EXPECT_EQ(thrower->PickaxeState, State::THROWING);
  EXPECT_NEAR(PickaxeAt().x - at.x, 8 * 2.9f, 8 * 0.02f);
  Seconds(0.15f);
  EXPECT_EQ(thrower->PickaxeState, State::BACK_TO_HAND);
}

TEST_F(ThrowTest, NoCatchBeforeTheFirstBounce) {
  Throw();
  Frames(1);  // 0.13 on from the hand, inside the catch radius of the model
  const Vec3 p = PickaxeAt();
  ASSERT_LT(glm::length(Vec3(p.x, 0, p.z)), thrower->distanceToPickPickaxeFromAir);
  EXPECT_EQ(thrower->PickaxeState, State::THROWING);
  // After a bounce straight back, passing the miner catches it.
  Seconds(1);
  reflection->SetCurrentDirection(thrower->directionOfPickaxeMove);
  reflection->OnHitAction({0, 0, -1});
  int frames = 0;
  while (thrower->PickaxeState == State::THROWING && frames < 120) {
    world.Step(kDt);
    ++frames;
  }
  EXPECT_EQ(thrower->PickaxeState, State::BACK_TO_HAND);
  EXPECT_NEAR(frames, 60, 2);  // 8 units out, 8 back
}

struct TapCase {
  int frames;  // from the frame it began to the frame it ended
  bool recalls;
};

TEST_F(ThrowTest, AShortTapRecallsALongerTouchDoesNot) {
  // At 64 frames a second, 32 frames sum to exactly 0.5 seconds in float.
  const float dt = 1.0f / 64;
  auto& input = world.Get<engine::Input>();
  for (const TapCase c : {TapCase{32, true}, TapCase{39, false}, TapCase{10, true}}) {
    Throw();
    ASSERT_EQ(thrower->PickaxeState, State::THROWING);
    input.InjectTouch(7, engine::TouchAction::kDown, {100, 100});
    for (int i = 0; i < c.frames; ++i) world.Step(dt);
    EXPECT_EQ(thrower->PickaxeState, State::THROWING) << c.frames;
    input.InjectTouch(7, engine::TouchAction::kUp, {100, 100});
    world.Step(dt);
    EXPECT_EQ(thrower->PickaxeState, c.recalls ? State::BACK_TO_HAND : State::THROWING) << c.frames;
    GameAction::PickaxeBackHitSomething.Raise();  // back in the hand for the next case
    world.Step(dt);
  }
}

TEST_F(ThrowTest, ThePickaxeRecallButtonCallsItBack) {
  engine::GameObject& button = world.CreateObject("Recall");
  button.AddComponent<engine::Button>();
  auto& invoker = button.AddComponent<ButtonBackToHandInvoker>();
  Throw();
  Frames(10);
  button.GetComponent<engine::Button>()->onClick.Raise();
  EXPECT_EQ(thrower->PickaxeState, State::BACK_TO_HAND);
  EXPECT_TRUE(ComesHome());
  // Pressed while in the hand, the pickaxe makes the trip from the hand and attaches again.
  invoker.InvokeBackToHand();
  EXPECT_EQ(thrower->PickaxeState, State::BACK_TO_HAND);
  EXPECT_TRUE(ComesHome());
  EXPECT_EQ(pickaxe.transform().parent(), &hand.transform());
  // Snapping back on a wall restores the pose in the hand exactly.
  Throw();
  Frames(5);
  GameAction::PickaxeBackHitSomething.Raise();
  EXPECT_EQ(thrower->PickaxeState, State::IN_HAND);
  EXPECT_EQ(pickaxe.transform().localPosition(), Vec3(0, 0, 0));
  EXPECT_EQ(pickaxe.transform().localRotation(), pickaxeLocalRotation);
}

TEST_F(ThrowTest, ASpeedPurchaseMidFlightChangesTheSpeedAtOnce) {
  Throw();
  Frames(10);
  PlayerUpgradesScript::Pickaxe_Speed_Level(world, 1);
  GameAction::UpgradeBought.Raise();
  EXPECT_FLOAT_EQ(thrower->MovingSpeed, 10);
  const Vec3 at = PickaxeAt();
  Seconds(0.5f);
  EXPECT_NEAR(PickaxeAt().z - at.z, 10 * 0.5f, 10 * 0.02f);
}

TEST_F(ThrowTest, ABackwardThrowLeavesOppositeTheFacing) {
  thrower->ShouldThrowBackWards = true;
  model.transform().SetLocalRotation(engine::EulerToQuat({0, 90, 0}));  // facing +X
  Throw();
  EXPECT_LT(glm::distance(thrower->directionOfPickaxeMove, Vec3(-1, 0, 0)), 1e-6f);
  EXPECT_EQ(reflection->CurrentDirection, thrower->directionOfPickaxeMove);
  const Vec3 at = PickaxeAt();
  Frames(30);
  EXPECT_NEAR(PickaxeAt().x - at.x, -4, 8 * 0.02f);
}

TEST_F(ThrowTest, AfterTheWinRoomDoorThePickaxeIsHiddenAndNotThrown) {
  GameAction::DisablePickaxeThrowing.Raise();
  EXPECT_FALSE(pickaxe.activeSelf());
  EXPECT_FALSE(thrower->ShouldBeThrownNow);
  Throw();
  EXPECT_EQ(thrower->PickaxeState, State::IN_HAND);
  EXPECT_EQ(pickaxe.transform().parent(), &hand.transform());
  EXPECT_FALSE(animator->IsTriggerSet("throw"));
}

TEST_F(ThrowTest, ThrowingSwitchedOffDuringTheWindUpWaitsInTheAnimation) {
  GameAction::JoystickReleased.Raise({0, 0});
  thrower->DisableThrowing();
  GameAction::PlayerAnimationThrowPickaxe.Raise();
  EXPECT_EQ(thrower->PickaxeState, State::ANIMATION);
  EXPECT_EQ(pickaxe.transform().parent(), &hand.transform());
  thrower->EnableThrowing();
  GameAction::JoystickReleased.Raise({0, 0});  // refused: not in the hand
  EXPECT_EQ(thrower->PickaxeState, State::ANIMATION);
  GameAction::PlayerAnimationThrowPickaxe.Raise();
  EXPECT_EQ(thrower->PickaxeState, State::THROWING);
}

TEST_F(ThrowTest, TheTrailFollowsFightMode) {
  GameAction::ChangeColorOfPickaxeTrail.Raise(engine::Color::Red());
  EXPECT_EQ(particles->startColor, engine::Color::Red());
  GameAction::ChangeColorOfPickaxeTrail.Raise(engine::Color::White());
  EXPECT_EQ(particles->startColor, engine::Color::White());
}

TEST_F(ThrowTest, APickaxeFlownIntoAWallBouncesBackAndIsCaught) {
  engine::GameObject& wall = world.CreateObject("Wall");
  wall.SetLayer(kThrowWall);
  wall.transform().SetPosition({0, 1, 3});
  wall.AddComponent<engine::BoxCollider>().size = {10, 2, 0.5f};
  std::vector<Vec3> bounces;
  const engine::Subscription onPickaxeReflect =
      GameAction::PickaxeReflect.Subscribe([&](const std::string& tag, Vec3 d) {
        if (tag == "Pickaxe") bounces.push_back(d);
      });
  world.Step(kDt);
  Throw();
  Seconds(0.5f);
  ASSERT_EQ(bounces.size(), 1u);
  EXPECT_LT(glm::distance(bounces[0], Vec3(0, 0, -1)), 1e-4f);
  EXPECT_EQ(reflection->HitCount, 1);
  EXPECT_LT(PickaxeAt().z, 2.75f);  // stopped at the wall's face, not inside it
  EXPECT_LT(glm::distance(thrower->directionOfPickaxeMove, Vec3(0, 0, -1)), 1e-4f);
  // It flies back over the miner and is caught there.
  ASSERT_TRUE(ComesHome(120));
  EXPECT_EQ(bounces.size(), 1u);
  EXPECT_EQ(reflection->HitCount, 0);
}

// The flight moves 50 times a second; at 60 frames a second the pickaxe is still seen moving on
// every frame, by about a frame's worth of its speed.
TEST_F(ThrowTest, ThePickaxeGlidesOnEveryFrameBetweenPhysicsSteps) {
  Throw();
  Frames(2);
  float last = PickaxeAt().z;
  for (int frame = 0; frame < 60; ++frame) {
    Frames(1);
    const float moved = PickaxeAt().z - last;
    last = PickaxeAt().z;
    EXPECT_GT(moved, 0.5f * 8 * kDt) << "frame " << frame;
    EXPECT_LT(moved, 1.5f * 8 * kDt) << "frame " << frame;
  }
}

// However fast the upgrades make it and however long the frames, a pickaxe thrown at a block or a
// wall bounces off its near face: it is never found inside or past it.
TEST_F(ThrowTest, NoSpeedOrFrameLengthCarriesThePickaxeThroughABlockOrAWall) {
  struct Obstacle {
    const char* name;
    Vec3 size;
  };
  const Obstacle obstacles[] = {{"block", {1, 1, 1}}, {"wall", {10, 2, 0.25f}}};
  // Flight speed 8 + 2 per level: 8, 60, the top speed (100), and far past it.
  const int levels[] = {0, 26, 46, 1000};
  const float frames[] = {1.0f / 60, 1.0f / 30, 0.1f};
  const float nearFace = 4.0f;
  int bounces = 0;
  const engine::Subscription onPickaxeReflect =
      GameAction::PickaxeReflect.Subscribe([&](const std::string&, Vec3) { ++bounces; });
  for (const Obstacle& o : obstacles) {
    engine::GameObject& obstacle = world.CreateObject(o.name);
    obstacle.SetLayer(kThrowWall);
    obstacle.transform().SetPosition({0, 1, nearFace + o.size.z / 2});
    obstacle.AddComponent<engine::BoxCollider>().size = o.size;
    for (const int level : levels) {
      PlayerUpgradesScript::Pickaxe_Speed_Level(world, level);
      GameAction::UpgradeBought.Raise();
      for (const float dt : frames) {
        SCOPED_TRACE(std::string(o.name) + ", level " + std::to_string(level) + ", frame " +
                     std::to_string(dt));
        ASSERT_EQ(thrower->PickaxeState, State::IN_HAND);
        bounces = 0;
        Throw();
        float furthest = PickaxeAt().z;
        for (float t = 0; t < 1.0f && thrower->PickaxeState == State::THROWING; t += dt) {
          world.Step(dt);
          furthest = std::max(furthest, PickaxeAt().z);
        }
        EXPECT_EQ(bounces, 1);
        EXPECT_LT(furthest, nearFace);
        GameAction::PickaxeBackHitSomething.Raise();  // in the hand for the next case
        world.Step(dt);
      }
    }
    world.Destroy(&obstacle);
    world.Step(kDt);
  }
}

// A touch that ends on the frame the 3 s budget runs out still counts as a tap that frame.
TEST_F(ThrowTest, ATapEndingAsTheBudgetRunsOutIsStillCounted) {
  const float dt = 1.0f / 64;  // 192 frames make exactly 3 s
  auto& input = world.Get<engine::Input>();
  Throw();
  for (int i = 0; i < 180; ++i) world.Step(dt);
  input.InjectTouch(7, engine::TouchAction::kDown, {100, 100});
  for (int i = 0; i < 11; ++i) world.Step(dt);
  ASSERT_EQ(thrower->PickaxeState, State::THROWING);
  EXPECT_FLOAT_EQ(thrower->TouchTimer, 10 * dt);
  input.InjectTouch(7, engine::TouchAction::kUp, {100, 100});
  world.Step(dt);  // the 192nd frame: the budget ends and the tap ends
  EXPECT_EQ(thrower->PickaxeState, State::BACK_TO_HAND);
  EXPECT_EQ(thrower->TouchTimer, 0.0f);
}

// The catch is measured from the model, which need not stand on the root.
TEST_F(ThrowTest, TheCatchIsMeasuredFromTheModel) {
  model.transform().SetLocalPosition({1, 0, 0});
  Throw();
  Frames(30);
  reflection->SetCurrentDirection(thrower->directionOfPickaxeMove);
  reflection->OnHitAction({0, 0, 1});  // one bounce: the catch is armed, flying +Z
  const float step = 8 * kDt;
  pickaxe.transform().SetPosition({0, 1, -step / 2});  // passes over the root, 1 from the model
  Frames(1);
  EXPECT_EQ(thrower->PickaxeState, State::THROWING);
  pickaxe.transform().SetPosition({1, 1, -step / 2});  // passes over the model
  Frames(1);
  EXPECT_EQ(thrower->PickaxeState, State::BACK_TO_HAND);
}

// A miner who runs more than the arrival distance in one frame (fast upgrades, or any hitch) is
// still caught up with: the pickaxe attaches on the frame it reaches him, not one frame later.
TEST_F(ThrowTest, TheReturnCatchesUpWithAMinerRunningAway) {
  for (const float runPerFrame : {0.05f, 0.15f}) {
    SCOPED_TRACE(runPerFrame);
    Throw();
    Seconds(0.5f);
    GameAction::PickaxeShouldReturn.Raise();
    int frames = 0;
    for (; thrower->PickaxeState != State::IN_HAND && frames < 300; ++frames) {
      player.transform().SetPosition(player.transform().position() + Vec3(0, 0, -runPerFrame));
      world.Step(kDt);
    }
    // 4 units out, closing at 12 a second less the miner's run.
    EXPECT_EQ(thrower->PickaxeState, State::IN_HAND);
    EXPECT_LT(frames, 4.5f / (12 - runPerFrame / kDt) / kDt);
    player.transform().SetPosition({0, 0, 0});
  }
}

// Called back from afar, the pickaxe meets a block on its way home and snaps into the hand there,
// with the real physics reporting the overlap; it does not bounce off the block.
TEST_F(ThrowTest, TheReturnSnapsIntoTheHandAtABlockOnTheWay) {
  engine::GameObject& block = world.CreateObject("Block");
  block.SetLayer(11);
  block.transform().SetPosition({0, 1, 4});
  block.AddComponent<engine::BoxCollider>().size = {1, 1, 1};
  int bounces = 0;
  const engine::Subscription onPickaxeReflect =
      GameAction::PickaxeReflect.Subscribe([&](const std::string&, Vec3) { ++bounces; });
  Throw();
  pickaxe.transform().SetPosition({0, 1, 8});  // past the block
  Frames(1);
  ASSERT_EQ(thrower->PickaxeState, State::THROWING);
  GameAction::PickaxeShouldReturn.Raise();
  int frames = 0;
  while (thrower->PickaxeState != State::IN_HAND && frames < 120) {
    world.Step(kDt);
    ++frames;
  }
  EXPECT_EQ(thrower->PickaxeState, State::IN_HAND);
  // 3.5 units to the block's face at 12 a second (about 18 frames); the whole way is 40.
  EXPECT_LE(frames, 22);
  EXPECT_EQ(bounces, 0);
  EXPECT_EQ(pickaxe.transform().parent(), &hand.transform());
}

}  // namespace
}  // namespace delve::game
