#include "game/economy/PlayerUpgradesScript.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/storage/Preferences.h"

namespace delve::game {
namespace {
// A damaged or edited save may hold a negative level: it would run the miner backwards and give
// the pickaxe negative damage, so it counts as no upgrade.
int32_t Read(engine::World& world, const char* key) {
  return std::max(0, engine::Preferences::Of(world).GetInt(key, 0));
}
void Write(engine::World& world, const char* key, int32_t value) {
  engine::Preferences::Of(world).SetInt(key, value);
}
}  // namespace

int32_t PlayerUpgradesScript::Pickaxe_Durability_Level(engine::World& world) {
  return Read(world, pickaxe_durability_store_key);
}
void PlayerUpgradesScript::Pickaxe_Durability_Level(engine::World& world, int32_t level) {
  Write(world, pickaxe_durability_store_key, level);
}
int32_t PlayerUpgradesScript::Pickaxe_Penetration_Level(engine::World& world) {
  return Read(world, pickaxe_penetration_store_key);
}
void PlayerUpgradesScript::Pickaxe_Penetration_Level(engine::World& world, int32_t level) {
  Write(world, pickaxe_penetration_store_key, level);
}
int32_t PlayerUpgradesScript::Pickaxe_Speed_Level(engine::World& world) {
  return Read(world, pickaxe_speed_store_key);
}
void PlayerUpgradesScript::Pickaxe_Speed_Level(engine::World& world, int32_t level) {
  Write(world, pickaxe_speed_store_key, level);
}
int32_t PlayerUpgradesScript::Player_Speed_Level(engine::World& world) {
  return Read(world, player_speed_store_key);
}
void PlayerUpgradesScript::Player_Speed_Level(engine::World& world, int32_t level) {
  Write(world, player_speed_store_key, level);
}

}  // namespace delve::game
