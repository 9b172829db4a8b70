#include "game/pickaxes/ExtraPickaxeThrower.h"

#include <glm/geometric.hpp>

#include "engine/core/World.h"
#include "game/core/GameAction.h"
#include "game/economy/PlayerUpgradesScript.h"
#include "game/pickaxes/PickaxeRelease.h"

namespace delve::game {

using engine::Vec3;
using State = ExtraPickaxeThrower::EPickaxeState;
using Type = ExtraPickaxeThrower::EPickaxeType;

const DataContainerAsset& ExtraPickaxeThrower::Tuning() const {
  return TuningOrDefaults(dataContainerAsset, "ExtraPickaxeThrower", gameObject().name());
}

void ExtraPickaxeThrower::Start() {
  hub_.Add(GameAction::JoystickReleased.Subscribe(this, &ExtraPickaxeThrower::ShootFromAnim));
  hub_.Add(GameAction::PlayerAnimationThrowPickaxe.Subscribe(
      this, &ExtraPickaxeThrower::AnimationShouldThrow));
  hub_.Add(GameAction::PickaxeReflect.Subscribe(this, &ExtraPickaxeThrower::ManageReflection));
  hub_.Add(
      GameAction::ExtraPickaxeDestroyed.Subscribe(this, &ExtraPickaxeThrower::DestroyExtraPickaxe));
  hub_.Add(
      GameAction::ChangeColorOfPickaxeTrail.Subscribe(this, &ExtraPickaxeThrower::SetColorOfTrail));
  if (engine::Collider* collider = PickaxeCollider.get()) {
    collider->isTrigger = true;
    collider->SetEnabled(false);
  }
  if (ParticlesTrail) ParticlesTrail->SetActive(false);
  SetMovementSpeedOnUpgrade();
}

void ExtraPickaxeThrower::SetMovementSpeedOnUpgrade() {
  const DataContainerAsset& data = Tuning();
  const UpgradesParamaeters* row = data.FindUpgradeRow(EPlayerUpgrade_Type::PICKAXE_MOVEMENT_SPEED);
  if (row == nullptr) return;
  MovingSpeed = upgrade_rules::Speed(data.Pickaxe_ThrowingSpeed,
                                     PlayerUpgradesScript::Pickaxe_Speed_Level(world()),
                                     row->howMuchToAddPerLevel);
}

void ExtraPickaxeThrower::ShootFromAnim(engine::Vec2 /*t*/) {
  if (PickaxeState != State::IN_HAND) return;
  if (animator) animator->SetTrigger("throw");
  PickaxeState = State::ANIMATION;
}

void ExtraPickaxeThrower::AnimationShouldThrow() {
  // The throw event also fires for every later throw of the main pickaxe and of newer extra
  // pickaxes: one already flying keeps its course.
  if (PickaxeState != State::ANIMATION) return;
  transform().SetParent(nullptr, true);
  directionOfPickaxeMove = modelTransform ? modelTransform->transform().forward() : Vec3(0, 0, 1);
  transform().SetRotation(ShootingPickaxeOnThrowRotation);
  if (engine::Collider* collider = PickaxeCollider.get()) {
    if (modelTransform && pickAxeReflection) {
      const Vec3 axis = modelTransform->transform().position();
      const Vec3 hand = transform().position();
      transform().SetPosition(ClearReleasePoint(world(), *collider, Vec3(axis.x, hand.y, axis.z),
                                                hand, pickAxeReflection->LayersThatReflects));
    }
    collider->isTrigger = false;
    collider->SetEnabled(true);
  }
  if (pickaxeType == Type::EXTRA && pickAxeReflection)
    pickAxeReflection->SetCurrentDirection(directionOfPickaxeMove);
  PickaxeState = State::THROWING;
  if (ParticlesTrail) ParticlesTrail->SetActive(true);
  GameAction::ExtraPickaxeThrown.Raise();
}

void ExtraPickaxeThrower::Update() {
  if (PickaxeState != State::THROWING) return;
  ManageMoving();
  if (gameObject().IsDestroyRequested()) return;
  ManageRotating();
}

void ExtraPickaxeThrower::ManageMoving() {
  const float dt = world().time().deltaTime;
  TimeToHitTimer += dt;
  if (TimeToHitTimer >= TimeToHitSomething) {
    world().Destroy(&gameObject());
    return;
  }
  engine::Transform& t = transform();
  t.SetPosition(t.position() + directionOfPickaxeMove * MovingSpeed * dt);
}

void ExtraPickaxeThrower::ManageRotating() {
  engine::Transform& t = transform();
  const float degrees = world().time().deltaTime * Tuning().Pickaxe_RotationSpeed;
  t.SetRotation(engine::EulerToQuat(Vec3(0, degrees, 0)) * t.rotation());
}

void ExtraPickaxeThrower::ManageReflection(std::string tag, Vec3 newDirection) {
  if (pickaxeType == Type::TNT) return;
  PickAxeReflection* reflection = pickAxeReflection.get();
  if (reflection == nullptr || tag != reflection->gameObject().tag()) return;
  // Two pickaxes of one template share a tag: only the one whose reflection is announcing this
  // bounce follows it.
  if (!reflection->IsAnnouncingBounce()) return;
  TimeToHitTimer = 0.0f;
  directionOfPickaxeMove = engine::NormalizedOrZero(newDirection);
}

void ExtraPickaxeThrower::DestroyExtraPickaxe(ExtraPickaxeThrower* thrower) {
  if (thrower == this) world().Destroy(&gameObject());
}

void ExtraPickaxeThrower::SetColorOfTrail(engine::Color color) {
  if (pickaxeType != Type::EXTRA) return;
  if (PickaxeTrailParticles) PickaxeTrailParticles->SetStartColor(color);
}

}  // namespace delve::game
