/*
 * Builds the map as JSON from two tile grids and a list of objects. The ground grid is floor with
 * a wall border, and the block grid is filled with clusters whose shape and durability come from a
 * small seeded generator. Objects are then placed in pixels, from the map's size and from the
 * clusters' positions. Clusters and props walk the same grid of starts and periods, so a change to
 * one loop has to be made in the other. CountBlocks reads a finished map back through its JSON.
 */
#include "tools/big_level/BigLevel.h"

#include <stdexcept>
#include <vector>

namespace delve::tools {
namespace {

constexpr int kTile = 32;
constexpr int kFloorGid = 1;
constexpr int kWallGid = 2;
constexpr int kFirstBlockGid = 3;  // durability 1; +1 per step
// A cluster is 3 tiles wide, so a period of 4 leaves lanes 1 column wide, and the 5 below leaves
// lanes 2 rows high.
constexpr int kClusterPeriodX = 4;
constexpr int kClusterPeriodZ = 5;
constexpr int kTopClear = 4;      // rows under the top wall kept open for the door
constexpr int kBottomClear = 14;  // rows above the bottom wall kept open for the start and pads

nlohmann::json Point(int id, const std::string& name, const std::string& type, double x, double y,
                     const std::string& property = "", const std::string& value = "") {
  nlohmann::json o = {{"id", id},      {"name", name},   {"type", type}, {"point", true},
                      {"x", x},        {"y", y},         {"width", 0},   {"height", 0},
                      {"rotation", 0}, {"visible", true}};
  // Without a property name the object gets no "properties" key; with one, the key holds an array
  // of one entry.
  if (!property.empty())
    o["properties"] = {{{"name", property}, {"type", "string"}, {"value", value}}};
  return o;
}

}  // namespace

// Throws std::invalid_argument below 16 x 24, and also when no cluster came out hollow, since the
// artifact needs one. At 16 x 24 there is one row of three clusters, so the seed decides whether
// that happens.
nlohmann::json MakeBigLevel(const BigLevelOptions& options) {
  const int w = options.width, h = options.height;
  if (w < 16 || h < 24) throw std::invalid_argument("a big level is at least 16 x 24 tiles");
  std::vector<int> ground(static_cast<size_t>(w) * h, kFloorGid);
  std::vector<int> blocks(ground.size(), 0);
  for (int r = 0; r < h; ++r) {
    for (int c = 0; c < w; ++c) {
      if (r == 0 || c == 0 || r == h - 1 || c == w - 1) ground[r * w + c] = kWallGid;
    }
  }
  uint32_t state = options.seed * 2654435761u + 1u;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    // The low bit of state alternates from call to call, because multiplier and increment are both
    // odd. With two calls per cluster, an unshifted value would make the clusters all hollow or
    // all solid.
    return state >> 8;
  };
  // Clusters: the top-left cell of each is (c0, r0); about half are hollow.
  int artifactColumn = -1, artifactRow = -1;
  for (int r0 = kTopClear + 1; r0 + 3 <= h - 1 - kBottomClear; r0 += kClusterPeriodZ) {
    for (int c0 = 2; c0 + 3 <= w - 1; c0 += kClusterPeriodX) {
      // Both values are drawn for each cluster, in this order; another order or an extra draw
      // changes the map a seed gives.
      const bool hollow = next() % 2 == 0;
      const int durability = 1 + static_cast<int>(next() % 5);
      for (int r = r0; r < r0 + 3; ++r) {
        for (int c = c0; c < c0 + 3; ++c) {
          if (hollow && r == r0 + 1 && c == c0 + 1) continue;
          // Durability 1 to 5 becomes gid 3 to 7.
          blocks[r * w + c] = kFirstBlockGid + durability - 1;
        }
      }
      // Rows are scanned from the top and columns from the left, so the first hollow cluster found
      // is the topmost one.
      if (hollow && artifactRow < 0) {
        artifactColumn = c0 + 1;
        artifactRow = r0 + 1;
      }
    }
  }
  if (artifactRow < 0) throw std::invalid_argument("the map is too small for a hollow cluster");

  const double mid = w / 2.0 * kTile;
  nlohmann::json objects = nlohmann::json::array();
  objects.push_back(Point(1, "player_start", "", mid, (h - 3) * kTile));
  objects.push_back(
      Point(2, "pad durability", "pad", mid - 86.4, (h - 6) * kTile, "kind", "durability"));
  objects.push_back(
      Point(3, "pad penetration", "pad", mid + 86.4, (h - 6) * kTile, "kind", "penetration"));
  objects.push_back(
      Point(4, "pad pickaxe_speed", "pad", mid - 86.4, (h - 3.1) * kTile, "kind", "pickaxe_speed"));
  objects.push_back(
      Point(5, "pad player_speed", "pad", mid + 86.4, (h - 3.1) * kTile, "kind", "player_speed"));
  // Half a tile more gives the tile's centre: a cluster at column 2, row 5 has its hollow at (3,
  // 6), so the artifact lies at (112, 208).
  objects.push_back(Point(6, "crystal", "artifact", (artifactColumn + 0.5) * kTile,
                          (artifactRow + 0.5) * kTile, "artifact", "crystal"));
  objects.push_back(Point(7, "exit", "door", mid, kTile / 2.0, "kind", "win"));
  int nextId = 8;
  // Extra pickaxes on the open floor beside the pads, as the shipped levels have.
  objects.push_back(
      Point(nextId++, "extra", "pickup", mid - 8 * kTile, (h - 8) * kTile, "kind", "extra"));
  objects.push_back(
      Point(nextId++, "tnt", "pickup", mid + 8 * kTile, (h - 8) * kTile, "kind", "tnt"));
  // Props in the lanes: every third crossing between clusters, crystal and sparkle by turns.
  int crossing = 0;
  for (int r0 = kTopClear + 1; r0 + 3 <= h - 1 - kBottomClear; r0 += kClusterPeriodZ) {
    // One column stricter than the cluster loop, because the prop stands in column c0 + 3, which
    // must not be the right wall.
    for (int c0 = 2; c0 + 4 <= w - 1; c0 += kClusterPeriodX) {
      if (crossing++ % 3 != 0) continue;
      const double x = (c0 + 3.5) * kTile, y = (r0 + 3.5) * kTile;
      // crossing has already been incremented, so it is 1, 4, 7 and so on here: odd gives crystal,
      // even gives sparkle.
      objects.push_back(
          Point(nextId++, "prop", "prop", x, y, "kind", crossing % 2 == 0 ? "sparkle" : "crystal"));
    }
  }

  // The data is one gid per tile, row by row from the top, with 0 for an empty tile.
  auto layer = [&](int id, const char* name, const std::vector<int>& data) {
    return nlohmann::json{{"id", id},        {"name", name}, {"type", "tilelayer"}, {"x", 0},
                          {"y", 0},          {"width", w},   {"height", h},         {"opacity", 1},
                          {"visible", true}, {"data", data}};
  };
  return {
      {"type", "map"},
      {"version", "1.8"},
      {"tiledversion", "1.8.2"},
      {"orientation", "orthogonal"},
      {"renderorder", "right-down"},
      {"infinite", false},
      {"width", w},
      {"height", h},
      {"tilewidth", kTile},
      {"tileheight", kTile},
      {"nextlayerid", 4},
      {"nextobjectid", nextId},
      {"compressionlevel", -1},
      {"properties",
       {{{"name", "maxDurability"}, {"type", "int"}, {"value", 5}},
        {{"name", "CountOfMonstersOnLevel"}, {"type", "int"}, {"value", options.monsters}},
        {{"name", "EnemiesTemplates"},
         {"type", "string"},
         {"value", "templates/combat/monster.json, templates/combat/monster_big.json"}}}},
      {"tilesets", {{{"firstgid", 1}, {"source", "mine.tsj"}}}},
      {"layers",
       {layer(1, "ground", ground),
        layer(2, "blocks", blocks),
        {{"id", 3},
         {"name", "objects"},
         {"type", "objectgroup"},
         {"draworder", "topdown"},
         {"x", 0},
         {"y", 0},
         {"opacity", 1},
         {"visible", true},
         {"objects", objects}}}},
  };
}

// Counts gids from 3 up in layers named "blocks", so empty tiles are left out. A map without
// "layers", or such a layer without "data", makes at() throw.
int CountBlocks(const nlohmann::json& map) {
  int count = 0;
  for (const auto& layer : map.at("layers")) {
    if (layer.value("name", "") != "blocks") continue;
    for (const auto& gid : layer.at("data")) count += gid.get<int>() >= kFirstBlockGid ? 1 : 0;
  }
  return count;
}

}  // namespace delve::tools
