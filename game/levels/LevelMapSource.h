#pragma once
// Levels drawn in the Tiled map editor become level templates: the asset database builds the
// template of a ".tmj" asset from the map (see LevelMap.h for what a map may hold):
//
//   Level            LevelParameters (fields from the map properties)
//     Minerals       the container: one copy of the block template per block tile, its
//                    HitCountBeforeDestroy the tile's durability
//     Walls          the wall template per wall tile
//     Floor          one collider over the whole map, a grout plane and the floor template per
//                    floor (and block) tile
//     NavMeshSurface the navigation surface (floor, walls, blocks), built when the level starts
//     PlayerStart    where the miner starts
//     Pads           a copy of the upgrade pad of each pad object's kind
//     Artifacts      a copy of the pick-up of each artifact object
//     Doors          the door of each door object's kind, turned to face the way the object says
//     Markers        an empty object per pickup (reserved for extra pickaxes)
// The templates are named in data/level_pieces.json (LevelPieces).
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/assets/AssetDatabase.h"
#include "game/levels/LevelMap.h"
#include "game/levels/LevelPieces.h"

namespace delve::game {

// Registers the ".tmj" template source on `assets`. A bad or unwinnable map (LevelChecks) throws
// engine::AssetError with
// the same text `delve check-level` prints.
void RegisterLevelMapSource(engine::AssetDatabase& assets);

class LevelMapSource {
 public:
  // The navigation surface covers the project's layers "Wall", "Mineral" and "Floor".
  static nlohmann::json BuildTemplate(const LevelMap& level, const LevelPieces& pieces,
                                      engine::AssetDatabase& assets);
  // Throws engine::AssetError naming the map, the property or object and the missing asset.
  static void CheckAssetPaths(const LevelMap& level, const std::filesystem::path& assetsRoot);
};

}  // namespace delve::game
