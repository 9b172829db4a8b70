#include "game/pickaxes/PlayerThrowingPickaxeManager.h"

#include <glm/geometric.hpp>

#include "engine/core/Check.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "game/core/GameAction.h"
#include "game/economy/PlayerUpgradesScript.h"
#include "game/pickaxes/PickaxeRelease.h"

namespace delve::game {

using engine::Vec3;
using State = PlayerThrowingPickaxeManager::EPickaxeState;

namespace {
// How near the thrower a returning pickaxe counts as back in the hand.
constexpr float kArrivalDistance = 0.1f;
}  // namespace

const DataContainerAsset& PlayerThrowingPickaxeManager::Tuning() const {
  return TuningOrDefaults(dataContainerAsset, "PlayerThrowingPickaxeManager", gameObject().name());
}

void PlayerThrowingPickaxeManager::Start() {
  if (engine::GameObject* pickaxe = ShootingPickaxeTransform.get()) {
    ShootingPickaxeBaseLocalPosition = pickaxe->transform().localPosition();
    ShootingPickaxeBaseLocalRotation = pickaxe->transform().localRotation();
  }
  hub_.Add(GameAction::JoystickReleased.Subscribe(this, &PlayerThrowingPickaxeManager::Shoot));
  hub_.Add(GameAction::PickaxeShouldReturn.Subscribe(this,
                                                     &PlayerThrowingPickaxeManager::SetBackToHand));
  hub_.Add(
      GameAction::PickaxeReflect.Subscribe(this, &PlayerThrowingPickaxeManager::ManageReflection));
  hub_.Add(GameAction::PlayerAnimationThrowPickaxe.Subscribe(
      this, &PlayerThrowingPickaxeManager::AnimationShouldThrow));
  if (engine::Collider* collider = PickaxeCollider.get()) {
    collider->isTrigger = true;
    collider->SetEnabled(false);
  }
  hub_.Add(GameAction::DisablePickaxeThrowing.Subscribe(
      this, &PlayerThrowingPickaxeManager::OnWinRoomEnter));
  hub_.Add(GameAction::PickaxeBackHitSomething.Subscribe(
      this, &PlayerThrowingPickaxeManager::AttachToHand));
  hub_.Add(GameAction::UpgradeBought.Subscribe(
      this, &PlayerThrowingPickaxeManager::SetMovementSpeedOnUpgrade));
  hub_.Add(GameAction::ChangeColorOfPickaxeTrail.Subscribe(
      this, &PlayerThrowingPickaxeManager::SetColorOfTrail));
  if (ParticlesTrail) ParticlesTrail->SetActive(false);
  SetMovementSpeedOnUpgrade();
}

void PlayerThrowingPickaxeManager::Shoot(engine::Vec2 /*t*/) {
  if (!ShouldBeThrownNow || PickaxeState != State::IN_HAND) return;
  if (animator) animator->SetTrigger("throw");
  PickaxeState = State::ANIMATION;
}

void PlayerThrowingPickaxeManager::AnimationShouldThrow() {
  if (!ShouldBeThrownNow) return;
  engine::GameObject* pickaxe = ShootingPickaxeTransform.get();
  if (pickaxe != nullptr) pickaxe->transform().SetParent(nullptr, true);
  directionOfPickaxeMove = modelTransform ? modelTransform->transform().forward() : Vec3(0, 0, 1);
  if (ShouldThrowBackWards) directionOfPickaxeMove = -directionOfPickaxeMove;
  if (pickaxe != nullptr) pickaxe->transform().SetRotation(ShootingPickaxeOnThrowRotation);
  if (engine::Collider* collider = PickaxeCollider.get()) {
    if (pickaxe != nullptr && pickAxeReflection) {
      engine::Transform& t = pickaxe->transform();
      const Vec3 root = transform().position();
      const Vec3 body(root.x, t.position().y, root.z);
      t.SetPosition(ClearReleasePoint(world(), *collider, body, t.position(),
                                      pickAxeReflection->LayersThatReflects));
    }
    collider->isTrigger = false;
    collider->SetEnabled(true);
  }
  if (pickAxeReflection) pickAxeReflection->SetCurrentDirection(directionOfPickaxeMove);
  PickaxeState = State::THROWING;
  if (ParticlesTrail) ParticlesTrail->SetActive(true);
}

void PlayerThrowingPickaxeManager::SetBackToHand() {
  TimeToHitTimer = 0.0f;
  if (engine::Collider* collider = PickaxeCollider.get()) collider->isTrigger = true;
  PickaxeState = State::BACK_TO_HAND;
}

void PlayerThrowingPickaxeManager::AttachToHand() {
  if (pickAxeReflection) pickAxeReflection->ResetHitCount();
  if (engine::Collider* collider = PickaxeCollider.get()) collider->SetEnabled(false);
  if (animator) animator->SetTrigger("attach");
  if (engine::GameObject* pickaxe = ShootingPickaxeTransform.get()) {
    engine::Transform& t = pickaxe->transform();
    engine::GameObject* hand = ShootingPickaxeParentTransform.get();
    t.SetParent(hand != nullptr ? &hand->transform() : nullptr, false);
    t.SetLocalPosition(ShootingPickaxeBaseLocalPosition);
    t.SetLocalRotation(ShootingPickaxeBaseLocalRotation);
  }
  PickaxeState = State::IN_HAND;
  if (ParticlesTrail) ParticlesTrail->SetActive(false);
}

void PlayerThrowingPickaxeManager::ManageReflection(std::string tag, Vec3 newForward) {
  if (!pickAxeReflection || tag != pickAxeReflection->gameObject().tag()) return;
  TimeToHitTimer = 0.0f;
  directionOfPickaxeMove = engine::NormalizedOrZero(newForward);
}

void PlayerThrowingPickaxeManager::SetMovementSpeedOnUpgrade() {
  const DataContainerAsset& data = Tuning();
  const UpgradesParamaeters* row = data.FindUpgradeRow(EPlayerUpgrade_Type::PICKAXE_MOVEMENT_SPEED);
  if (row == nullptr) return;
  MovingSpeed = upgrade_rules::Speed(data.Pickaxe_ThrowingSpeed,
                                     PlayerUpgradesScript::Pickaxe_Speed_Level(world()),
                                     row->howMuchToAddPerLevel);
}

void PlayerThrowingPickaxeManager::SetColorOfTrail(engine::Color color) {
  if (PickaxeTrailParticles) PickaxeTrailParticles->SetStartColor(color);
}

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

void PlayerThrowingPickaxeManager::Update() {
  if (PickaxeState != State::BACK_TO_HAND && PickaxeState != State::THROWING) return;
  ManageMoving();
  ManageRotating();
}

void PlayerThrowingPickaxeManager::ManageMoving() {
  const float dt = world().time().deltaTime;
  if (PickaxeState == State::THROWING) {
    FlightStep(dt);
  } else if (PickaxeState == State::BACK_TO_HAND) {
    ReturnStep(dt);
  }
}

void PlayerThrowingPickaxeManager::FlightStep(float dt) {
  engine::GameObject* pickaxe = ShootingPickaxeTransform.get();
  TimeToHitTimer += dt;
  if (TimeToHitTimer >= TimeToHitSomething) {
    SetBackToHand();
  } else if (pickaxe != nullptr) {
    engine::Transform& t = pickaxe->transform();
    t.SetPosition(t.position() + directionOfPickaxeMove * MovingSpeed * dt);
    if (pickAxeReflection && pickAxeReflection->WasReflectedMinimumOnce() && modelTransform) {
      const Vec3 a = t.position();
      const Vec3 b = modelTransform->transform().position();
      if (glm::distance(Vec3(a.x, 0, a.z), Vec3(b.x, 0, b.z)) < distanceToPickPickaxeFromAir) {
        SetBackToHand();
      }
    }
  }
  RecallTap(dt);
}

void PlayerThrowingPickaxeManager::RecallTap(float dt) {
  const engine::Input* input = world().Find<engine::Input>();
  if (input == nullptr || input->touchCount() < 1) return;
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

void PlayerThrowingPickaxeManager::ReturnStep(float dt) {
  engine::GameObject* pickaxe = ShootingPickaxeTransform.get();
  if (!DELVE_CHECK(pickaxe != nullptr,
                   "PlayerThrowingPickaxeManager has no ShootingPickaxeTransform"))
    return;
  engine::Transform& t = pickaxe->transform();
  const Vec3 home = transform().position();
  if (glm::distance(t.position(), home) > kArrivalDistance)
    t.SetPosition(engine::MoveTowards(t.position(), home, Tuning().Pickaxe_BackSpeed * dt));
  // Arrival is judged after the move: judged before it, a miner who runs more than the arrival
  // distance between two steps stays that far ahead of a pickaxe that reaches him every step.
  if (glm::distance(t.position(), home) <= kArrivalDistance) AttachToHand();
}

void PlayerThrowingPickaxeManager::ManageRotating() {
  engine::GameObject* pickaxe = ShootingPickaxeTransform.get();
  if (!DELVE_CHECK(pickaxe != nullptr,
                   "PlayerThrowingPickaxeManager has no ShootingPickaxeTransform"))
    return;
  engine::Transform& t = pickaxe->transform();
  const float degrees = Tuning().Pickaxe_RotationSpeed * world().time().deltaTime;
  t.SetRotation(engine::EulerToQuat(Vec3(0, degrees, 0)) * t.rotation());
}

}  // namespace delve::game
