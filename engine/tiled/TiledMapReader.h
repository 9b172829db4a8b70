#pragma once
// Reads Tiled maps, JSON (.tmj) or the editor's own XML (.tmx), with embedded or external
// tilesets (.tsj or .tsx). Tile layers may be
// plain GID arrays or base64, uncompressed or zlib/gzip-compressed (zstd is refused). Every error
// names the file and the layer, tileset, tile, object or property, and what is wrong.
#include <cstdint>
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
  // Limits checked before anything is allocated for the map's content, whatever the file claims.
  static constexpr int kMaxSide = 256;                   // tiles, each way
  static constexpr uintmax_t kMaxFileBytes = 32u << 20;  // a map or tileset file
  // Group layers inside groups, and class properties inside class properties: deeper than any
  // map an editor makes, and shallow enough that reading them cannot exhaust the stack.
  static constexpr int kMaxNesting = 64;
  // Values in one document (numbers, strings, arrays, objects; in XML, elements and the tiles of
  // a layer's data), counted while it is read: a file inside the byte limit can still hold
  // millions of tiles, each a value in memory. A legal map needs a fraction of this.
  static constexpr size_t kMaxValues = size_t{1} << 21;

  // Reads a .tmj or .tmx file (by its extension). Throws TiledError, also for running out of
  // memory, always naming the file.
  // External tilesets are looked up next to the map and must lie inside `assetsRoot` (by default
  // the map's own folder).
  static TiledMap Read(const std::filesystem::path& file,
                       const std::filesystem::path& assetsRoot = {});
  // `file` names the map in messages.
  static TiledMap Parse(const std::string& text, const std::filesystem::path& file,
                        const std::filesystem::path& assetsRoot = {});
  // The JSON form of a map (a .tmj document, or a .tmx one turned into it).
  static TiledMap FromJson(const nlohmann::json& root, const std::filesystem::path& file,
                           const std::filesystem::path& assetsRoot = {});
};

}  // namespace delve::engine
