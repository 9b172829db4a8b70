#pragma once
// A generated mine map in the map editor's JSON form, for load and frame measurements on levels
// far larger than the shipped ones. The same arguments always give the same map.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace delve::tools {

struct BigLevelOptions {
  int width = 62;  // tiles, walls included
  int height = 82;
  uint32_t seed = 1;  // block durabilities
  int monsters = 12;  // blocks that release one
};

// Walls round the border, the miner and the four pads at the bottom, the door to win in the top
// wall, and 3x3 block clusters (some hollow, the artifact in the topmost hollow one) filling the
// rest, with walkable lanes between them, props at lane crossings, an extra and an explosive
// pickaxe by the pads and monsters in some blocks. The tileset is "mine.tsj" next to the map.
nlohmann::json MakeBigLevel(const BigLevelOptions& options = {});
// How many block tiles the map holds.
int CountBlocks(const nlohmann::json& map);

}  // namespace delve::tools
