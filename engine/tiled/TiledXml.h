#pragma once
// Tiled's own XML formats (.tmx maps, .tsx tilesets), the editor's default, turned into the JSON
// form Tiled exports (.tmj, .tsj), so one reader checks both and a map reads the same whichever
// way it was saved. Only the structure is translated here; every value is checked by the JSON
// reader afterwards, with the same messages.
#include <nlohmann/json.hpp>
#include <string>

namespace delve::engine {

struct TiledXml {
  // `file` names the document in messages. Throws TiledError when the text is not well-formed XML
  // or its root is not a <map> (a <tileset>).
  static nlohmann::json MapToJson(const std::string& text, const std::string& file);
  static nlohmann::json TilesetToJson(const std::string& text, const std::string& file);
};

}  // namespace delve::engine
