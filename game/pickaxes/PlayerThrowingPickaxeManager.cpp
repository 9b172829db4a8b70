/*
 * Runs the main pickaxe as a state machine driven by hub signals, physics steps and frames.
 * Letting go of the stick starts the throw animation, the animation's event releases the pickaxe,
 * and FixedUpdate moves it outward until a recall sets BACK_TO_HAND; AttachToHand then makes the
 * next throw possible. Update reads the recall tap, shows the pickaxe between steps and spins it.
 * Start has to run first, since it stores the hand pose that AttachToHand restores.
 */
#include "game/pickaxes/PlayerThrowingPickaxeManager.h"

#include <glm/geometric.hpp>

#include "engine/core/Check.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "game/core/GameAction.h"

namespace delve::game {

using engine::Vec3;
using State = PlayerThrowingPickaxeManager::EPickaxeState;

namespace {
// How near the thrower a returning pickaxe counts as back in the hand.
constexpr float kArrivalDistance = 0.1f;
}  // namespace

void PlayerThrowingPickaxeManager::Start() {
  // Read before a throw can move the pickaxe, because this is the pose it gets back after each
  // flight.
  if (engine::GameObject* pickaxe = ShootingPickaxeTransform.get()) {
    ShootingPickaxeBaseLocalPosition = pickaxe->transform().localPosition();
    ShootingPickaxeBaseLocalRotation = pickaxe->transform().localRotation();
  }
  hub_.Add(GameAction::JoystickReleased.Subscribe(this, &PlayerThrowingPickaxeManager::Shoot));
  hub_.Add(GameAction::PickaxeShouldReturn.Subscribe(this,
                                                     &PlayerThrowingPickaxeManager::SetBackToHand));
  hub_.Add(GameAction::PlayerAnimationThrowPickaxe.Subscribe(
      this, &PlayerThrowingPickaxeManager::AnimationShouldThrow));
  LinkReflection();
  if (engine::Collider* collider = PickaxeCollider.get()) {
    // Disabled, the collider makes no contacts while the pickaxe is carried; AttachToHand disables
    // it again after a flight.
    collider->isTrigger = true;
    collider->SetEnabled(false);
  }
  hub_.Add(GameAction::DisablePickaxeThrowing.Subscribe(
      this, &PlayerThrowingPickaxeManager::OnWinRoomEnter));
  hub_.Add(GameAction::PickaxeBackHitSomething.Subscribe(
      this, &PlayerThrowingPickaxeManager::AttachToHand));
  // The handler is a member of PickaxeFlight, so the object is passed as that base to match the
  // member pointer's class.
  hub_.Add(GameAction::UpgradeBought.Subscribe(static_cast<PickaxeFlight*>(this),
                                               &PickaxeFlight::SetMovementSpeedOnUpgrade));
  hub_.Add(GameAction::ChangeColorOfPickaxeTrail.Subscribe(
      this, &PlayerThrowingPickaxeManager::SetColorOfTrail));
  if (ParticlesTrail) ParticlesTrail->SetActive(false);
  SetMovementSpeedOnUpgrade();
}

void PlayerThrowingPickaxeManager::Shoot(engine::Vec2 /*t*/) {
  // Outside IN_HAND a release is ignored, so letting go of the stick during the animation or the
  // flight starts no second throw.
  if (!ShouldBeThrownNow || PickaxeState != State::IN_HAND) return;
  if (animator) animator->SetTrigger("throw");
  PickaxeState = State::ANIMATION;
}

void PlayerThrowingPickaxeManager::AnimationShouldThrow() {
  // The event arrives over the shared hub, so while PickaxesPlayerManager holds this pickaxe back
  // for an extra one, it must not release it.
  if (!ShouldBeThrownNow) return;
  Vec3 direction = modelTransform ? modelTransform->transform().forward() : Vec3(0, 0, 1);
  if (ShouldThrowBackWards) direction = -direction;
  if (engine::GameObject* pickaxe = ShootingPickaxeTransform.get()) {
    // The body point takes the miner's x and z but the pickaxe's height: a root at (2, 0, 5) and a
    // pickaxe at height 1.2 give (2, 1.2, 5), level with the hand.
    const Vec3 root = transform().position();
    Release(*pickaxe, direction, Vec3(root.x, pickaxe->transform().position().y, root.z), true);
  } else {
    directionOfPickaxeMove = direction;
  }
  PickaxeState = State::THROWING;
}

void PlayerThrowingPickaxeManager::SetBackToHand() {
  TimeToHitTimer = 0.0f;
  // A trigger again, as Start left it: on the way home the pickaxe is moved straight toward the
  // miner by ReturnStep and no longer by Advance.
  if (engine::Collider* collider = PickaxeCollider.get()) collider->isTrigger = true;
  PickaxeState = State::BACK_TO_HAND;
}

// Reached on arrival in ReturnStep, or at once when PickaxeBackHitSomething is raised, wherever
// the pickaxe is then.
void PlayerThrowingPickaxeManager::AttachToHand() {
  ForgetSteps();
  if (pickAxeReflection) pickAxeReflection->ResetHitCount();
  if (engine::Collider* collider = PickaxeCollider.get()) collider->SetEnabled(false);
  if (animator) animator->SetTrigger("attach");
  if (engine::GameObject* pickaxe = ShootingPickaxeTransform.get()) {
    engine::Transform& t = pickaxe->transform();
    engine::GameObject* hand = ShootingPickaxeParentTransform.get();
    // The parent comes first because the stored pose is local to the hand; under another parent
    // the same numbers would mean another place.
    t.SetParent(hand != nullptr ? &hand->transform() : nullptr, false);
    t.SetLocalPosition(ShootingPickaxeBaseLocalPosition);
    t.SetLocalRotation(ShootingPickaxeBaseLocalRotation);
  }
  PickaxeState = State::IN_HAND;
  if (ParticlesTrail) ParticlesTrail->SetActive(false);
}

void PlayerThrowingPickaxeManager::SetColorOfTrail(engine::Color color) { SetTrailColor(color); }

void PlayerThrowingPickaxeManager::OnWinRoomEnter() {
  ShouldBeThrownNow = false;
  DisableModel();
}

void PlayerThrowingPickaxeManager::EnableModel() {
  if (ShootingPickaxeTransform) ShootingPickaxeTransform->SetActive(true);
}

void PlayerThrowingPickaxeManager::DisableModel() {
  if (ShootingPickaxeTransform) ShootingPickaxeTransform->SetActive(false);
}

void PlayerThrowingPickaxeManager::FixedUpdate() { ManageMoving(); }

void PlayerThrowingPickaxeManager::Update() {
  // Touch phases are the frame's, so the recall tap is read here, after the frame's steps.
  if (PickaxeState == State::THROWING || flewThisFrame_) RecallTap(world().time().deltaTime);
  // Cleared only after the tap was read, so a later frame without a flight step does not count as
  // flown.
  flewThisFrame_ = false;
  if (PickaxeState != State::BACK_TO_HAND && PickaxeState != State::THROWING) return;
  if (engine::GameObject* pickaxe = ShootingPickaxeTransform.get())
    ShowBetweenSteps(pickaxe->transform());
  ManageRotating();
}

void PlayerThrowingPickaxeManager::ManageMoving() {
  const float step = world().time().deltaTime;
  engine::GameObject* pickaxe = ShootingPickaxeTransform.get();
  if (pickaxe != nullptr &&
      (PickaxeState == State::THROWING || PickaxeState == State::BACK_TO_HAND))
    BeginStep(pickaxe->transform());
  // A FlightStep that ends in SetBackToHand changes the state, but the else keeps the return from
  // moving the pickaxe in the same step.
  if (PickaxeState == State::THROWING) {
    flewThisFrame_ = true;
    FlightStep(step);
  } else if (PickaxeState == State::BACK_TO_HAND) {
    ReturnStep(step);
  }
}

void PlayerThrowingPickaxeManager::FlightStep(float step) {
  engine::GameObject* pickaxe = ShootingPickaxeTransform.get();
  // There is no transform to give to Advance, so the time limit is counted here.
  if (pickaxe == nullptr) {
    TimeToHitTimer += step;
    if (TimeToHitTimer >= TimeToHitSomething) SetBackToHand();
    return;
  }
  engine::Transform& t = pickaxe->transform();
  if (!Advance(t, step)) {
    SetBackToHand();
    return;
  }
  // Catching in passing needs a bounce first: a fresh throw starts beside the miner and would be
  // caught at once.
  if (pickAxeReflection && pickAxeReflection->WasReflectedMinimumOnce() && modelTransform) {
    const Vec3 a = t.position();
    const Vec3 b = modelTransform->transform().position();
    // Height is left out. A pickaxe at (1, 1.2, 2) and a model at (1.2, 0, 2) are 0.2 apart,
    // within the default 0.25, although their heights differ by 1.2.
    if (glm::distance(Vec3(a.x, 0, a.z), Vec3(b.x, 0, b.z)) < distanceToPickPickaxeFromAir) {
      SetBackToHand();
    }
  }
}

void PlayerThrowingPickaxeManager::RecallTap(float dt) {
  const engine::Input* input = world().Find<engine::Input>();
  if (input == nullptr || input->touchCount() < 1) return;
  // The timer grows while the first finger is down and restarts when it lands, so at kEnded it
  // holds the length of the touch. With the default limit of 0.5, a touch of 0.2 s recalls the
  // pickaxe and one of 0.8 s does not.
  TouchTimer += dt;
  switch (input->GetTouch(0).phase) {
    case engine::TouchPhase::kBegan:
      TouchTimer = 0.0f;
      break;
    case engine::TouchPhase::kEnded:
      if (TouchTimer <= TouchTimeToBackPickaxe) {
        SetBackToHand();
        TouchTimer = 0.0f;
      }
      break;
    default:
      break;
  }
}

void PlayerThrowingPickaxeManager::ReturnStep(float step) {
  engine::GameObject* pickaxe = ShootingPickaxeTransform.get();
  if (!DELVE_CHECK(pickaxe != nullptr,
                   "PlayerThrowingPickaxeManager has no ShootingPickaxeTransform"))
    return;
  engine::Transform& t = pickaxe->transform();
  const Vec3 home = transform().position();
  // The miner's position is read anew each step, so the path bends after a running miner. With a
  // back speed of 10 and a step of 0.02 the pickaxe covers 0.2: from 0.25 away it comes to 0.05
  // and is attached in the same step.
  if (glm::distance(t.position(), home) > kArrivalDistance)
    t.SetPosition(engine::MoveTowards(t.position(), home, Tuning().Pickaxe_BackSpeed * step));
  // Arrival is judged after the move: judged before it, a miner who runs more than the arrival
  // distance between two steps stays that far ahead of a pickaxe that reaches him every step.
  if (glm::distance(t.position(), home) <= kArrivalDistance) AttachToHand();
}

void PlayerThrowingPickaxeManager::ManageRotating() {
  if (engine::GameObject* pickaxe = ShootingPickaxeTransform.get())
    Spin(pickaxe->transform(), world().time().deltaTime);
}

}  // namespace delve::game
