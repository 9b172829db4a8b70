/*
 * Gives the fuzz targets one shared asset database, built on the first call and kept for the rest
 * of the process.
 */
#include "fuzz/FuzzAssets.h"

#include <cstdlib>

#include "app/Registration.h"
#include "game/levels/LevelMapSource.h"

namespace delve::fuzz {

engine::AssetDatabase& ShippedAssets() {
  static engine::AssetDatabase* assets = [] {
    // Types are registered before the database is created and loads its settings.
    app::RegisterAllTypes();
    const char* env = std::getenv("DELVE_ASSETS");
    auto* db =
        new engine::AssetDatabase(env != nullptr && *env != '\0' ? env : DELVE_SOURCE_ASSETS);
    db->LoadSettings();
    game::RegisterLevelMapSource(*db);
    return db;
  }();
  return *assets;
}

}  // namespace delve::fuzz
