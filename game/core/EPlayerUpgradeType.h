#pragma once
#include <cstdint>

namespace delve::game {

// The four upgrade kinds sold on the pads (also reachable as
// PlayerUpgradeIndicator::EPlayerUpgrade_Type).
enum class EPlayerUpgrade_Type : int32_t {
  PICKAXE_DURABILITY = 0,
  PICKAXE_PENETRATION = 1,
  PICKAXE_MOVEMENT_SPEED = 2,
  PLAYER_MOVEMENT_SPEED = 3,
};

}  // namespace delve::game
