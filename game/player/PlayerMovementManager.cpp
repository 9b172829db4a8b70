/*
 * Moves the miner by the stick, turns its model and sets its running animation. Each frame Update
 * moves first, then turns the model toward the stick or, in fight mode, toward the tracked enemy,
 * and last updates the animation. Hub signals change the flags and the speed that these steps
 * read; death stops all of them. The root object carries the position, while only the model is
 * rotated.
 */
#include "game/player/PlayerMovementManager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Check.h"
#include "engine/core/World.h"
#include "game/core/GameAction.h"
#include "game/economy/PlayerUpgradesScript.h"

namespace delve::game {

using engine::Vec2;
using engine::Vec3;

namespace {
// Minus 180 over pi: turns radians into degrees and reverses the sense of rotation.
constexpr float kRadToNegDeg = -57.29578f;
// Compared with a squared length, so the limit on the length itself is about 0.00001; a stick at
// (0.001, 0) gives 0.000001 and counts as a direction.
constexpr float kRunningThreshold = 9.9999994e-11f;

bool HasDirection(Vec2 v) { return v.x * v.x + v.y * v.y >= kRunningThreshold; }
}  // namespace

void PlayerMovementManager::Start() {
  characterController = GetComponent<engine::CharacterController>();
  animator = GetComponentInChildren<engine::Animator>();
  hub_.Add(GameAction::JoystickPressed.Subscribe(
      this, &PlayerMovementManager::SetManageRotationByJoystickOn));
  hub_.Add(GameAction::JoystickReleased.Subscribe(
      this, &PlayerMovementManager::SetManageRotationByJoystickOff));
  hub_.Add(GameAction::TelportPlayerWhenFaded.Subscribe(
      this, &PlayerMovementManager::MovePlayerToPosition));
  hub_.Add(GameAction::LevelFailed.Subscribe(this, &PlayerMovementManager::SetDieAnim));
  hub_.Add(
      GameAction::UpgradeBought.Subscribe(this, &PlayerMovementManager::SetMovementSpeedOnUpgrade));
  hub_.Add(GameAction::FightModeEnabled.Subscribe(this, &PlayerMovementManager::EnableFightMode));
  hub_.Add(GameAction::FightModeDisabled.Subscribe(this, &PlayerMovementManager::DisableFightMode));
  // The signal covers later purchases; this call applies the level already reached.
  SetMovementSpeedOnUpgrade();
}

void PlayerMovementManager::SetMovementSpeedOnUpgrade() {
  if (!dataContainerAsset) return;
  const UpgradesParamaeters* row =
      dataContainerAsset->FindUpgradeRow(EPlayerUpgrade_Type::PLAYER_MOVEMENT_SPEED);
  // Without an asset or a matching row, MovementSpeed keeps the value it had.
  if (row == nullptr) return;
  MovementSpeed = upgrade_rules::Speed(dataContainerAsset->PlayerBaseMovementSpeed,
                                       PlayerUpgradesScript::Player_Speed_Level(world()),
                                       row->howMuchToAddPerLevel);
}

void PlayerMovementManager::SetManageRotationByJoystickOn() {
  ShouldManageRotationByJoystick = true;
}

void PlayerMovementManager::SetManageRotationByJoystickOff(Vec2 releasedInput) {
  // A tap releases a zero direction: the miner keeps the way it faces instead of turning to the
  // offset's angle.
  if (HasDirection(releasedInput)) lastJoystickInput = releasedInput;
  ShouldManageRotationByJoystick = false;
}

void PlayerMovementManager::EnableFightMode(engine::GameObject* enemyToTrackTransform) {
  EnemyToTrackTransform = enemyToTrackTransform;
  IsInFightMode = true;
}

void PlayerMovementManager::DisableFightMode() { IsInFightMode = false; }

void PlayerMovementManager::SetDieAnim() {
  if (animator) animator->SetTrigger(animator_die);
  // From here on Update returns at once, so the miner neither moves nor turns, and the running
  // flag is no longer written.
  IsDead = true;
}

void PlayerMovementManager::MovePlayerToPosition(Vec3 pos) {
  CanManageMoving = false;
  // The controller would undo a jump written while it is on.
  engine::CharacterController* controller = characterController.get();
  if (controller != nullptr) controller->SetEnabled(false);
  // The height in pos lasts only until the next ManageMoving, which sets y back to 0.
  transform().SetPosition(pos);
  if (controller != nullptr) controller->SetEnabled(true);
  CanManageMoving = true;
}

void PlayerMovementManager::Update() {
  if (IsDead) return;
  const float dt = world().time().deltaTime;
  ManageMoving(dt);
  if (IsInFightMode) {
    ManageRotatingToTrackedEnemy(dt);
  } else {
    ManageRotating(dt);
  }
  ManageAnimation();
}

void PlayerMovementManager::ManageMoving(float dt) {
  if (!CanManageMoving) return;
  if (engine::CharacterController* controller = characterController.get()) {
    controller->Move(Vec3(input.x * MovementSpeed * dt, 0.0f, input.y * MovementSpeed * dt));
  }
  const Vec3 p = transform().position();
  // Height is pinned to 0 after the move, so whatever the controller does on steps or slopes
  // cannot lift the miner.
  transform().SetPosition(Vec3(p.x, 0.0f, p.z));
}

void PlayerMovementManager::ManageRotating(float dt) {
  engine::GameObject* model = modelTransform.get();
  if (!DELVE_CHECK(model != nullptr, "PlayerMovementManager has no modelTransform")) return;
  // The last real direction is kept, so the model finishes its turn after the stick is let go.
  if (ShouldManageRotationByJoystick && HasDirection(input)) lastJoystickInput = input;
  const Vec2 v = lastJoystickInput;
  if (!HasDirection(v)) return;  // never steered yet: keep the facing the miner was placed with
  // With an offset of 90, stick right (1, 0) gives 90 - 0 = 90 and stick up (0, 1) gives 90 - 90 =
  // 0.
  const float yaw = rotationOffset + std::atan2(v.y, v.x) * kRadToNegDeg;
  engine::Transform& t = model->transform();
  const Vec3 euler = t.eulerAngles();
  // The model's present x and z angles go into the target, so that only the yaw is steered.
  const engine::Quat target = engine::EulerToQuat(Vec3(euler.x, yaw, euler.z));
  t.SetRotation(engine::RotateTowards(t.rotation(), target, RotationSpeed * dt));
}

void PlayerMovementManager::ManageRotatingToTrackedEnemy(float dt) {
  engine::GameObject* enemy = EnemyToTrackTransform.get();
  engine::GameObject* model = modelTransform.get();
  if (!DELVE_CHECK(model != nullptr, "PlayerMovementManager has no modelTransform")) return;
  // When the enemy is gone, the model keeps its facing until fight mode ends.
  if (enemy == nullptr) return;
  const Vec3 monster = enemy->transform().position();
  const Vec3 root = transform().position();
  const Vec3 d(monster.x - root.x, 0.0f, monster.z - root.z);
  const engine::Quat target = engine::LookRotation(d, Vec3(0, 1, 0));
  engine::Transform& t = model->transform();
  // Here RotationSpeed sets the share of the remaining turn, not a step size as in ManageRotating:
  // 10 at 0.02 s turns a fifth of the way. The cap matters on long frames, where 10 at 0.2 s would
  // give 2 and overshoot the target.
  t.SetRotation(engine::Slerp(t.rotation(), target, std::min(dt * RotationSpeed, 1.0f)));
}

void PlayerMovementManager::ManageAnimation() {
  if (!animator) return;
  // Uses the same limit as HasDirection, so the run animation and the turning react to the same
  // smallest stick input.
  animator->SetBool(animator_running, !(input.x * input.x + input.y * input.y < kRunningThreshold));
}

}  // namespace delve::game
