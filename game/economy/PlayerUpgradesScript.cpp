#include "game/economy/PlayerUpgradesScript.h"

#include <algorithm>

#include "engine/storage/Preferences.h"

namespace delve::game {
namespace {
// A damaged or edited save may hold a negative level: it would run the miner backwards and give
// the pickaxe negative damage, so it counts as no upgrade.
int32_t Read(const char* key) { return std::max(0, engine::Preferences::Get().GetInt(key, 0)); }
void Write(const char* key, int32_t value) { engine::Preferences::Get().SetInt(key, value); }
}  // namespace

int32_t PlayerUpgradesScript::Pickaxe_Durability_Level() { return Read(pickaxe_durability_store_key); }
void PlayerUpgradesScript::Pickaxe_Durability_Level(int32_t level) { Write(pickaxe_durability_store_key, level); }
int32_t PlayerUpgradesScript::Pickaxe_Penetration_Level() { return Read(pickaxe_penetration_store_key); }
void PlayerUpgradesScript::Pickaxe_Penetration_Level(int32_t level) { Write(pickaxe_penetration_store_key, level); }
int32_t PlayerUpgradesScript::Pickaxe_Speed_Level() { return Read(pickaxe_speed_store_key); }
void PlayerUpgradesScript::Pickaxe_Speed_Level(int32_t level) { Write(pickaxe_speed_store_key, level); }
int32_t PlayerUpgradesScript::Player_Speed_Level() { return Read(player_speed_store_key); }
void PlayerUpgradesScript::Player_Speed_Level(int32_t level) { Write(player_speed_store_key, level); }

}  // namespace delve::game
