/*
 * Checks map files one at a time by taking each through the loading steps until one fails. A
 * file's assets folder is found first, then the map is read, turned into a level, tested against
 * the level rules and finally loaded as a template. Each stage relies on the one before, and
 * errors either come back as a list of problems or are thrown and caught per file. One bad file is
 * enough to make the exit code 1.
 */
#include "app/CheckLevelCommand.h"

#include <algorithm>
#include <filesystem>
#include <new>

#include "app/Registration.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/AssetError.h"
#include "engine/tiled/TiledMapReader.h"
#include "game/levels/LevelChecks.h"
#include "game/levels/LevelMap.h"
#include "game/levels/LevelMapSource.h"

namespace delve::app {

using game::LevelChecks;
using game::LevelMap;
using game::LevelMapSource;
using game::LevelPieces;
using game::RegisterLevelMapSource;
namespace {

// Climbs from the file's own folder, so the nearest project.json wins. The top folder is its own
// parent, which ends the loop; an empty path means none was found.
std::filesystem::path FindAssetsRoot(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::absolute(file, ec).parent_path();
  while (!dir.empty()) {
    if (std::filesystem::exists(dir / "project.json", ec)) return dir;
    if (dir == dir.parent_path()) break;
    dir = dir.parent_path();
  }
  return {};
}

size_t Count(const LevelMap& level, const std::string& kind) {
  return static_cast<size_t>(
      std::count_if(level.markers.begin(), level.markers.end(),
                    [&](const LevelMap::Marker& m) { return m.kind == kind; }));
}

}  // namespace

int CheckLevelCommand(const std::vector<std::string>& files, std::ostream& out, std::ostream& err) {
  if (files.empty()) {
    err << "usage: delve check-level FILE.tmj|FILE.tmx... (each inside an assets folder, one "
           "holding project.json)\n";
    return 2;
  }
  int result = 0;
  // Each file is checked on its own: a bad one does not stop the others.
  for (const std::string& file : files) {
    try {
      // Tilesets resolve as the game resolves them: anywhere inside the assets folder.
      const std::filesystem::path root = FindAssetsRoot(file);
      // The map is read before an empty root is refused, so an error thrown by the reader is
      // reported ahead of the missing assets folder.
      const engine::TiledMap map = engine::TiledMapReader::Read(file, root);
      if (root.empty())
        throw engine::AssetError(file + ": no assets folder (one with project.json) holds the map");
      engine::AssetDatabase assets(root);
      assets.LoadSettings();
      const LevelMap level = LevelMap::FromTiled(map, LevelPieces::Load(assets));
      LevelMapSource::CheckAssetPaths(level, root);
      for (const std::string& warning : LevelChecks::IgnoredSettings(map))
        err << file << ": warning: " << warning << '\n';
      const std::vector<std::string> problems = LevelChecks::Problems(level);
      // All problems of the map are listed, not just the first, and the build below is skipped.
      // Warnings leave the result alone.
      if (!problems.empty()) {
        for (const std::string& problem : problems) err << file << ": " << problem << '\n';
        result = 1;
        continue;
      }
      // Then the level is built as the game builds it, once, which checks every template it uses
      // (blocks, walls, pads, doors, pick-ups, monsters) in the words the game would use.
      RegisterAllTypes();
      // The source must be registered before LoadTemplate, and anew for each file, since each has
      // its own `assets`.
      RegisterLevelMapSource(assets);
      // The template is named by its path below the root with forward slashes: "levels/one.tmj"
      // for a map in the levels folder. The loaded template is not kept; what counts is whether
      // loading throws.
      assets.LoadTemplate(std::filesystem::absolute(file)
                              .lexically_normal()
                              .lexically_relative(root)
                              .generic_string());
      // front() requires at least one block. Durabilities 3, 1, 5 print as 1..5.
      int lo = level.blocks.front().durability, hi = lo;
      for (const LevelMap::Block& b : level.blocks) {
        lo = std::min(lo, b.durability);
        hi = std::max(hi, b.durability);
      }
      out << "ok " << file << ": " << level.width << " x " << level.height << ", "
          << level.blocks.size() << " blocks (durability " << lo << ".." << hi << "), "
          << level.walls.size() << " walls, " << Count(level, "pad") << " pads, "
          << Count(level, "artifact") << " artifacts, " << Count(level, "door") << " doors, "
          << Count(level, "pickup") << " pickups\n";
    } catch (const engine::AssetError& e) {
      err << e.what() << '\n';
      result = 1;
    } catch (const engine::TiledError& e) {
      err << e.what() << '\n';
      result = 1;
    } catch (const std::bad_alloc&) {
      err << file << ": ran out of memory while checking the map\n";
      result = 1;
    }
  }
  return result;
}

}  // namespace delve::app
