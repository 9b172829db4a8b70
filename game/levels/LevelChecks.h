#pragma once
// Checks of a level that go beyond a well-formed map, for `delve check-level` and the game's own
// load: can the level be won at all, is the start clear, and does the map use editor settings the
// game does not honour.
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

  // A start on or beside a pad, a door or a pick-up (an artifact or a pickaxe): the pad would sell
  // or the door fade before the player has touched the screen. Each line names the start cell and
  // the object.
  static std::vector<std::string> StartProblems(const LevelMap& level);

  // Why the game refuses the level: the start's problems, then the winnability problems.
  static std::vector<std::string> Problems(const LevelMap& level);

  // Settings the editor shows that the game ignores (hidden layers and objects, layer offsets,
  // rotated objects): each a warning naming the layer or object.
  static std::vector<std::string> IgnoredSettings(const engine::TiledMap& map);
};

}  // namespace delve::game
