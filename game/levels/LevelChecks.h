#pragma once
// Checks of a level that go beyond a well-formed map, for `delve check-level`: can the level be
// won at all, and does the map use editor settings the game does not honour.
#include <string>
#include <vector>

#include "engine/tiled/TiledMap.h"
#include "game/levels/LevelMap.h"

namespace delve::game {

struct LevelChecks {
  // What stops the level being won or keeps the miner in: the door to win, each pad, artifact
  // and pick-up must be reachable from the player start through floor and breakable blocks (walls
  // stop the miner, doors open), and nothing the miner reaches may lead off the floor or out of
  // the map. Empty when the level is sound. Each line names the cell or object.
  static std::vector<std::string> WinnabilityProblems(const LevelMap& level);

  // Settings the editor shows that the game ignores (hidden layers and objects, layer offsets,
  // rotated objects): each a warning naming the layer or object.
  static std::vector<std::string> IgnoredSettings(const engine::TiledMap& map);
};

}  // namespace delve::game
