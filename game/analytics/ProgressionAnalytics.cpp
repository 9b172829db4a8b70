/*
 * Reports unlocks and purchases as progression events named by a fixed prefix plus the item's
 * name, sent through the client of the given world.
 */
#include "game/analytics/ProgressionAnalytics.h"

#include "engine/analytics/AnalyticsService.h"
#include "engine/core/World.h"

namespace delve::game {
namespace {

engine::GameAnalyticsClient& Client(engine::World& world) {
  return world.Get<engine::AnalyticsService>().gameAnalytics();
}

}  // namespace

void ProgressionAnalytics::MachineUnlockedEvent(engine::World& world,
                                                const std::string& name_of_machine) {
  // The name is appended as it is, so "Drill" is sent as "Unlocked_Machine_Drill", and renaming a
  // machine starts a new event name.
  Client(world).NewProgressionEvent(engine::GAProgressionStatus::Start,
                                    "Unlocked_Machine_" + name_of_machine);
}

void ProgressionAnalytics::SpawnerUpgradeSlotsBought(engine::World& world,
                                                     const std::string& name_of_upgrader,
                                                     int32_t current_level) {
  // The level travels as a separate argument, so all levels of one upgrader share one event name.
  Client(world).NewProgressionEvent(engine::GAProgressionStatus::Start,
                                    "Bought_Upgrader_" + name_of_upgrader, current_level);
}

void ProgressionAnalytics::NPCBought(engine::World& world, const std::string& npc_name) {
  Client(world).NewProgressionEvent(engine::GAProgressionStatus::Start, "Bought_NPC_" + npc_name);
}

}  // namespace delve::game
