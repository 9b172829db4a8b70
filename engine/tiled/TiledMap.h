#pragma once
// A map made in the Tiled map editor, as read from its JSON (.tmj, .tsj) or XML (.tmx, .tsx) files.
// Only what a game needs to build a level from it: sizes, tile layers as GID grids, object layers,
// tilesets with per-tile classes and properties, and custom properties everywhere.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace delve::engine {

// A custom property: Tiled's type name ("string", "int", "float", "bool", "color", "file",
// "object", "class") and its value as written.
struct TiledProperty {
  std::string name;
  std::string type = "string";
  nlohmann::json value;
};

struct TiledProperties {
  std::vector<TiledProperty> items;

  const TiledProperty* Find(std::string_view name) const;
  bool Has(std::string_view name) const { return Find(name) != nullptr; }
};

struct TiledTile {
  int id = 0;        // local id inside its tileset
  std::string type;  // "class" since Tiled 1.9, "type" before
  TiledProperties properties;
};

struct TiledTileset {
  int firstGid = 1;
  std::string name;
  std::string source;  // the external .tsj file, empty when embedded
  std::string file;    // that file as found (for messages), empty when embedded
  int tileCount = 0;
  int columns = 0;
  std::vector<TiledTile> tiles;  // only tiles with a class or properties are listed by Tiled

  const TiledTile* FindTile(int localId) const;
};

struct TiledObject {
  int id = 0;
  std::string name;
  std::string type;                           // "class" since Tiled 1.9, "type" before
  float x = 0, y = 0, width = 0, height = 0;  // pixels, y down
  float rotation = 0;                         // degrees clockwise
  bool point = false;
  bool visible = true;
  uint32_t gid = 0;  // tile objects; flip bits masked off
  TiledProperties properties;
};

struct TiledLayer {
  enum class Kind { kTiles, kObjects, kImage };
  Kind kind = Kind::kTiles;
  int id = 0;
  std::string name;  // group layers are flattened: "group/child"
  bool visible = true;
  float offsetX = 0, offsetY = 0;  // pixels
  int width = 0, height = 0;
  std::vector<uint32_t> gids;  // row-major from the top-left, flip bits masked off; 0 = empty
  std::vector<TiledObject> objects;
  TiledProperties properties;

  uint32_t GidAt(int column, int row) const {
    return gids[static_cast<size_t>(row) * static_cast<size_t>(width) +
                static_cast<size_t>(column)];
  }
};

struct TiledMap {
  // Bits Tiled sets on a GID for flipped and rotated tiles.
  static constexpr uint32_t kFlipBits = 0xF0000000u;

  std::string file;
  std::string orientation = "orthogonal";
  int width = 0, height = 0;          // in tiles
  int tileWidth = 0, tileHeight = 0;  // pixels
  TiledProperties properties;
  std::vector<TiledTileset> tilesets;  // ordered by firstGid
  std::vector<TiledLayer> layers;      // bottom to top

  struct TileRef {
    const TiledTileset* tileset = nullptr;
    int localId = 0;
    const TiledTile* tile = nullptr;  // null when the tileset says nothing about this tile
  };
  // The tileset tile of a GID (flip bits are ignored); nullopt for 0 and for GIDs no tileset
  // covers.
  std::optional<TileRef> ResolveGid(uint32_t gid) const;
  const TiledLayer* FindLayer(std::string_view name) const;
};

}  // namespace delve::engine
