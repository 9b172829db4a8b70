/*
 * Describes the tuning data to the engine's registry, from the inside out: the upgrade kinds, the
 * table row that uses them, then the asset that holds the rows. Each entry ties a text name to a
 * member, and some add a range for the value.
 */
#include "game/core/CoreRegistration.h"

#include "game/core/DataContainerAsset.h"

namespace delve::game {

void RegisterCoreTypes(engine::ComponentRegistry& registry) {
  // The numbers are written out here and not taken from the enum, so a new or renumbered kind has
  // to be changed in both places.
  registry.Enum<EPlayerUpgrade_Type>("EPlayerUpgrade_Type", {{"PICKAXE_DURABILITY", 0},
                                                             {"PICKAXE_PENETRATION", 1},
                                                             {"PICKAXE_MOVEMENT_SPEED", 2},
                                                             {"PLAYER_MOVEMENT_SPEED", 3}});
  registry.Record<UpgradesParamaeters>("UpgradesParamaeters")
      .Field("upgrade_Type", &UpgradesParamaeters::upgrade_Type)
      .Field("startGemsAmount", &UpgradesParamaeters::startGemsAmount)
      .Field("cashByLevelMultiplier", &UpgradesParamaeters::cashByLevelMultiplier)
      .Field("howMuchToAddPerLevel", &UpgradesParamaeters::howMuchToAddPerLevel);
  using D = DataContainerAsset;
  // Speeds, the blast radius and Parabola_Duration are declared positive, while counts, delays and
  // Pickaxe_RotationSpeed may be zero. Gem_MagnetReach in particular has to accept 0, its default,
  // because that value turns the magnet off. Fields such as Parabola_Height and
  // upgrader_scale_of_gems carry no range, so code reading them cannot count on one from here.
  registry.DataAsset<D>("DataContainerAsset")
      .Field("PlayerBaseMovementSpeed", &D::PlayerBaseMovementSpeed,
             engine::FieldRange::Positive(1000))
      .Field("Pickaxe_RotationSpeed", &D::Pickaxe_RotationSpeed,
             engine::FieldRange::NonNegative(100000))
      .Field("Pickaxe_ThrowingSpeed", &D::Pickaxe_ThrowingSpeed, engine::FieldRange::Positive(1000))
      .Field("Pickaxe_BackSpeed", &D::Pickaxe_BackSpeed, engine::FieldRange::Positive(1000))
      .Field("Pickaxe_BaseReflectionCount", &D::Pickaxe_BaseReflectionCount,
             engine::FieldRange::NonNegative(1000))
      .Field("ExtraPickaxe_BaseReflectionCount", &D::ExtraPickaxe_BaseReflectionCount,
             engine::FieldRange::NonNegative(1000))
      .Field("TNTPickaxe_RadiusToDestroy", &D::TNTPickaxe_RadiusToDestroy,
             engine::FieldRange::Positive(1000))
      .Field("TNTPickaxe_DelayBetweenDestroyingMinerals",
             &D::TNTPickaxe_DelayBetweenDestroyingMinerals, engine::FieldRange::NonNegative(60))
      .Field("DroppedMaterialForceRandomnessRange", &D::DroppedMaterialForceRandomnessRange)
      .Field("DroppedMaterialUpForceMultiplier", &D::DroppedMaterialUpForceMultiplier)
      .Field("Parabola_Duration", &D::Parabola_Duration, engine::FieldRange::Positive(60))
      .Field("Parabola_Height", &D::Parabola_Height)
      .Field("upgradesParamaeters", &D::upgradesParamaeters)
      .Field("upgrader_upgrade_visual_money_put_count", &D::upgrader_upgrade_visual_money_put_count,
             engine::FieldRange::NonNegative(1000))
      .Field("upgrader_delay_between_spawn_money", &D::upgrader_delay_between_spawn_money,
             engine::FieldRange::NonNegative(60))
      .Field("upgrader_scale_of_gems", &D::upgrader_scale_of_gems)
      .Field("Gem_MagnetReach", &D::Gem_MagnetReach, engine::FieldRange::NonNegative(100))
      .Field("Gem_MagnetDelay", &D::Gem_MagnetDelay, engine::FieldRange::NonNegative(60));
}

}  // namespace delve::game
