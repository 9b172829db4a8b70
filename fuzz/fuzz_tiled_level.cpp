// Arbitrary bytes as a level map, in JSON or the editor's XML: the map reader and the level
// builder refuse what they cannot use with an error, and never crash, hang or read outside the
// assets folder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/assets/AssetError.h"
#include "engine/assets/Template.h"
#include "engine/tiled/TiledMapReader.h"
#include "engine/tiled/TiledXml.h"
#include "fuzz/FuzzAssets.h"
#include "game/levels/LevelMap.h"
#include "game/levels/LevelMapSource.h"
#include "game/levels/LevelPieces.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace delve;
  engine::AssetDatabase& assets = fuzz::ShippedAssets();
  static const game::LevelPieces pieces = game::LevelPieces::Load(assets);
  const std::string text(reinterpret_cast<const char*>(data), size);
  const bool xml = text.find('<') < text.find('{');
  const std::string name = xml ? "levels/fuzz.tmx" : "levels/fuzz.tmj";
  const auto file = assets.root() / name;
  try {
    const engine::TiledMap map =
        xml ? engine::TiledMapReader::FromJson(engine::TiledXml::MapToJson(text, file.string()),
                                               file, assets.root())
            : engine::TiledMapReader::Parse(text, file, assets.root());
    const game::LevelMap level = game::LevelMap::FromTiled(map, pieces);
    game::LevelMapSource::CheckAssetPaths(level, assets.root());
    const engine::Template level_template(
        name, game::LevelMapSource::BuildTemplate(level, pieces, assets), &assets);
    engine::ValidateTemplate(level_template);
  } catch (const engine::TiledError&) {
  } catch (const engine::AssetError&) {
  }
  return 0;
}
