#include "game/economy/PlayerUpgradesScript.h"

#include "engine/storage/Preferences.h"

namespace delve::game {
namespace {
int32_t Read(const char* key) { return engine::Preferences::Get().GetInt(key, 0); }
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
