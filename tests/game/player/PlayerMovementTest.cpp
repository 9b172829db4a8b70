#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/core/World.h"
#include "engine/physics/CharacterController.h"
#include "engine/storage/MemoryPreferenceStore.h"
#include "engine/storage/Preferences.h"
#include "game/core/GameAction.h"
#include "game/economy/PlayerUpgradesScript.h"
#include "game/player/PlayerMovementManager.h"

namespace delve::game {
namespace {

using engine::Vec2;
using engine::Vec3;

constexpr float kDt = 1.0f / 60;

std::shared_ptr<const engine::AnimatorController> RunDieController() {
  auto c = std::make_shared<engine::AnimatorController>();
  c->parameters = {{"running", engine::AnimatorParameterType::kBool},
                   {"die", engine::AnimatorParameterType::kTrigger}};
  c->clips = {engine::AnimationClip{.name = "idle", .loop = true}};
  c->states = {{.name = "idle", .clip = "idle"}, {.name = "die", .clip = "idle"}};
  c->transitions = {{.from = "Any State",
                     .to = "die",
                     .conditions = {{"die", engine::AnimatorConditionMode::kIf}},
                     .canTransitionToSelf = false}};
  return c;
}

// A miner on an empty floor: root with controller and movement, a model child with the animator.
struct MovementTest : testing::Test {
  engine::World world;
  std::shared_ptr<DataContainerAsset> tuning = std::make_shared<DataContainerAsset>();
  engine::GameObject& root = world.CreateObject("Player");
  engine::GameObject& model = world.CreateObject("Miner", &root);
  PlayerMovementManager* movement = nullptr;
  engine::Animator* animator = nullptr;

  void SetUp() override {
    GameAction::ClearAll();
    tuning->upgradesParamaeters = {{EPlayerUpgrade_Type::PLAYER_MOVEMENT_SPEED, 10, 1.5f, 0.5f}};
    root.AddComponent<engine::CharacterController>();
    animator = &model.AddComponent<engine::Animator>();
    animator->controller = RunDieController();
    movement = &root.AddComponent<PlayerMovementManager>();
    movement->dataContainerAsset = tuning;
    movement->modelTransform = &model;
    movement->RotationSpeed = 1e6f;  // turns fully in one frame unless a test says otherwise
    world.Step(kDt);
  }
  void TearDown() override { GameAction::ClearAll(); }

  float ModelYaw() const { return engine::QuatToEuler(model.transform().rotation()).y; }
  // Horizontal distance covered in `frames` frames with the stick at `stick`.
  float Run(Vec2 stick, int frames) {
    const Vec3 start = root.transform().position();
    movement->SetInput(stick);
    for (int i = 0; i < frames; ++i) world.Step(kDt);
    const Vec3 d = root.transform().position() - start;
    return std::sqrt(d.x * d.x + d.z * d.z);
  }
};

TEST_F(MovementTest, StickAngleGivesModelYawWithTheOffset) {
  movement->rotationOffset = 90;
  const struct {
    Vec2 stick;
    float yaw;
  } cases[] = {{{0, 1}, 0}, {{1, 0}, 90}, {{0, 0}, 90}, {{-1, 0}, 270}, {{0, -1}, 180}};
  for (const auto& c : cases) {
    GameAction::JoystickPressed.Raise();
    movement->SetInput(c.stick);
    world.Step(kDt);
    EXPECT_NEAR(engine::WrapDegrees(ModelYaw() + 0.01f), c.yaw + 0.01f, 0.05f)
        << c.stick.x << "," << c.stick.y;
  }
  // Turning is at a constant rate: 20 degrees a second is a third of a degree per frame.
  movement->RotationSpeed = 20;
  movement->SetInput({1, 0});  // 90, from 180
  world.Step(kDt);
  EXPECT_NEAR(ModelYaw(), 180 - 20 * kDt, 1e-3f);
}

TEST_F(MovementTest, ReleasedStickKeepsTheModelFacingItAndStopsTheMiner) {
  movement->rotationOffset = 90;
  GameAction::JoystickPressed.Raise();
  movement->SetInput({-1, 0});
  world.Step(kDt);
  EXPECT_TRUE(animator->GetBool("running"));
  GameAction::JoystickReleased.Raise({-1, 0});
  const Vec3 at = root.transform().position();
  movement->SetInput({0, 0});  // the stick reads zero once released
  world.Step(kDt);
  world.Step(kDt);
  EXPECT_NEAR(ModelYaw(), 270, 0.05f);
  EXPECT_FALSE(animator->GetBool("running"));
  EXPECT_EQ(root.transform().position(), at);
}

TEST_F(MovementTest, ATapKeepsTheFacingInsteadOfTurningToTheOffset) {
  movement->rotationOffset = 90;
  const float placed = ModelYaw();
  // A tap before any steering keeps the facing the miner was placed with.
  GameAction::JoystickPressed.Raise();
  world.Step(kDt);
  GameAction::JoystickReleased.Raise({0, 0});
  world.Step(kDt);
  EXPECT_NEAR(ModelYaw(), placed, 0.05f);

  GameAction::JoystickPressed.Raise();
  movement->SetInput({0, -1});  // 180
  world.Step(kDt);
  // The finger comes back to the centre before letting go: still 180, then a tap: still 180.
  movement->SetInput({0, 0});
  world.Step(kDt);
  GameAction::JoystickReleased.Raise({0, 0});
  world.Step(kDt);
  GameAction::JoystickPressed.Raise();
  world.Step(kDt);
  GameAction::JoystickReleased.Raise({0, 0});
  world.Step(kDt);
  EXPECT_NEAR(ModelYaw(), 180, 0.05f);
}

TEST_F(MovementTest, HalfAStickIsHalfTheSpeed) {
  EXPECT_FLOAT_EQ(movement->MovementSpeed, 5);
  EXPECT_NEAR(Run({1, 0}, 60), 5.0f, 1e-3f);
  EXPECT_NEAR(Run({0, 0.5f}, 60), 2.5f, 1e-3f);
  EXPECT_NEAR(Run({0.3f, -0.4f}, 60), 2.5f, 1e-3f);
}

TEST_F(MovementTest, ASpeedPurchaseIsUsedFromTheNextFrame) {
  PlayerUpgradesScript::Player_Speed_Level(world, 2);
  EXPECT_FLOAT_EQ(movement->MovementSpeed, 5);  // nothing re-reads before the event
  GameAction::UpgradeBought.Raise();
  EXPECT_FLOAT_EQ(movement->MovementSpeed, 6);
  EXPECT_NEAR(Run({1, 0}, 1), 6 * kDt, 1e-5f);
  // Without a row of the kind the speed keeps its value.
  tuning->upgradesParamaeters.clear();
  PlayerUpgradesScript::Player_Speed_Level(world, 5);
  GameAction::UpgradeBought.Raise();
  EXPECT_FLOAT_EQ(movement->MovementSpeed, 6);
}

TEST_F(MovementTest, ADeadMinerIsFrozenAndRunningKeepsItsValue) {
  GameAction::JoystickPressed.Raise();
  movement->SetInput({1, 0});
  world.Step(kDt);
  ASSERT_TRUE(animator->GetBool("running"));
  GameAction::LevelFailed.Raise();
  EXPECT_TRUE(movement->IsDead);
  world.Step(kDt);
  EXPECT_TRUE(animator->IsInState("die"));
  const Vec3 at = root.transform().position();
  const float yaw = ModelYaw();
  movement->SetInput({0, 1});
  for (int i = 0; i < 10; ++i) world.Step(kDt);
  EXPECT_EQ(root.transform().position(), at);
  EXPECT_FLOAT_EQ(ModelYaw(), yaw);
  movement->SetInput({0, 0});
  world.Step(kDt);
  EXPECT_TRUE(animator->GetBool("running"));
}

TEST_F(MovementTest, ATeleportLandsAtOnceAndItsHeightIsCorrectedNextFrame) {
  GameAction::TelportPlayerWhenFaded.Raise({30, 2, -40});
  EXPECT_EQ(root.transform().position(), Vec3(30, 2, -40));
  EXPECT_TRUE(movement->CanManageMoving);
  EXPECT_TRUE(root.GetComponent<engine::CharacterController>()->enabled());
  world.Step(kDt);
  EXPECT_EQ(root.transform().position(), Vec3(30, 0, -40));
}

// Records where the miner stood each time the controller went off and on again.
struct ProbeController : engine::CharacterController {
  std::vector<std::pair<bool, Vec3>> switches;
  void OnDisable() override {
    switches.emplace_back(false, transform().position());
    CharacterController::OnDisable();
  }
  void OnEnable() override {
    switches.emplace_back(true, transform().position());
    CharacterController::OnEnable();
  }
};

// The jump is written with the controller off, and the next run starts where the miner landed.
TEST_F(MovementTest, ATeleportJumpsWithTheControllerOff) {
  engine::GameObject& other = world.CreateObject("Other");
  other.transform().SetPosition({1, 0, 2});
  auto& probe = other.AddComponent<ProbeController>();
  auto& mover = other.AddComponent<PlayerMovementManager>();
  mover.dataContainerAsset = tuning;
  mover.modelTransform = &world.CreateObject("Other Model", &other);
  world.Step(kDt);
  probe.switches.clear();
  GameAction::TelportPlayerWhenFaded.Raise({30, 0, -40});
  EXPECT_EQ(probe.switches,
            (std::vector<std::pair<bool, Vec3>>{{false, {1, 0, 2}}, {true, {30, 0, -40}}}));
  EXPECT_TRUE(probe.enabled());
  mover.SetInput({0, 1});
  for (int i = 0; i < 6; ++i) world.Step(kDt);
  EXPECT_NEAR(other.transform().position().x, 30.0f, 1e-4f);
  EXPECT_GT(other.transform().position().z, -40.0f + 0.4f);
}

// In fight mode the model closes a fixed fraction (frame time x RotationSpeed) of the angle left
// each frame.
TEST_F(MovementTest, FightModeTurnsAFractionOfTheWayEachFrame) {
  engine::GameObject& monster = world.CreateObject("Monster");
  monster.transform().SetPosition({-4, 0, 0});  // 90 degrees off the model's +Z
  movement->RotationSpeed = 15;                 // dt x 15 = 0.25
  GameAction::FightModeEnabled.Raise(&monster);
  const engine::Quat target = engine::LookRotation(Vec3(-1, 0, 0));
  float left = 90.0f;
  for (int frame = 1; frame <= 4; ++frame) {
    world.Step(kDt);
    left *= 0.75f;
    EXPECT_NEAR(engine::AngleBetween(model.transform().rotation(), target), left, 0.05f) << frame;
  }
}

TEST_F(MovementTest, FightModeFacesTheMonsterWhileRunningWithTheStick) {
  engine::GameObject& monster = world.CreateObject("Monster");
  monster.transform().SetPosition({-4, 0, 0});
  movement->RotationSpeed = 60;  // dt x 60 = 1: the slerp lands in one frame
  GameAction::FightModeEnabled.Raise(&monster);
  movement->SetInput({0, 1});
  world.Step(kDt);
  // The miner moved first this frame, then looked from where it stands.
  const Vec3 at = root.transform().position();
  EXPECT_GT(at.z, 0);
  EXPECT_LT(engine::AngleBetween(model.transform().rotation(),
                                 engine::LookRotation(monster.transform().position() - at)),
            0.05f);
  EXPECT_NEAR(ModelYaw(), 270, 2.0f);
  // A destroyed target leaves the model as it is; leaving fight mode goes back to the stick.
  world.Destroy(&monster);
  world.Step(kDt);
  const float yaw = ModelYaw();
  world.Step(kDt);
  EXPECT_FLOAT_EQ(ModelYaw(), yaw);
  GameAction::FightModeDisabled.Raise();
  GameAction::JoystickPressed.Raise();
  movement->rotationOffset = 90;
  movement->RotationSpeed = 1e6f;
  world.Step(kDt);
  EXPECT_NEAR(engine::WrapDegrees(ModelYaw() + 1), 1, 0.05f);
}

}  // namespace
}  // namespace delve::game
