/*
 * Handles a pickaxe's contacts: a hit on a reflecting layer mirrors the heading and is counted,
 * and the count decides between a bounce and the end of the flight. A bounce goes straight to the
 * linked PickaxeFlight and is also raised as an event; the last hit raises ExtraPickaxeDestroyed
 * or PickaxeShouldReturn. Hit limit and damage are read from the upgrade rows at Start and again
 * after a purchase. CurrentDirection has to be set before the first contact, since each bounce is
 * worked out from the heading before it.
 */
#include "game/pickaxes/PickAxeReflection.h"

#include <glm/geometric.hpp>

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "game/core/Extensions.h"
#include "game/core/GameAction.h"
#include "game/economy/PlayerUpgradesScript.h"
#include "game/pickaxes/ExtraPickaxeThrower.h"
#include "game/pickaxes/PickaxeFlight.h"

namespace delve::game {

using engine::Vec3;

void PickAxeReflection::Start() {
  hub_.Add(GameAction::UpgradeBought.Subscribe(
      this, &PickAxeReflection::SetReflectionCountAndDamageOnHitUpgrade));
  hub_.Add(
      GameAction::FightModeEnabled.Subscribe(this, &PickAxeReflection::SetOneReflectionFightMode));
  hub_.Add(GameAction::FightModeDisabled.Subscribe(
      this, &PickAxeReflection::SetBaseAndUpgradesReflections));
  SetReflectionCountAndDamageOnHitUpgrade();
}

void PickAxeReflection::SetFlight(PickaxeFlight* flight) { flight_ = flight; }

void PickAxeReflection::SetReflectionCountAndDamageOnHitUpgrade() {
  if (!dataContainerAsset) return;
  const DataContainerAsset& data = *dataContainerAsset;
  const UpgradesParamaeters* durability =
      data.FindUpgradeRow(EPlayerUpgrade_Type::PICKAXE_DURABILITY);
  // Returning here leaves the damage as it was, not just the hit limit.
  if (durability == nullptr) return;
  const int32_t base =
      IsExtraPickaxe ? data.ExtraPickaxe_BaseReflectionCount : data.Pickaxe_BaseReflectionCount;
  HitCountBeforeDestroy =
      upgrade_rules::HitLimit(base, PlayerUpgradesScript::Pickaxe_Durability_Level(world()),
                              durability->howMuchToAddPerLevel);
  const UpgradesParamaeters* penetration =
      data.FindUpgradeRow(EPlayerUpgrade_Type::PICKAXE_PENETRATION);
  // The new hit limit stands even so; only the damage keeps its old value.
  if (penetration == nullptr) return;
  DamageOnHit = upgrade_rules::DamagePerHit(
      PlayerUpgradesScript::Pickaxe_Penetration_Level(world()), penetration->howMuchToAddPerLevel);
}

void PickAxeReflection::SetOneReflectionFightMode(engine::GameObject* /*target*/) {
  if (!IsExtraPickaxe) HitCountBeforeDestroy = 1;
}

void PickAxeReflection::SetBaseAndUpgradesReflections() {
  SetReflectionCountAndDamageOnHitUpgrade();
}

void PickAxeReflection::OnCollisionEnter(const engine::Collision& collision) {
  if (collision.gameObject == nullptr ||
      !Extensions::IsObjectIn(LayersThatReflects, *collision.gameObject)) {
    return;
  }
  // Without a contact point there is no normal to mirror about, so such a collision is not counted
  // as a hit.
  if (collision.contacts.empty()) return;
  const engine::ContactPoint& contact = collision.contacts.front();
  // Bounces stay in the horizontal plane whatever the slope; a flat floor or ceiling flattens
  // to no normal at all and leaves the direction as it was (the hit still counts).
  const Vec3 n = engine::NormalizedOrZero(Vec3(contact.normal.x, 0.0f, contact.normal.z));
  // A heading of (0.6, 0, 0.8) against a wall with normal (0, 0, -1) becomes (0.6, 0, -0.8).
  CurrentDirection = engine::NormalizedOrZero(engine::Reflect(CurrentDirection, n));
  OnHitAction(CurrentDirection);
  if (ParticlesOnWallHit) {
    // The burst sprays out of the wall, along the flattened normal.
    engine::Instantiate(world(), *ParticlesOnWallHit, contact.point,
                        engine::LookRotation(n, Vec3(0, 1, 0)));
  }
}

void PickAxeReflection::OnHitAction(Vec3 newDirection) {
  HitCount += 1;
  // With a limit of 3, hits one and two bounce and the third ends the flight; with a limit of 1
  // the first hit ends it.
  if (HitCount < HitCountBeforeDestroy) {
    if (PickaxeFlight* flight = flight_.get()) flight->FollowBounce(newDirection);
    // Still announced, for what reacts to any bounce (the sounds).
    GameAction::PickaxeReflect.Raise(gameObject().tag(), newDirection);
    return;
  }
  // Cleared before the events below, so a listener they call already finds WasReflectedMinimumOnce
  // false.
  HitCount = 0;
  if (IsExtraPickaxe) {
    ExtraPickaxeThrower* thrower = GetComponent<ExtraPickaxeThrower>();
    GameAction::ExtraPickaxeDestroyed.Raise(thrower);
  } else {
    GameAction::PickaxeShouldReturn.Raise();
  }
}

void PickAxeReflection::OnTriggerEnter(engine::Collider& other) {
  if (!Extensions::IsObjectIn(LayersThatReflects, other.gameObject())) return;
  // A trigger contact is only announced: it neither turns the pickaxe nor counts as a hit.
  GameAction::PickaxeBackHitSomething.Raise();
}

}  // namespace delve::game
