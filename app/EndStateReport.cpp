/*
 * Gathers the state of a world into one JSON object that a script can check after a run.
 * EndStateReport walks the object hierarchy to count tags and components, then adds the sections
 * that two helpers build by querying the world for the fight and the pickaxes, and ends with
 * render figures and preferences. Objects whose destruction has been requested can still be found
 * in the world, so the counts, the monster blocks and the pickaxes leave them out. Some keys are
 * written just when their source exists, so a reader must allow for their absence.
 */
#include "app/EndStateReport.h"

#include <map>
#include <utility>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/SceneManager.h"
#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"
#include "engine/storage/Preferences.h"
#include "game/autoplay/Autopilot.h"
#include "game/combat/EnemyManager.h"
#include "game/combat/PlayerFightMonstersManager.h"
#include "game/mine/MineralManager.h"
#include "game/pickaxes/ExtraPickaxeThrower.h"
#include "game/pickaxes/PickaxesPlayerManager.h"

namespace delve::app {

namespace {

// The fight as a player (or a script) would read the screen: hearts, monsters and their states,
// and which unbroken blocks still hold a monster.
nlohmann::json FightReport(engine::World& world) {
  const auto& registry = engine::ComponentRegistry::Global();
  nlohmann::json fight = nlohmann::json::object();
  // Without this component "hearts" and "state" are missing, while "monsters" and "monsterBlocks"
  // are still written.
  if (auto* player = world.FindObjectOfType<game::PlayerFightMonstersManager>()) {
    fight["hearts"] = player->CurrentHP;
    fight["state"] = std::string(registry.EnumName(player->FightingState));
  }
  // A default json value is null. Starting from array() makes a mine without monsters read as []
  // instead.
  nlohmann::json monsters = nlohmann::json::array();
  for (game::EnemyManager* monster : world.FindObjectsOfType<game::EnemyManager>()) {
    const engine::Vec3 p = monster->transform().position();
    monsters.push_back({{"position", {p.x, p.y, p.z}},
                        {"state", std::string(registry.EnumName(monster->enemyState))}});
  }
  fight["monsters"] = monsters;
  nlohmann::json blocks = nlohmann::json::array();
  for (game::MineralManager* block : world.FindObjectsOfType<game::MineralManager>()) {
    if (!block->ShouldDropMonsters || block->gameObject().IsDestroyRequested()) continue;
    const engine::Vec3 p = block->transform().position();
    // Height is dropped: a block at (2, 0, 5) becomes [2, 5], while the monsters above keep all
    // three coordinates.
    blocks.push_back({p.x, p.z});
  }
  fight["monsterBlocks"] = blocks;
  return fight;
}

// The extra pickaxes as a player (or a script) would find them: pick-ups lying in the mine by kind
// and place, the one in the miner's hand, and those in flight.
nlohmann::json PickaxesReport(engine::World& world) {
  // Pairs each tag with the kind written to the report. The line for the pickaxe in hand tests the
  // TNT tag by itself, so a new kind has to be added there too.
  static constexpr std::pair<const char*, const char*> kKinds[] = {{"Pickaxe_Extra", "extra"},
                                                                   {"Pickaxe_TNT", "tnt"}};
  nlohmann::json pickups = nlohmann::json::array();
  nlohmann::json flying = nlohmann::json::array();
  for (const auto& [tag, kind] : kKinds) {
    for (engine::GameObject* object : world.FindObjectsWithTag(tag)) {
      if (object->IsDestroyRequested()) continue;
      const engine::Vec3 p = object->transform().position();
      const auto* thrower = object->GetComponent<game::ExtraPickaxeThrower>();
      // The same tags cover both cases, and the thrower component tells them apart: without one
      // the object is a pick-up, with one it is listed as flying just while its state is THROWING.
      if (thrower == nullptr) {
        pickups.push_back({{"kind", kind}, {"position", {p.x, p.z}}});
      } else if (thrower->PickaxeState == game::ExtraPickaxeThrower::EPickaxeState::THROWING) {
        flying.push_back({{"kind", kind}, {"position", {p.x, p.z}}});
      }
    }
  }
  // Stays null when no extra pickaxe is held, so "inHand" is present in either case.
  nlohmann::json held = nullptr;
  if (auto* manager = world.FindObjectOfType<game::PickaxesPlayerManager>()) {
    const engine::GameObject* current = manager->CurrentTemplate.get();
    // Both the flag and the template are needed, and the null test must come before CompareTag.
    // Any tag but the TNT one reads as "extra".
    if (manager->IsAdditionalPickaxeGetted && current != nullptr)
      held = current->CompareTag("Pickaxe_TNT") ? "tnt" : "extra";
  }
  return {{"pickups", pickups}, {"inHand", held}, {"flying", flying}};
}

}  // namespace

nlohmann::json EndStateReport(engine::World& world, int frames,
                              const std::optional<ReportEvent>& event, bool autopilot) {
  nlohmann::json report;
  report["frames"] = frames;
  report["time"] = world.time().time;
  report["scene"] = world.Get<engine::SceneManager>().activeScenePath();
  if (event)
    report["event"] = {{"name", event->name}, {"frame", event->frame}, {"time", event->time}};
  std::map<std::string, int> tags, components;
  const auto& registry = engine::ComponentRegistry::Global();
  world.VisitHierarchy(false, [&](engine::GameObject& object) {
    if (object.IsDestroyRequested()) return true;
    if (object.tag() != engine::kUntagged) ++tags[object.tag()];
    for (const auto& component : object.components()) {
      // A disabled component is left out like a destroyed one, so the totals tell what is active,
      // not what is attached.
      if (component->IsDestroyed() || !component->enabled()) continue;
      // typeid applied to a reference gives the run-time type, so each component is counted under
      // its concrete registered name. A type the registry does not know is skipped.
      const engine::Component& c = *component;
      if (const auto* info = registry.FindComponent(typeid(c))) ++components[info->name];
    }
    return true;
  });
  report["tags"] = tags;
  report["components"] = components;
  // Without an object tagged "Player" the key is left out.
  if (engine::GameObject* player = world.FindWithTag("Player")) {
    const engine::Vec3 p = player->transform().position();
    report["player"] = {p.x, p.y, p.z};
  }
  report["fight"] = FightReport(world);
  report["pickaxes"] = PickaxesReport(world);
  if (autopilot) report["autopilot"] = world.Get<game::Autopilot>().Report();
  // What the frame submits to the renderer: the last drawn frame with a window, else the CPU
  // side alone (no draw calls of labels, overlays and passes then).
  auto& render = world.Get<engine::RenderSystem>();
  // A headless run with --screenshot has a hidden window and so counts as drawn. The flag goes
  // into the report because the two sources of figures cannot be compared with each other.
  const bool drawn = render.window() != nullptr;
  const engine::RenderStats stats = drawn ? render.lastFrameStats() : render.CollectFrameStats();
  report["render"] = {{"drawCalls", stats.drawCalls},
                      {"instances", stats.instances},
                      {"culled", stats.culled},
                      {"drawn", drawn}};
  // Starts as an object so that an empty store gives {} and not null.
  nlohmann::json saved = nlohmann::json::object();
  for (const auto& [key, value] : engine::Preferences::Of(world).List()) saved[key] = value;
  report["preferences"] = saved;
  return report;
}

}  // namespace delve::app
