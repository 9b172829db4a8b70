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
#include "game/pickaxes/PickaxeFlight.h"

namespace delve::game {

// The miner's own pickaxe: thrown from the hand when the stick is let go (at the release frame of
// the throw animation), flown straight and spinning, bounced by its PickAxeReflection, called back
// (bounces used up, too long without a bounce, passing the miner after a bounce, a short tap, the
// recall button) and caught by the hand again. The flight out and back moves in the physics step.
class PlayerThrowingPickaxeManager : public PickaxeFlight {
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

  // The shared flight fields (tuning, collider, throw rotation, trail, budget, heading,
  // reflection, speed, animator, model) are PickaxeFlight's.
  bool ShouldThrowBackWards = false;
  engine::Ref<engine::GameObject> ShootingPickaxeTransform;
  engine::Ref<engine::GameObject> ShootingPickaxeParentTransform;
  engine::Vec3 ShootingPickaxeBaseLocalPosition{0, 0, 0};
  engine::Quat ShootingPickaxeBaseLocalRotation = engine::kIdentityRotation;
  float TouchTimer = 0.0f;
  float TouchTimeToBackPickaxe = 0.5f;
  EPickaxeState PickaxeState = EPickaxeState::IN_HAND;
  float distanceToPickPickaxeFromAir = 0.25f;
  bool ShouldBeThrownNow = true;

  PlayerThrowingPickaxeManager() : PickaxeFlight("PlayerThrowingPickaxeManager") {}

  void Shoot(engine::Vec2 t);
  void SetBackToHand();
  void AttachToHand();
  void EnableThrowing() { ShouldBeThrownNow = true; }
  void DisableThrowing() { ShouldBeThrownNow = false; }
  void EnableModel();
  void DisableModel();
  // One physics step of the flight out or back; the spin, every frame.
  void ManageMoving();
  void ManageRotating();

  void Start() override;
  void FixedUpdate() override;
  void Update() override;

 private:
  void AnimationShouldThrow();
  void SetColorOfTrail(engine::Color color);
  void OnWinRoomEnter();

  void FlightStep(float step);
  void RecallTap(float dt);
  void ReturnStep(float step);

  engine::SubscriptionSet hub_;
  // The outward flight ran in this frame's physics steps: the recall tap is still read this
  // frame, even when the flight has just ended.
  bool flewThisFrame_ = false;
};

}  // namespace delve::game
