/*
 * Binds the combat components, their state enums and their fields to names used in data, with
 * limits on the numeric fields. Each enum is registered just before the component whose state
 * field uses it. The names and numbers here are the link between stored data and the C++ members,
 * so renaming a member in C++ alone leaves the data's name as it was.
 */
#include "game/combat/CombatRegistration.h"

#include "game/combat/EnemiesAnimationEventsInvoker.h"
#include "game/combat/EnemyManager.h"
#include "game/combat/PlayerFightMonstersManager.h"

namespace delve::game {

void RegisterCombatComponents(engine::ComponentRegistry& registry) {
  using E = EnemyManager;
  // Each state name is paired with its number by hand, so a change to the C++ enum has to be
  // repeated here.
  registry.Enum<E::EEnemyState>("EEnemyState",
                                {{"IDLE", 0}, {"CHASING", 1}, {"ATTACK", 2}, {"DEAD", 3}});
  registry.Component<E>("EnemyManager")
      .Field("RotationSpeed", &E::RotationSpeed, engine::FieldRange::NonNegative(100000))
      .Field("DelayBetweenStartChasing", &E::DelayBetweenStartChasing,
             engine::FieldRange::NonNegative(600))
      .Field("DistanceToAttackPlayer", &E::DistanceToAttackPlayer,
             engine::FieldRange::NonNegative(100))
      .Field("PickaxeLayerMask", &E::PickaxeLayerMask)
      .Field("ParticlesOnDeath", &E::ParticlesOnDeath)
      .Field("EnemyPlane", &E::EnemyPlane)
      .Field("KindName", &E::KindName)
      .Field("enemyState", &E::enemyState);
  using I = EnemiesAnimationEventsInvoker;
  // ScaleDuration serves as both a tween length and a destroy delay, hence no negative values.
  // ParticlesOnDeath is this component's own field, separate from the ones of that name on the
  // other two.
  registry.Component<I>("EnemiesAnimationEventsInvoker")
      .Field("ScaleDuration", &I::ScaleDuration, engine::FieldRange::NonNegative(60))
      .Field("ParticlesOnDeath", &I::ParticlesOnDeath)
      .Field("OffsetOfParticles", &I::OffsetOfParticles);
  // The hearts and their effects are found at start; MaxHP is fixed.
  using P = PlayerFightMonstersManager;
  registry.Enum<P::EFightingState>("EFightingState", {{"OFF", 0}, {"ON", 1}, {"DEAD", 2}});
  // CurrentHP is bounded by the class's own MaxHP, so the limit follows that constant.
  // ShakeRelativeScale is the one number here that may go below zero, down to -1.
  registry.Component<P>("PlayerFightMonstersManager")
      .Field("ShakeDuration", &P::ShakeDuration, engine::FieldRange::NonNegative(60))
      .Field("ShakeRelativeScale", &P::ShakeRelativeScale, engine::FieldRange::Between(-1, 10))
      .Field("FadeTime", &P::FadeTime, engine::FieldRange::NonNegative(60))
      .Field("ParticlesOnDeath", &P::ParticlesOnDeath)
      .Field("CurrentHP", &P::CurrentHP, engine::FieldRange::Between(0, P::MaxHP))
      .Field("FightingState", &P::FightingState)
      .Field("CanStillFight", &P::CanStillFight);
}

}  // namespace delve::game
