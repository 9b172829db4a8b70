#pragma once
// Levels drawn in the Tiled map editor become level templates: the asset database builds the
// template of a ".tmj" asset from the map (see LevelMap.h for what a map may hold):
//
//   Level            LevelParameters (fields from the map properties)
//     Minerals       the container: one copy of templates/mine/block.json per block tile, its
//                    HitCountBeforeDestroy the tile's durability
//     Walls          templates/mine/wall.json per wall tile
//     Floor          one collider over the whole map, a grout plane and
//                    templates/mine/floor.json per floor (and block) tile
//     NavMeshSurface the navigation surface (floor, walls, blocks), built when the level starts
//     PlayerStart    where the miner starts
//     Pads           a copy of the upgrade pad of each pad object's kind
//     Artifacts      a copy of levels/pickups/artifact_<name>.json per artifact object
//     Doors          templates/winroom/door_to_win.json or door.json per door object, turned to
//                    face the way the object says
//     Markers        an empty object per pickup (reserved for extra pickaxes)
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetDatabase.h"
#include "game/levels/LevelMap.h"

namespace delve::game {

// Registers the ".tmj" template source on `assets`. A bad map throws engine::AssetError with
// the same text `delve check-level` prints.
void RegisterLevelMapSource(engine::AssetDatabase& assets);

class LevelMapSource {
 public:
  static constexpr const char* kBlockTemplate = "templates/mine/block.json";
  static constexpr const char* kWallTemplate = "templates/mine/wall.json";
  static constexpr const char* kFloorTemplate = "templates/mine/floor.json";
  static constexpr const char* kGroutMaterial = "templates/mine/materials/floor_grout.json";

  static nlohmann::json BuildTemplate(const LevelMap& level, engine::AssetDatabase& assets);
  // Throws engine::AssetError naming the map, the property or object and the missing asset.
  static void CheckAssetPaths(const LevelMap& level, const std::filesystem::path& assetsRoot);
};

}  // namespace delve::game
