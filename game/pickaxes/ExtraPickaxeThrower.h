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

// A one-shot pickaxe picked up in the mine: created in the miner's hand, thrown by the next
// release of the stick (the same throw animation as the main pickaxe), flown straight and spinning
// until it goes too long without a bounce, uses up its bounces or explodes. It never comes back.
// The flight is PickaxeFlight's, as the main pickaxe's is.
class ExtraPickaxeThrower : public PickaxeFlight {
 public:
  // Only IN_HAND, ANIMATION and THROWING are ever entered.
  enum class EPickaxeState : int32_t {
    IN_HAND = 0,
    HOLDING = 1,
    ANIMATION = 2,
    THROWING = 3,
    ATTACH_TO_HAND = 4,
    DISABLED = 5,
  };
  enum class EPickaxeType : int32_t { MAIN = 0, EXTRA = 1, TNT = 2 };

  EPickaxeState PickaxeState = EPickaxeState::IN_HAND;
  EPickaxeType pickaxeType = EPickaxeType::EXTRA;

  ExtraPickaxeThrower() : PickaxeFlight("ExtraPickaxeThrower") {}

  void SetAnimatorForPickaxe(engine::Animator* playerAnimator) { animator = playerAnimator; }
  void SetModelTransformForPickaxe(engine::GameObject* model) { modelTransform = model; }
  void ManageMoving();
  void ManageRotating();

  void Start() override;
  void FixedUpdate() override;
  void Update() override;

 private:
  void ShootFromAnim(engine::Vec2 t);
  void AnimationShouldThrow();
  void DestroyExtraPickaxe(ExtraPickaxeThrower* thrower);
  void SetColorOfTrail(engine::Color color);

  engine::SubscriptionSet hub_;
};

}  // namespace delve::game
