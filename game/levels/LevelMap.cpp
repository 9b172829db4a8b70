#include "game/levels/LevelMap.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <initializer_list>
#include <map>
#include <sstream>

#include "engine/assets/AssetError.h"
#include "engine/tiled/TiledMapReader.h"

namespace delve::game {
namespace {

constexpr int kMaxSide = 256;
constexpr int kMaxDurabilityStep = 5;

const char* const kDefaultGems[] = {"templates/mine/gem_emerald.json", "templates/mine/gem_ruby.json",
                                    "templates/mine/gem_sapphire.json", "templates/mine/gem_amber.json"};
const char* const kDefaultRows[] = {
    "templates/mine/materials/block_1.json", "templates/mine/materials/block_2.json",
    "templates/mine/materials/block_3.json", "templates/mine/materials/block_4.json",
    "templates/mine/materials/block_5.json"};
const char* const kMarkerKinds[] = {"pad", "pickup", "artifact", "door"};

[[noreturn]] void Fail(const std::string& file, const std::string& where, const std::string& what) {
  throw engine::AssetError(file + ": " + (where.empty() ? "" : where + ": ") + what);
}

std::string Trim(std::string s) {
  const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
  s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
  s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
  return s;
}

std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    item = Trim(item);
    if (!item.empty()) out.push_back(item);
  }
  return out;
}

enum class Kind { kNone, kFloor, kWall, kBlock };

struct TileInfo {
  Kind kind = Kind::kNone;
  int durability = 0;
};

std::string TileName(const engine::TiledMap::TileRef& ref) {
  return "tile " + std::to_string(ref.localId) + " of tileset '" + ref.tileset->name + "'";
}

TileInfo Classify(const engine::TiledMap& map, uint32_t gid, const std::string& where) {
  const auto ref = map.ResolveGid(gid);
  if (!ref) Fail(map.file, where, "GID " + std::to_string(gid) + " is in no tileset");
  if (ref->tile == nullptr || ref->tile->type.empty())
    Fail(map.file, where, TileName(*ref) + " has no class (floor, wall or block)");
  TileInfo info;
  const std::string& type = ref->tile->type;
  if (type == "floor") {
    info.kind = Kind::kFloor;
  } else if (type == "wall") {
    info.kind = Kind::kWall;
  } else if (type == "block") {
    info.kind = Kind::kBlock;
    const engine::TiledProperty* d = ref->tile->properties.Find("durability");
    if (d == nullptr || d->type != "int")
      Fail(map.file, where, TileName(*ref) + " is a block without an int property 'durability'");
    const int64_t v = d->value.get<int64_t>();
    if (v < 1 || v > kMaxDurabilityStep)
      Fail(map.file, where,
           TileName(*ref) + " has durability " + std::to_string(v) + ", expected 1 to 5");
    info.durability = static_cast<int>(v);
  } else {
    Fail(map.file, where, TileName(*ref) + " has the unknown class '" + type +
                              "' (expected floor, wall or block)");
  }
  return info;
}

int IntProperty(const engine::TiledMap& map, const engine::TiledProperty& p) {
  if (p.type != "int") Fail(map.file, "map property '" + p.name + "'", "must be an int, is a " + p.type);
  const int64_t v = p.value.get<int64_t>();
  if (v < INT32_MIN || v > INT32_MAX) Fail(map.file, "map property '" + p.name + "'", "is out of range");
  return static_cast<int>(v);
}

float FloatProperty(const engine::TiledMap& map, const engine::TiledProperty& p) {
  if (p.type != "float" && p.type != "int")
    Fail(map.file, "map property '" + p.name + "'", "must be a float, is a " + p.type);
  return p.value.get<float>();
}

std::string StringProperty(const engine::TiledMap& map, const engine::TiledProperty& p) {
  if (p.type != "string" && p.type != "file")
    Fail(map.file, "map property '" + p.name + "'", "must be a string, is a " + p.type);
  return p.value.get<std::string>();
}

engine::Vec2 RangeProperty(const engine::TiledMap& map, const engine::TiledProperty& p) {
  const std::vector<std::string> parts = SplitList(StringProperty(map, p));
  engine::Vec2 out;
  try {
    if (parts.size() != 2) throw std::invalid_argument("count");
    size_t used = 0;
    out.x = std::stof(parts[0], &used);
    if (used != parts[0].size()) throw std::invalid_argument("x");
    out.y = std::stof(parts[1], &used);
    if (used != parts[1].size()) throw std::invalid_argument("y");
  } catch (const std::exception&) {
    Fail(map.file, "map property '" + p.name + "'", "expected \"min, max\", got \"" + p.value.get<std::string>() + "\"");
  }
  if (out.x > out.y) Fail(map.file, "map property '" + p.name + "'", "min is greater than max");
  return out;
}

void ReadSettings(const engine::TiledMap& map, LevelMap& level) {
  for (const engine::TiledProperty& p : map.properties.items) {
    const std::string& n = p.name;
    if (n == "PercentOfExtraGems") {
      level.PercentOfExtraGems = FloatProperty(map, p);
      if (!(level.PercentOfExtraGems >= 0.0f && level.PercentOfExtraGems <= 100.0f))
        Fail(map.file, "map property 'PercentOfExtraGems'", "must be between 0 and 100");
    } else if (n == "minDurability") {
      level.minDurability = IntProperty(map, p);
    } else if (n == "maxDurability") {
      level.maxDurability = IntProperty(map, p);
    } else if (n == "MaxCountOfDroppedMinerals") {
      level.MaxCountOfDroppedMinerals = IntProperty(map, p);
      if (level.MaxCountOfDroppedMinerals < 3)
        Fail(map.file, "map property 'MaxCountOfDroppedMinerals'",
             "must be at least 3 (portions are drawn from 0 to this value minus 2)");
    } else if (n == "CountOfMonstersOnLevel") {
      level.CountOfMonstersOnLevel = IntProperty(map, p);
      if (level.CountOfMonstersOnLevel < 0)
        Fail(map.file, "map property 'CountOfMonstersOnLevel'", "must not be negative");
    } else if (n == "DroppedMinerals") {
      level.DroppedMinerals = SplitList(StringProperty(map, p));
    } else if (n == "EnemiesTemplates") {
      level.EnemiesTemplates = SplitList(StringProperty(map, p));
    } else if (n == "ColorDurabilityList") {
      level.ColorDurabilityList = SplitList(StringProperty(map, p));
      if (level.ColorDurabilityList.empty())
        Fail(map.file, "map property 'ColorDurabilityList'", "names no material");
    } else if (n == "Camera_X_MinMax") {
      level.Camera_X_MinMax = RangeProperty(map, p);
    } else if (n == "Camera_Z_MinMax") {
      level.Camera_Z_MinMax = RangeProperty(map, p);
    } else {
      std::string known;
      for (const char* k : LevelMap::kMapProperties) known += std::string(known.empty() ? "" : ", ") + k;
      Fail(map.file, "map property '" + n + "'", "unknown (known: " + known + ")");
    }
  }
  if (level.minDurability < 1) Fail(map.file, "map property 'minDurability'", "must be at least 1");
  if (level.maxDurability < level.minDurability)
    Fail(map.file, "map property 'maxDurability'", "is below minDurability");
  if (level.CountOfMonstersOnLevel > 0 && level.EnemiesTemplates.empty())
    Fail(map.file, "map property 'CountOfMonstersOnLevel'", "asks for monsters but EnemiesTemplates is empty");
}

struct Choice {
  const char* value;
  const char* templatePath;
};

constexpr Choice kPadKinds[] = {
    {"durability", "templates/economy/upgrade_pad_durability.json"},
    {"penetration", "templates/economy/upgrade_pad_penetration.json"},
    {"pickaxe_speed", "templates/economy/upgrade_pad_pickaxe_speed.json"},
    {"player_speed", "templates/economy/upgrade_pad_player_speed.json"}};
constexpr Choice kArtifacts[] = {{"crown", "levels/pickups/artifact_crown.json"},
                                 {"goblet", "levels/pickups/artifact_goblet.json"},
                                 {"crystal", "levels/pickups/artifact_crystal.json"}};
constexpr Choice kDoorKinds[] = {{"win", "templates/winroom/door_to_win.json"},
                                 {"plain", "templates/winroom/door.json"}};

struct Facing {
  const char* name;
  float yaw;  // turns the door's front (-Z, toward the bottom of the map) to face this way
  int dColumn, dRow;
};
constexpr Facing kFacings[] = {
    {"down", 0.0f, 0, 1}, {"up", 180.0f, 0, -1}, {"left", 90.0f, -1, 0}, {"right", -90.0f, 1, 0}};

std::string ChoiceNames(const Choice* begin, const Choice* end) {
  std::string out;
  for (const Choice* c = begin; c != end; ++c)
    out += std::string(c == begin ? "" : c + 1 == end ? " or " : ", ") + c->value;
  return out;
}

std::string AKind(const std::string& kind) { return (kind == "artifact" ? "an " : "a ") + kind; }

// The string property `name` of a marker, which must be one of `choices`.
template <size_t N>
const Choice& ChooseBy(const engine::TiledMap& map, const LevelMap::Marker& m, const char* name,
                       const Choice (&choices)[N]) {
  const std::string expected = ChoiceNames(std::begin(choices), std::end(choices));
  const engine::TiledProperty* p = m.properties.Find(name);
  if (p == nullptr)
    Fail(map.file, m.label,
         AKind(m.kind) + " needs a string property '" + name + "' (" + expected + ")");
  if (p->type != "string" || !p->value.is_string())
    Fail(map.file, m.label,
         "property '" + std::string(name) + "' must be a string, is a " + p->type);
  const std::string value = p->value.get<std::string>();
  for (const Choice& c : choices)
    if (value == c.value) return c;
  Fail(map.file, m.label,
       "property '" + std::string(name) + "' is '" + value + "', expected " + expected);
}

void RefuseOtherProperties(const engine::TiledMap& map, const LevelMap::Marker& m,
                           std::initializer_list<const char*> known) {
  for (const engine::TiledProperty& p : m.properties.items) {
    if (std::find_if(known.begin(), known.end(), [&](const char* k) { return p.name == k; }) !=
        known.end())
      continue;
    std::string names;
    for (const char* k : known) names += std::string(names.empty() ? "" : " or ") + "'" + k + "'";
    Fail(map.file, m.label,
         "unknown property '" + p.name + "' of " + AKind(m.kind) + " (expected " + names + ")");
  }
}

// Fills in what each marker builds, checks where it stands, and takes out the walls a door
// replaces. `solid` holds what stands on each cell (row-major).
void ResolveMarkers(const engine::TiledMap& map, LevelMap& level,
                    const std::vector<TileInfo>& solid) {
  const auto at = [&](int column, int row) -> const TileInfo& {
    return solid[static_cast<size_t>(row) * static_cast<size_t>(level.width) +
                 static_cast<size_t>(column)];
  };
  const auto cellName = [](int column, int row) {
    return "column " + std::to_string(column) + ", row " + std::to_string(row);
  };
  // Map coordinates in tiles of a world position (see CellCentre).
  const auto tileX = [&](engine::Vec3 p) { return p.x + static_cast<float>(level.width) * 0.5f; };
  const auto tileY = [&](engine::Vec3 p) { return static_cast<float>(level.height) * 0.5f - p.z; };
  const auto cellOf = [&](engine::Vec3 p) {
    return std::pair{std::min(static_cast<int>(tileX(p)), level.width - 1),
                     std::min(static_cast<int>(tileY(p)), level.height - 1)};
  };
  const auto requireOpen = [&](const LevelMap::Marker& m) {
    const auto [column, row] = cellOf(m.position);
    const TileInfo& t = at(column, row);
    if (t.kind != Kind::kNone)
      Fail(map.file, m.label,
           "stands on a " + std::string(t.kind == Kind::kWall ? "wall" : "block") + " (" +
               cellName(column, row) + "); " + AKind(m.kind) + " needs an open cell");
  };

  std::vector<bool> replaced(solid.size(), false);
  for (LevelMap::Marker& m : level.markers) {
    if (m.kind == "pad") {
      RefuseOtherProperties(map, m, {"kind"});
      m.templatePath = ChooseBy(map, m, "kind", kPadKinds).templatePath;
      requireOpen(m);
      for (const LevelMap::Marker& other : level.markers) {
        if (&other == &m) break;
        if (other.kind == "pad" && std::abs(other.position.x - m.position.x) < LevelMap::kPadSize &&
            std::abs(other.position.z - m.position.z) < LevelMap::kPadSize)
          Fail(map.file, m.label,
               "overlaps the pad " + other.label.substr(other.label.find("object ")) +
                   " (pads are 2.2 units wide: keep their centres 2.2 apart)");
      }
    } else if (m.kind == "artifact") {
      RefuseOtherProperties(map, m, {"artifact"});
      m.templatePath = ChooseBy(map, m, "artifact", kArtifacts).templatePath;
      requireOpen(m);
    } else if (m.kind == "door") {
      RefuseOtherProperties(map, m, {"kind", "facing"});
      m.templatePath = ChooseBy(map, m, "kind", kDoorKinds).templatePath;
      const Facing* facing = &kFacings[0];
      if (const engine::TiledProperty* p = m.properties.Find("facing")) {
        if (p->type != "string" || !p->value.is_string())
          Fail(map.file, m.label, "property 'facing' must be a string, is a " + p->type);
        const std::string value = p->value.get<std::string>();
        facing = nullptr;
        for (const Facing& f : kFacings)
          if (value == f.name) facing = &f;
        if (facing == nullptr)
          Fail(map.file, m.label,
               "property 'facing' is '" + value + "', expected down, up, left or right");
      }
      m.yaw = facing->yaw;
      const auto [column, row] = cellOf(m.position);
      const int frontColumn = column + facing->dColumn, frontRow = row + facing->dRow;
      if (frontColumn < 0 || frontRow < 0 || frontColumn >= level.width || frontRow >= level.height)
        Fail(map.file, m.label, "faces out of the map (facing " + std::string(facing->name) + ")");
      if (at(frontColumn, frontRow).kind == Kind::kWall)
        Fail(map.file, m.label,
             "opens onto a wall (" + cellName(frontColumn, frontRow) +
                 "): its front needs a cell the miner can reach");
      // The frame stands across the door's cell: along the map's x for a door facing down or up.
      const bool acrossColumns = facing->dRow != 0;
      const float centre = acrossColumns ? tileX(m.position) : tileY(m.position);
      const int extent = acrossColumns ? level.width : level.height;
      for (int i = 0; i < extent; ++i) {
        const int c = acrossColumns ? i : column, r = acrossColumns ? row : i;
        const float lo = static_cast<float>(i), hi = lo + 1.0f;
        if (hi <= centre - LevelMap::kDoorHalfWidth || lo >= centre + LevelMap::kDoorHalfWidth)
          continue;
        if (at(c, r).kind == Kind::kBlock)
          Fail(map.file, m.label, "a block stands in the door's frame (" + cellName(c, r) + ")");
        // Walls the frame covers wholly give way to it; those it only overlaps close the gaps.
        if (lo >= centre - LevelMap::kDoorHalfWidth && hi <= centre + LevelMap::kDoorHalfWidth)
          replaced[static_cast<size_t>(r) * static_cast<size_t>(level.width) +
                   static_cast<size_t>(c)] = true;
      }
    }
  }
  std::erase_if(level.walls, [&](const LevelMap::Cell& c) {
    if (!replaced[static_cast<size_t>(c.row) * static_cast<size_t>(level.width) +
                  static_cast<size_t>(c.column)])
      return false;
    level.floors.push_back(c);  // the door stands on floor
    return true;
  });
}

}  // namespace

engine::Vec3 LevelMap::CellCentre(int column, int row) const {
  return {static_cast<float>(column) + 0.5f - static_cast<float>(width) * 0.5f, 0.0f,
          static_cast<float>(height) * 0.5f - (static_cast<float>(row) + 0.5f)};
}

LevelMap LevelMap::Load(const std::string& file) {
  try {
    return FromTiled(engine::TiledMapReader::Read(file));
  } catch (const engine::TiledError& e) {
    throw engine::AssetError(e.what());
  }
}

LevelMap LevelMap::FromTiled(const engine::TiledMap& map) {
  LevelMap level;
  level.file = map.file;
  if (map.orientation != "orthogonal")
    Fail(map.file, "", "the map is " + map.orientation + "; levels must be orthogonal");
  if (map.width > kMaxSide || map.height > kMaxSide)
    Fail(map.file, "", "the map is larger than " + std::to_string(kMaxSide) + " x " + std::to_string(kMaxSide));
  level.width = map.width;
  level.height = map.height;
  ReadSettings(map, level);
  if (level.DroppedMinerals.empty()) level.DroppedMinerals.assign(std::begin(kDefaultGems), std::end(kDefaultGems));
  if (level.ColorDurabilityList.empty())
    level.ColorDurabilityList.assign(std::begin(kDefaultRows), std::end(kDefaultRows));
  const bool hasCameraX = map.properties.Has("Camera_X_MinMax");
  const bool hasCameraZ = map.properties.Has("Camera_Z_MinMax");

  // What stands on each cell, and which layer put it there.
  const size_t cells = static_cast<size_t>(map.width) * static_cast<size_t>(map.height);
  std::vector<TileInfo> solid(cells);
  std::vector<std::string> solidLayer(cells);
  std::vector<bool> floor(cells, false);
  bool anyTileLayer = false;
  for (const engine::TiledLayer& layer : map.layers) {
    if (layer.kind != engine::TiledLayer::Kind::kTiles) continue;
    anyTileLayer = true;
    for (int row = 0; row < layer.height; ++row) {
      for (int column = 0; column < layer.width; ++column) {
        const uint32_t gid = layer.GidAt(column, row);
        if (gid == 0) continue;
        const std::string where = "layer '" + layer.name + "': column " + std::to_string(column) +
                                  ", row " + std::to_string(row);
        const TileInfo info = Classify(map, gid, where);
        const size_t i = static_cast<size_t>(row) * static_cast<size_t>(map.width) + static_cast<size_t>(column);
        if (info.kind == Kind::kFloor) {
          floor[i] = true;
          continue;
        }
        if (solid[i].kind != Kind::kNone)
          Fail(map.file, where, std::string(info.kind == Kind::kWall ? "a wall" : "a block") +
                                    " on a cell that layer '" + solidLayer[i] + "' already fills");
        if (info.kind == Kind::kBlock &&
            (info.durability < level.minDurability || info.durability > level.maxDurability))
          Fail(map.file, where,
               "a block of durability " + std::to_string(info.durability) + " is outside the level's " +
                   std::to_string(level.minDurability) + ".." + std::to_string(level.maxDurability));
        solid[i] = info;
        solidLayer[i] = layer.name;
      }
    }
  }
  if (!anyTileLayer) Fail(map.file, "", "the map has no tile layer");
  for (int row = 0; row < map.height; ++row) {
    for (int column = 0; column < map.width; ++column) {
      const size_t i = static_cast<size_t>(row) * static_cast<size_t>(map.width) + static_cast<size_t>(column);
      if (solid[i].kind == Kind::kWall) {
        level.walls.push_back({column, row});
      } else if (solid[i].kind == Kind::kBlock) {
        level.blocks.push_back({column, row, solid[i].durability});
        level.floors.push_back({column, row});
      } else if (floor[i]) {
        level.floors.push_back({column, row});
      }
    }
  }
  if (level.blocks.empty()) Fail(map.file, "", "the map has no block tiles");

  int starts = 0;
  for (const engine::TiledLayer& layer : map.layers) {
    if (layer.kind != engine::TiledLayer::Kind::kObjects) continue;
    for (const engine::TiledObject& object : layer.objects) {
      std::string label = "layer '" + layer.name + "': object " + std::to_string(object.id);
      if (!object.name.empty()) label += " '" + object.name + "'";
      const std::string kind = object.type.empty() ? object.name : object.type;
      // Tile objects are anchored at their bottom-left corner, the others at their top-left.
      float cx = object.x + object.width * 0.5f;
      float cy = object.gid != 0 ? object.y - object.height * 0.5f : object.y + object.height * 0.5f;
      if (object.point) {
        cx = object.x;
        cy = object.y;
      }
      const float tx = cx / static_cast<float>(map.tileWidth);
      const float ty = cy / static_cast<float>(map.tileHeight);
      if (!(tx >= 0.0f && ty >= 0.0f && tx <= static_cast<float>(map.width) && ty <= static_cast<float>(map.height)))
        Fail(map.file, label, "lies outside the map");
      const engine::Vec3 position(tx - static_cast<float>(map.width) * 0.5f, 0.0f,
                                  static_cast<float>(map.height) * 0.5f - ty);
      if (kind == "player_start") {
        ++starts;
        if (starts > 1) Fail(map.file, label, "a second player_start (a level has exactly one)");
        const int column = std::min(static_cast<int>(tx), map.width - 1);
        const int row = std::min(static_cast<int>(ty), map.height - 1);
        const size_t i = static_cast<size_t>(row) * static_cast<size_t>(map.width) + static_cast<size_t>(column);
        if (solid[i].kind != Kind::kNone)
          Fail(map.file, label, "stands on a " + std::string(solid[i].kind == Kind::kWall ? "wall" : "block") +
                                    " (column " + std::to_string(column) + ", row " + std::to_string(row) + ")");
        level.playerStart = position;
        continue;
      }
      if (std::find(std::begin(kMarkerKinds), std::end(kMarkerKinds), kind) == std::end(kMarkerKinds))
        Fail(map.file, label,
             kind.empty() ? "has neither a class nor a name (expected player_start, pad, pickup, "
                            "artifact or door)"
                          : "unknown object '" + kind + "' (expected player_start, pad, pickup, artifact or door)");
      LevelMap::Marker marker;
      marker.kind = kind;
      marker.name = object.name;
      marker.label = label;
      marker.id = object.id;
      marker.position = position;
      marker.properties = object.properties;
      level.markers.push_back(std::move(marker));
    }
  }
  if (starts == 0) Fail(map.file, "", "the map has no player_start object");
  ResolveMarkers(map, level, solid);

  // The camera sits about 6 units behind and 12 above the miner, looking down at 57 degrees:
  // these bounds keep the south wall at the bottom edge of the screen and stop before the view
  // runs far past the north wall.
  const float halfW = static_cast<float>(map.width) * 0.5f;
  const float halfH = static_cast<float>(map.height) * 0.5f;
  if (!hasCameraX) level.Camera_X_MinMax = {std::min(0.0f, -halfW + 4.0f), std::max(0.0f, halfW - 4.0f)};
  if (!hasCameraZ) level.Camera_Z_MinMax = {-halfH - 2.2f, std::max(-halfH - 2.2f, halfH - 12.0f)};
  return level;
}

}  // namespace delve::game
