/*
 * Binds names to the members of the pickaxe components, so that data can refer to a component, a
 * field or an enum value by string. Each field entry pairs a string with a member pointer:
 * renaming a member leaves stored data valid, changing the string does not. The two state enums
 * are entered ahead of the components that use them. Runtime values such as PickaxeState and the
 * timers are bound beside the settings, so a component can also start from those.
 */
#include "game/pickaxes/PickaxesRegistration.h"

#include "game/pickaxes/ButtonBackToHandInvoker.h"
#include "game/pickaxes/ExtraPickaxeThrower.h"
#include "game/pickaxes/PickAxeReflection.h"
#include "game/pickaxes/PickaxesPlayerManager.h"
#include "game/pickaxes/PlayerAnimationEvents.h"
#include "game/pickaxes/PlayerThrowingPickaxeManager.h"
#include "game/pickaxes/TNTPickaxeManagerOnHit.h"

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
  // These numbers repeat the enumerators in PlayerThrowingPickaxeManager.h by hand, so a state
  // added or renumbered there has to be changed here too.
  registry.Enum<T::EPickaxeState>("EPickaxeState", {{"IN_HAND", 0},
                                                    {"HOLDING", 1},
                                                    {"ANIMATION", 2},
                                                    {"THROWING", 3},
                                                    {"BACK_TO_HAND", 4},
                                                    {"ATTACH_TO_HAND", 5},
                                                    {"DISABLED", 6}});
  // Members inherited from PickaxeFlight, such as MovingSpeed, are bound through T beside the
  // class's own. A loaded base position and rotation last only while no pickaxe is set; otherwise
  // Start overwrites them with the pose found in the hand. TimeToHitSomething has to be positive,
  // because with zero the test "timer >= limit" would already hold on the first step.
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
      .Field("TouchTimeToBackPickaxe", &T::TouchTimeToBackPickaxe,
             engine::FieldRange::NonNegative(60))
      .Field("PickaxeState", &T::PickaxeState)
      .Field("animator", &T::animator)
      .Field("TimeToHitSomething", &T::TimeToHitSomething, engine::FieldRange::Positive(3600))
      .Field("TimeToHitTimer", &T::TimeToHitTimer)
      .Field("directionOfPickaxeMove", &T::directionOfPickaxeMove)
      .Field("pickAxeReflection", &T::pickAxeReflection)
      .Field("distanceToPickPickaxeFromAir", &T::distanceToPickPickaxeFromAir)
      .Field("ShouldBeThrownNow", &T::ShouldBeThrownNow)
      .Field("MovingSpeed", &T::MovingSpeed)
      .Field("PickaxeTrailParticles", &T::PickaxeTrailParticles);

  using X = ExtraPickaxeThrower;
  // Qualified with its class because plain EPickaxeState is taken above, and the two lists differ:
  // 4 is ATTACH_TO_HAND here but BACK_TO_HAND there, and 5 is DISABLED here but ATTACH_TO_HAND
  // there. A number from one must not be read as the other.
  registry.Enum<X::EPickaxeState>("ExtraPickaxeThrower.EPickaxeState", {{"IN_HAND", 0},
                                                                        {"HOLDING", 1},
                                                                        {"ANIMATION", 2},
                                                                        {"THROWING", 3},
                                                                        {"ATTACH_TO_HAND", 4},
                                                                        {"DISABLED", 5}});
  registry.Enum<X::EPickaxeType>("EPickaxeType", {{"MAIN", 0}, {"EXTRA", 1}, {"TNT", 2}});
  // The animator and modelTransform can be bound from data, yet PickaxesPlayerManager also passes
  // the player's own to each copy it spawns.
  registry.Component<X>("ExtraPickaxeThrower")
      .Field("dataContainerAsset", &X::dataContainerAsset)
      .Field("PickaxeCollider", &X::PickaxeCollider)
      .Field("ShootingPickaxeOnThrowRotation", &X::ShootingPickaxeOnThrowRotation)
      .Field("ParticlesTrail", &X::ParticlesTrail)
      .Field("PickaxeState", &X::PickaxeState)
      .Field("TimeToHitSomething", &X::TimeToHitSomething, engine::FieldRange::Positive(3600))
      .Field("TimeToHitTimer", &X::TimeToHitTimer)
      .Field("directionOfPickaxeMove", &X::directionOfPickaxeMove)
      .Field("pickAxeReflection", &X::pickAxeReflection)
      .Field("MovingSpeed", &X::MovingSpeed)
      .Field("pickaxeType", &X::pickaxeType)
      .Field("animator", &X::animator)
      .Field("modelTransform", &X::modelTransform)
      .Field("PickaxeTrailParticles", &X::PickaxeTrailParticles);

  using P = PickaxesPlayerManager;
  // Loading IsAdditionalPickaxeGetted as true makes OnTriggerEnter ignore pick-ups until a hub
  // signal clears it. CurrentTemplate is an output: OnGetAction writes the spawned copy there.
  registry.Component<P>("PickaxesPlayerManager")
      .Field("MainPickaxeThrower", &P::MainPickaxeThrower)
      .Field("ExtraPickaxesToPickLayerMasks", &P::ExtraPickaxesToPickLayerMasks)
      .Field("TemplatesOfAdditionalPickaxes", &P::TemplatesOfAdditionalPickaxes)
      .Field("CurrentTemplate", &P::CurrentTemplate)
      .Field("IsAdditionalPickaxeGetted", &P::IsAdditionalPickaxeGetted)
      .Field("TransformToAttachExtraPickaxe", &P::TransformToAttachExtraPickaxe)
      .Field("playerAnimator", &P::playerAnimator)
      .Field("playerModelTransform", &P::playerModelTransform);

  using B = TNTPickaxeManagerOnHit;
  // The two masks do different jobs: LayersThatReflects decides which contact sets off the blast,
  // OnlyMineralsLayerMask which colliders the blast sphere collects. The private exploded_ is not
  // bound, so a new component starts unexploded.
  registry.Component<B>("TNTPickaxeManagerOnHit")
      .Field("dataContainerAsset", &B::dataContainerAsset)
      .Field("LayersThatReflects", &B::LayersThatReflects)
      .Field("OnlyMineralsLayerMask", &B::OnlyMineralsLayerMask)
      .Field("extraPickaxeThrower", &B::extraPickaxeThrower)
      .Field("ParticlesOnHitToSpawn", &B::ParticlesOnHitToSpawn);

  // Bound by name alone, with no fields for data to fill.
  registry.Component<PlayerAnimationEvents>("PlayerAnimationEvents");
  registry.Component<ButtonBackToHandInvoker>("ButtonBackToHandInvoker");
}

}  // namespace delve::game
