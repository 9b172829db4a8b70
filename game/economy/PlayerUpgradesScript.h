#pragma once
// The four upgrade levels, stored in the preference store under fixed keys with no copy in
// memory: every read asks the world's store again, so a purchase is visible at once to every
// reader. A stored level below 0 reads as 0.
#include <cstdint>

#include "engine/core/Component.h"

namespace delve::game {

class PlayerUpgradesScript : public engine::Component {
 public:
  static constexpr const char* pickaxe_durability_store_key = "Pickaxe_Durability";
  static constexpr const char* pickaxe_penetration_store_key = "Pickaxe_Penetration";
  static constexpr const char* pickaxe_speed_store_key = "Pickaxe_Speed";
  static constexpr const char* player_speed_store_key = "Player_Speed";

  static int32_t Pickaxe_Durability_Level(engine::World& world);
  static void Pickaxe_Durability_Level(engine::World& world, int32_t level);
  static int32_t Pickaxe_Penetration_Level(engine::World& world);
  static void Pickaxe_Penetration_Level(engine::World& world, int32_t level);
  static int32_t Pickaxe_Speed_Level(engine::World& world);
  static void Pickaxe_Speed_Level(engine::World& world, int32_t level);
  static int32_t Player_Speed_Level(engine::World& world);
  static void Player_Speed_Level(engine::World& world, int32_t level);
};

}  // namespace delve::game
