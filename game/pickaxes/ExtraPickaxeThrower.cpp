/*
 * Carries an extra pickaxe through a single throw: a joystick release starts the animation, the
 * animation's throw event releases the pickaxe, and from then on the physics step moves it while
 * the frame update shows and spins it. PickaxeState gates each stage, so an event that comes out
 * of turn changes nothing. The object is destroyed when Advance reports its time used up, or when
 * ExtraPickaxeDestroyed names it.
 */
#include "game/pickaxes/ExtraPickaxeThrower.h"

#include <optional>

#include "engine/core/World.h"
#include "game/core/GameAction.h"

namespace delve::game {

using engine::Vec3;
using State = ExtraPickaxeThrower::EPickaxeState;
using Type = ExtraPickaxeThrower::EPickaxeType;

void ExtraPickaxeThrower::Start() {
  hub_.Add(GameAction::JoystickReleased.Subscribe(this, &ExtraPickaxeThrower::ShootFromAnim));
  hub_.Add(GameAction::PlayerAnimationThrowPickaxe.Subscribe(
      this, &ExtraPickaxeThrower::AnimationShouldThrow));
  hub_.Add(
      GameAction::ExtraPickaxeDestroyed.Subscribe(this, &ExtraPickaxeThrower::DestroyExtraPickaxe));
  hub_.Add(
      GameAction::ChangeColorOfPickaxeTrail.Subscribe(this, &ExtraPickaxeThrower::SetColorOfTrail));
  // An explosive pickaxe does not bounce.
  if (pickaxeType != Type::TNT) LinkReflection();
  Holster();
  SetMovementSpeedOnUpgrade();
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
  const Vec3 direction = modelTransform ? modelTransform->transform().forward() : Vec3(0, 0, 1);
  std::optional<Vec3> inside;
  if (modelTransform) {
    const Vec3 axis = modelTransform->transform().position();
    // The model's x and z at the pickaxe's own height, so the search for a clear point runs level
    // from the body to the hand.
    inside = Vec3(axis.x, transform().position().y, axis.z);
  }
  // Only an EXTRA pickaxe gives its reflection the heading, which the first bounce is then worked
  // out from.
  Release(gameObject(), direction, inside, pickaxeType == Type::EXTRA);
  PickaxeState = State::THROWING;
  GameAction::ExtraPickaxeThrown.Raise();
}

void ExtraPickaxeThrower::FixedUpdate() {
  if (PickaxeState != State::THROWING || gameObject().IsDestroyRequested()) return;
  BeginStep(transform());
  ManageMoving();
}

void ExtraPickaxeThrower::Update() {
  if (PickaxeState != State::THROWING || gameObject().IsDestroyRequested()) return;
  ShowBetweenSteps(transform());
  ManageRotating();
}

void ExtraPickaxeThrower::ManageMoving() {
  if (!Advance(transform(), world().time().deltaTime)) world().Destroy(&gameObject());
}

void ExtraPickaxeThrower::ManageRotating() { Spin(transform(), world().time().deltaTime); }

void ExtraPickaxeThrower::DestroyExtraPickaxe(ExtraPickaxeThrower* thrower) {
  // The event carries one thrower but reaches the others too, so each checks that it is the one
  // meant.
  if (thrower == this) world().Destroy(&gameObject());
}

void ExtraPickaxeThrower::SetColorOfTrail(engine::Color color) {
  if (pickaxeType == Type::EXTRA) SetTrailColor(color);
}

}  // namespace delve::game
