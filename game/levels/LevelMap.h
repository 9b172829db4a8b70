#pragma once
// A mine level as drawn in the Tiled map editor, checked and reduced to what the level template
// needs. One map tile is one world unit; the world origin is the map's centre; map x runs along
// world +X and map y (down the map) along world -Z, so the top of the map is the far end of the
// mine (+Z) and the bottom is nearest the camera.
//
// Tiles (from the tileset, by their class, or "type" before Tiled 1.9): "floor", "wall", and
// "block" with an int property "durability" (1..99, inside the map's minDurability..maxDurability).
// Any number of tile layers; a cell holds at most one wall or block. Objects (by class/type, else
// by name), placed by their centre (points by their point):
//   player_start  exactly one, on an open cell
//   pad           string `kind` (a pad of LevelPieces): an upgrade pad on an open cell, not
//                 overlapping another pad (pads are kPadSize wide)
//   artifact      string `artifact` (an artifact of LevelPieces): a pick-up on an open cell
//   door          string `kind` (a door of LevelPieces, win or plain); optional string `facing`:
//                 down (default), up, left or right, the map direction its front looks to. It
//                 replaces the wall tiles its frame covers and its front must open onto a cell
//                 without a wall.
//   pickup        string `kind` (a pick-up of LevelPieces: extra or tnt): an extra pickaxe to
//                 pick up, on an open cell
// Map properties set the level's LevelParameters (see kMapProperties).
#include <string>
#include <vector>

#include "engine/math/MathUtil.h"
#include "engine/tiled/TiledMap.h"
#include "game/levels/LevelPieces.h"

namespace delve::game {

class LevelMap {
 public:
  struct Block {
    int column = 0, row = 0;
    int durability = 1;
  };
  struct Cell {
    int column = 0, row = 0;
  };
  struct Marker {
    std::string kind;  // "pad", "pickup", "artifact", "door"
    std::string name;
    std::string label;  // "layer 'objects': object 3 'exit'", for messages
    int id = 0;
    engine::Vec3 position{0, 0, 0};
    float yaw = 0.0f;             // degrees about +Y
    std::string templatePath;     // what the marker builds, under the assets folder; empty: nothing
    std::string templateNamedAt;  // where templatePath was named (the pieces file), for messages
    std::string container;        // the child of the level it goes in; empty: "Markers"
    engine::TiledProperties properties;
  };

  static constexpr int kMaxSide = 256;           // tiles, the widest and tallest map
  static constexpr float kPadSize = 2.2f;        // the pad's trigger, square
  static constexpr float kDoorHalfWidth = 1.6f;  // the door frame, post to post

  // Throws engine::AssetError; the message names the file and the layer, tile or object.
  static LevelMap FromTiled(const engine::TiledMap& map, const LevelPieces& pieces);
  // Reads and checks a .tmj file; throws engine::AssetError.
  static LevelMap Load(const std::string& file, const LevelPieces& pieces,
                       const std::filesystem::path& assetsRoot = {});

  static constexpr const char* kMapProperties[] = {
      "PercentOfExtraGems",     "minDurability",   "maxDurability",    "MaxCountOfDroppedMinerals",
      "CountOfMonstersOnLevel", "DroppedMinerals", "EnemiesTemplates", "ColorDurabilityList",
      "Camera_X_MinMax",        "Camera_Z_MinMax"};

  // "layer 'NAME'" for messages and labels, a name longer than kMaxShownName bytes cut short
  // (at a character boundary): each marker keeps a label, and a layer's name may be megabytes.
  static constexpr size_t kMaxShownName = 120;
  static std::string LayerLabel(const std::string& name);

  // World position of a cell's centre on the floor (y = 0).
  engine::Vec3 CellCentre(int column, int row) const;

  std::string file;
  int width = 0, height = 0;
  std::vector<Block> blocks;
  std::vector<Cell> walls;
  std::vector<Cell> floors;  // floor tiles, and the floor under every block
  engine::Vec3 playerStart{0, 0, 0};
  std::vector<Marker> markers;

  // Level settings (map properties; defaults for a shipped level).
  float PercentOfExtraGems = 0.3f;
  int minDurability = 1;
  int maxDurability = 5;
  int MaxCountOfDroppedMinerals = 5;
  int CountOfMonstersOnLevel = 0;
  std::vector<std::string> DroppedMinerals;
  std::vector<std::string> EnemiesTemplates;
  std::vector<std::string> ColorDurabilityList;
  engine::Vec2 Camera_X_MinMax{0, 0};
  engine::Vec2 Camera_Z_MinMax{0, 0};
};

}  // namespace delve::game
