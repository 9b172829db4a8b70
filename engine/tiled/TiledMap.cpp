/*
 * Looks things up in a loaded map by linear search, giving null or nullopt when nothing matches;
 * where names or ids repeat, the first entry wins.
 */
#include "engine/tiled/TiledMap.h"

namespace delve::engine {

const TiledProperty* TiledProperties::Find(std::string_view name) const {
  for (const TiledProperty& p : items) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

const TiledTile* TiledTileset::FindTile(int localId) const {
  for (const TiledTile& t : tiles) {
    if (t.id == localId) return &t;
  }
  return nullptr;
}

std::optional<TiledMap::TileRef> TiledMap::ResolveGid(uint32_t gid) const {
  gid &= ~kFlipBits;
  if (gid == 0) return std::nullopt;
  const TiledTileset* owner = nullptr;
  for (const TiledTileset& ts : tilesets) {
    // Keeps the last tileset starting at or below the GID, which needs tilesets sorted by
    // firstGid. With starts 1 and 101, GID 105 gives the second tileset and local id 4.
    if (static_cast<uint32_t>(ts.firstGid) <= gid) owner = &ts;
  }
  if (owner == nullptr) return std::nullopt;
  const int local = static_cast<int>(gid - static_cast<uint32_t>(owner->firstGid));
  // With a tileCount of 0 no upper bound is applied.
  if (owner->tileCount > 0 && local >= owner->tileCount) return std::nullopt;
  return TileRef{owner, local, owner->FindTile(local)};
}

const TiledLayer* TiledMap::FindLayer(std::string_view name) const {
  for (const TiledLayer& layer : layers) {
    if (layer.name == name) return &layer;
  }
  return nullptr;
}

}  // namespace delve::engine
