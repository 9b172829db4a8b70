#pragma once
// Progression events for unlocks and purchases, all with the status Start.
#include <cstdint>
#include <string>

namespace delve::engine {
class World;
}

namespace delve::game {

class ProgressionAnalytics {
 public:
  ProgressionAnalytics() = delete;

  static void MachineUnlockedEvent(engine::World& world, const std::string& name_of_machine);
  static void SpawnerUpgradeSlotsBought(engine::World& world, const std::string& name_of_upgrader,
                                        int32_t current_level);
  static void NPCBought(engine::World& world, const std::string& npc_name);
};

}  // namespace delve::game
