#pragma once
// The templates a level map is built from, read from data/level_pieces.json: the tiles' templates,
// the defaults of a map that names no gems or colour rows, and the template of each kind of pad,
// artifact, door and extra-pickaxe pick-up a map object may ask for.
#include <string>
#include <vector>

namespace delve::engine {
class AssetDatabase;
}

namespace delve::game {

struct LevelPieces {
  // One value a map object's property may take, and the template it builds.
  struct Choice {
    std::string kind;
    std::string templatePath;
    std::string namedAt;  // "<file>: /pads/0/template", for messages
  };

  static constexpr const char* kAsset = "data/level_pieces.json";

  std::string file;  // the pieces file, for messages
  std::string block, wall, floor, grout;
  std::vector<std::string> defaultGems;
  std::vector<std::string> defaultColourRows;
  std::vector<Choice> pads, artifacts, doors, pickups, props;

  // Throws engine::AssetError naming the file, the entry and what is wrong, also for a tile or
  // default piece that names a missing asset (a choice's template is checked when a map uses it).
  static LevelPieces Load(const engine::AssetDatabase& assets);
};

}  // namespace delve::game
