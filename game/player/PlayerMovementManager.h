#pragma once
#include <memory>
#include <string>

#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/math/MathUtil.h"
#include "engine/physics/CharacterController.h"
#include "game/core/DataContainerAsset.h"
#include "game/player/IInputListener.h"

namespace delve::game {

// Runs the miner over the floor in the stick's direction and turns its visual model: towards the
// live stick while it is held, towards the last released direction otherwise, and towards the
// nearest monster in fight mode. The root only moves; the model child turns.
class PlayerMovementManager : public engine::Component, public IInputListener {
 public:
  std::shared_ptr<const DataContainerAsset> dataContainerAsset;
  engine::Ref<engine::CharacterController> characterController;
  engine::Vec2 input{0, 0};
  float MovementSpeed = 5.0f;
  float RotationSpeed = 20.0f;
  float rotationOffset = 0.0f;
  engine::Ref<engine::GameObject> modelTransform;
  bool ShouldManageRotationByJoystick = false;
  engine::Vec2 lastJoystickInput{0, 0};
  engine::Ref<engine::Animator> animator;
  std::string animator_running = "running";
  std::string animator_die = "die";
  bool IsDead = false;
  bool IsInFightMode = false;
  engine::Ref<engine::GameObject> EnemyToTrackTransform;
  bool CanManageMoving = true;

  void SetInput(engine::Vec2 newInput) override { input = newInput; }

  void SetMovementSpeedOnUpgrade();
  void SetManageRotationByJoystickOn();
  void SetManageRotationByJoystickOff(engine::Vec2 releasedInput);
  void EnableFightMode(engine::GameObject* enemyToTrackTransform);
  void DisableFightMode();
  void SetDieAnim();
  void MovePlayerToPosition(engine::Vec3 pos);

  void Start() override;
  void Update() override;

 private:
  void ManageMoving(float dt);
  void ManageRotating(float dt);
  void ManageRotatingToTrackedEnemy(float dt);
  void ManageAnimation();

  engine::SubscriptionSet hub_;
};

}  // namespace delve::game
