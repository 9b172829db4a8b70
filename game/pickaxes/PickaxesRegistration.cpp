#include "game/pickaxes/PickaxesRegistration.h"

#include "game/pickaxes/ButtonBackToHandInvoker.h"
#include "game/pickaxes/PickAxeReflection.h"
#include "game/pickaxes/PlayerAnimationEvents.h"
#include "game/pickaxes/PlayerThrowingPickaxeManager.h"

namespace delve::game {

void RegisterPickaxesComponents(engine::ComponentRegistry& registry) {
  using R = PickAxeReflection;
  registry.Component<R>("PickAxeReflection")
      .Field("dataContainerAsset", &R::dataContainerAsset)
      .Field("LayersThatReflects", &R::LayersThatReflects)
      .Field("HitCountBeforeDestroy", &R::HitCountBeforeDestroy)
      .Field("HitCount", &R::HitCount)
      .Field("CurrentDirection", &R::CurrentDirection)
      .Field("IsExtraPickaxe", &R::IsExtraPickaxe)
      .Field("DamageOnHit", &R::DamageOnHit)
      .Field("ParticlesOnWallHit", &R::ParticlesOnWallHit);

  using T = PlayerThrowingPickaxeManager;
  registry.Enum<T::EPickaxeState>("EPickaxeState", {{"IN_HAND", 0},
                                                    {"HOLDING", 1},
                                                    {"ANIMATION", 2},
                                                    {"THROWING", 3},
                                                    {"BACK_TO_HAND", 4},
                                                    {"ATTACH_TO_HAND", 5},
                                                    {"DISABLED", 6}});
  registry.Component<T>("PlayerThrowingPickaxeManager")
      .Field("dataContainerAsset", &T::dataContainerAsset)
      .Field("ShouldThrowBackWards", &T::ShouldThrowBackWards)
      .Field("modelTransform", &T::modelTransform)
      .Field("ShootingPickaxeTransform", &T::ShootingPickaxeTransform)
      .Field("ShootingPickaxeParentTransform", &T::ShootingPickaxeParentTransform)
      .Field("PickaxeCollider", &T::PickaxeCollider)
      .Field("ShootingPickaxeBaseLocalPosition", &T::ShootingPickaxeBaseLocalPosition)
      .Field("ShootingPickaxeBaseLocalRotation", &T::ShootingPickaxeBaseLocalRotation)
      .Field("ShootingPickaxeOnThrowRotation", &T::ShootingPickaxeOnThrowRotation)
      .Field("ParticlesTrail", &T::ParticlesTrail)
      .Field("TouchTimer", &T::TouchTimer)
      .Field("TouchTimeToBackPickaxe", &T::TouchTimeToBackPickaxe)
      .Field("PickaxeState", &T::PickaxeState)
      .Field("animator", &T::animator)
      .Field("TimeToHitSomething", &T::TimeToHitSomething)
      .Field("TimeToHitTimer", &T::TimeToHitTimer)
      .Field("directionOfPickaxeMove", &T::directionOfPickaxeMove)
      .Field("pickAxeReflection", &T::pickAxeReflection)
      .Field("distanceToPickPickaxeFromAir", &T::distanceToPickPickaxeFromAir)
      .Field("ShouldBeThrownNow", &T::ShouldBeThrownNow)
      .Field("MovingSpeed", &T::MovingSpeed)
      .Field("PickaxeTrailParticles", &T::PickaxeTrailParticles);

  registry.Component<PlayerAnimationEvents>("PlayerAnimationEvents");
  registry.Component<ButtonBackToHandInvoker>("ButtonBackToHandInvoker");
}

}  // namespace delve::game
