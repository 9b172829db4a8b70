#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/math/MathUtil.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/Collider.h"
#include "game/core/DataContainerAsset.h"
#include "game/pickaxes/PickAxeReflection.h"

namespace delve::game {

// The miner's own pickaxe: thrown from the hand when the stick is let go (at the release frame of
// the throw animation), flown straight and spinning, bounced by its PickAxeReflection, called back
// (bounces used up, too long without a bounce, passing the miner after a bounce, a short tap, the
// recall button) and caught by the hand again.
class PlayerThrowingPickaxeManager : public engine::Component {
 public:
  enum class EPickaxeState : int32_t {
    IN_HAND = 0,
    HOLDING = 1,
    ANIMATION = 2,
    THROWING = 3,
    BACK_TO_HAND = 4,
    ATTACH_TO_HAND = 5,
    DISABLED = 6,
  };

  std::shared_ptr<const DataContainerAsset> dataContainerAsset;
  bool ShouldThrowBackWards = false;
  engine::Ref<engine::GameObject> modelTransform;
  engine::Ref<engine::GameObject> ShootingPickaxeTransform;
  engine::Ref<engine::GameObject> ShootingPickaxeParentTransform;
  engine::Ref<engine::Collider> PickaxeCollider;
  engine::Vec3 ShootingPickaxeBaseLocalPosition{0, 0, 0};
  engine::Quat ShootingPickaxeBaseLocalRotation = engine::kIdentityRotation;
  engine::Quat ShootingPickaxeOnThrowRotation = engine::kIdentityRotation;
  engine::Ref<engine::GameObject> ParticlesTrail;
  float TouchTimer = 0.0f;
  float TouchTimeToBackPickaxe = 0.5f;
  EPickaxeState PickaxeState = EPickaxeState::IN_HAND;
  engine::Ref<engine::Animator> animator;
  float TimeToHitSomething = 3.0f;
  float TimeToHitTimer = 0.0f;
  engine::Vec3 directionOfPickaxeMove{0, 0, 0};
  engine::Ref<PickAxeReflection> pickAxeReflection;
  float distanceToPickPickaxeFromAir = 0.25f;
  bool ShouldBeThrownNow = true;
  float MovingSpeed = 5.0f;
  engine::Ref<engine::ParticleSystem> PickaxeTrailParticles;

  void Shoot(engine::Vec2 t);
  void SetBackToHand();
  void AttachToHand();
  void EnableThrowing() { ShouldBeThrownNow = true; }
  void DisableThrowing() { ShouldBeThrownNow = false; }
  void EnableModel();
  void DisableModel();
  // The per-frame steps: the flight or the return, then the spin.
  void ManageMoving();
  void ManageRotating();

  void Start() override;
  void Update() override;

 private:
  void AnimationShouldThrow();
  void ManageReflection(std::string tag, engine::Vec3 newForward);
  void SetMovementSpeedOnUpgrade();
  void SetColorOfTrail(engine::Color color);
  void OnWinRoomEnter();

  void FlightStep(float dt);
  void RecallTap(float dt);
  void ReturnStep(float dt);
  const DataContainerAsset& Tuning() const;

  engine::SubscriptionSet hub_;
};

}  // namespace delve::game
