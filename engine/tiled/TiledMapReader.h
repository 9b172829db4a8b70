#pragma once
// Reads Tiled JSON maps (.tmj) with embedded or external JSON tilesets (.tsj). Tile layers may be
// plain GID arrays or base64, uncompressed or zlib/gzip-compressed (zstd is refused). Every error
// names the file and the layer, tileset, tile, object or property, and what is wrong.
#include <filesystem>
#include <stdexcept>
#include <string>

#include "engine/tiled/TiledMap.h"

namespace delve::engine {

class TiledError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TiledMapReader {
 public:
  // Throws TiledError.
  static TiledMap Read(const std::filesystem::path& file);
  // `file` names the map in messages; external tilesets are looked up next to it.
  static TiledMap Parse(const std::string& text, const std::filesystem::path& file);
};

}  // namespace delve::engine
