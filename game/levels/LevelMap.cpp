/*
 * Turns a Tiled map into the level the game builds and throws an asset error at the first fault,
 * naming the file and the spot. The steps share one build state and run in a fixed order: shape,
 * settings, tiles, objects, markers, camera bounds. Tiles are checked against the durability range
 * from the settings, objects against what the tiles put on each cell, and doors turn walls into
 * floor once the walls are listed. Tiled measures pixels from the top-left corner with y down; the
 * level uses one unit per tile, centred on the map, with z up the map.
 */
#include "game/levels/LevelMap.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <initializer_list>
#include <map>
#include <sstream>

#include "engine/assets/AssetError.h"
#include "engine/tiled/TiledMapReader.h"
#include "game/levels/LevelPieces.h"

namespace delve::game {
namespace {

// A block's durability is the hits it takes; the colour rows scale to the level's maxDurability.
constexpr int kMaxDurability = 99;
// Natural ranges of the level settings: far beyond what a level needs, short of what would stall
// the game (every monster is spawned and every dropped gem is an object).
constexpr int kMaxMonsters = 100;
constexpr int kMaxDroppedMinerals = 30;
constexpr float kCameraMargin = 16.0f;

// An empty `where` drops its part, so a fault of the whole map reads as the file and then the
// message.
[[noreturn]] void Fail(const std::string& file, const std::string& where, const std::string& what) {
  throw engine::AssetError(file + ": " + (where.empty() ? "" : where + ": ") + what);
}

// The unsigned char parameter matters: isspace is undefined for the negative values a plain char
// can hold in UTF-8 text. A string of blanks is emptied by the first erase, and the second then
// finds nothing to remove.
std::string Trim(std::string s) {
  const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
  s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
  s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
  return s;
}

// Empty items are dropped: "a, ,b," gives a and b, and blank text gives an empty list.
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

// In the grid of solid cells kNone means open; floor is tracked apart from it.
enum class Kind { kNone, kFloor, kWall, kBlock };

// Durability stays 0 for anything but a block.
struct TileInfo {
  Kind kind = Kind::kNone;
  int durability = 0;
};

// A fault of a tile itself lies in its tileset: in the tileset's own file when it has one, else
// in the map's tileset entry. The map cell that uses the tile follows, to find it from the map.
[[noreturn]] void FailTile(const engine::TiledMap& map, const engine::TiledMap::TileRef& ref,
                           const std::string& where, const std::string& what) {
  const std::string tile = "tile " + std::to_string(ref.localId);
  if (!ref.tileset->file.empty())
    Fail(ref.tileset->file, tile, what + " (used at " + map.file + ": " + where + ")");
  Fail(map.file, "tileset '" + ref.tileset->name + "': " + tile, what + " (used at " + where + ")");
}

// `place` names the cell for a message: built only when there is one to give.
template <class Place>
TileInfo Classify(const engine::TiledMap& map, uint32_t gid, const Place& place) {
  const auto ref = map.ResolveGid(gid);
  // Fail does not return, so `ref` holds a value from here on.
  if (!ref) Fail(map.file, place(), "GID " + std::to_string(gid) + " is in no tileset");
  if (ref->tile == nullptr || ref->tile->type.empty())
    FailTile(map, *ref, place(), "has no class (floor, wall or block)");
  TileInfo info;
  const std::string& type = ref->tile->type;
  if (type == "floor") {
    info.kind = Kind::kFloor;
  } else if (type == "wall") {
    info.kind = Kind::kWall;
  } else if (type == "block") {
    info.kind = Kind::kBlock;
    const engine::TiledProperty* d = ref->tile->properties.Find("durability");
    // The declared type is tested before the value is read: a durability given as a float or a
    // string is refused, not converted.
    if (d == nullptr || d->type != "int")
      FailTile(map, *ref, place(), "is a block without an int property 'durability'");
    const int64_t v = d->value.get<int64_t>();
    if (v < 1 || v > kMaxDurability)
      FailTile(map, *ref, place(),
               "has durability " + std::to_string(v) + ", expected 1 to " +
                   std::to_string(kMaxDurability));
    info.durability = static_cast<int>(v);
  } else {
    FailTile(map, *ref, place(),
             "has the unknown class '" + type + "' (expected floor, wall or block)");
  }
  return info;
}

int IntProperty(const engine::TiledMap& map, const engine::TiledProperty& p) {
  if (p.type != "int")
    Fail(map.file, "map property '" + p.name + "'", "must be an int, is a " + p.type);
  // Taken as 64 bits first, so 3000000000 is reported as out of range instead of wrapping to a
  // negative int.
  const int64_t v = p.value.get<int64_t>();
  if (v < INT32_MIN || v > INT32_MAX)
    Fail(map.file, "map property '" + p.name + "'", "is out of range");
  return static_cast<int>(v);
}

float FloatProperty(const engine::TiledMap& map, const engine::TiledProperty& p) {
  // A whole number is accepted too, so 50 need not be declared as a float.
  if (p.type != "float" && p.type != "int")
    Fail(map.file, "map property '" + p.name + "'", "must be a float, is a " + p.type);
  return p.value.get<float>();
}

std::string StringProperty(const engine::TiledMap& map, const engine::TiledProperty& p) {
  // A property of type file holds its path as text and reads the same way.
  if (p.type != "string" && p.type != "file")
    Fail(map.file, "map property '" + p.name + "'", "must be a string, is a " + p.type);
  return p.value.get<std::string>();
}

// A camera bound may lie past the map's edge, but not so far that the mine leaves the screen.
engine::Vec2 RangeProperty(const engine::TiledMap& map, const engine::TiledProperty& p,
                           float halfExtent) {
  // Since empty items are dropped, "-4,,4" still gives two parts and reads as -4 to 4.
  const std::vector<std::string> parts = SplitList(StringProperty(map, p));
  engine::Vec2 out;
  try {
    if (parts.size() != 2) throw std::invalid_argument("count");
    // stof stops at the first character it cannot use, so the count must cover the whole part;
    // without this test "4x" would pass as 4.
    size_t used = 0;
    out.x = std::stof(parts[0], &used);
    if (used != parts[0].size()) throw std::invalid_argument("x");
    out.y = std::stof(parts[1], &used);
    if (used != parts[1].size()) throw std::invalid_argument("y");
  } catch (const std::exception&) {
    // A wrong count, leftover characters, and stof's own exceptions for no number or one too large
    // all end in this one message.
    Fail(map.file, "map property '" + p.name + "'",
         "expected \"min, max\", got \"" + p.value.get<std::string>() + "\"");
  }
  // stof reads "inf" and "nan" too.
  if (!std::isfinite(out.x) || !std::isfinite(out.y)) {
    Fail(map.file, "map property '" + p.name + "'",
         "expected finite numbers, got \"" + p.value.get<std::string>() + "\"");
  }
  // NaN has been refused by now. That matters because comparisons with NaN are false, so it would
  // slip through this test and the next.
  if (out.x > out.y) Fail(map.file, "map property '" + p.name + "'", "min is greater than max");
  // On a map 20 wide the half extent is 10, so both bounds must lie between -26 and 26.
  const float reach = halfExtent + kCameraMargin;
  if (out.x < -reach || out.y > reach) {
    std::ostringstream range;
    range << -reach << " to " << reach;
    Fail(map.file, "map property '" + p.name + "'",
         "\"" + p.value.get<std::string>() + "\" lies outside " + range.str() +
             " (the map's half size and " + std::to_string(static_cast<int>(kCameraMargin)) +
             " units beyond)");
  }
  return out;
}

// Reads each map property by name and refuses a name it does not know, so a misspelt setting
// cannot quietly leave its default in place. Rules that compare two settings wait until after the
// loop, because the properties may come in any order.
void ReadSettings(const engine::TiledMap& map, LevelMap& level) {
  for (const engine::TiledProperty& p : map.properties.items) {
    const std::string& n = p.name;
    if (n == "PercentOfExtraGems") {
      level.PercentOfExtraGems = FloatProperty(map, p);
      // Written as the negation of the allowed range so that NaN is refused as well.
      if (!(level.PercentOfExtraGems >= 0.0f && level.PercentOfExtraGems <= 100.0f))
        Fail(map.file, "map property 'PercentOfExtraGems'", "must be between 0 and 100");
    } else if (n == "minDurability") {
      level.minDurability = IntProperty(map, p);
    } else if (n == "maxDurability") {
      level.maxDurability = IntProperty(map, p);
    } else if (n == "MaxCountOfDroppedMinerals") {
      level.MaxCountOfDroppedMinerals = IntProperty(map, p);
      if (level.MaxCountOfDroppedMinerals < 3 ||
          level.MaxCountOfDroppedMinerals > kMaxDroppedMinerals)
        Fail(map.file, "map property 'MaxCountOfDroppedMinerals'",
             "is " + std::to_string(level.MaxCountOfDroppedMinerals) +
                 ", expected at least 3 and at most " + std::to_string(kMaxDroppedMinerals) +
                 " (portions are drawn from 0 to this value minus 2)");
    } else if (n == "CountOfMonstersOnLevel") {
      level.CountOfMonstersOnLevel = IntProperty(map, p);
      if (level.CountOfMonstersOnLevel < 0 || level.CountOfMonstersOnLevel > kMaxMonsters)
        Fail(map.file, "map property 'CountOfMonstersOnLevel'",
             "is " + std::to_string(level.CountOfMonstersOnLevel) + ", expected 0 to " +
                 std::to_string(kMaxMonsters));
    } else if (n == "DroppedMinerals") {
      // A blank list passes here; FromTiled then fills in the default gems.
      level.DroppedMinerals = SplitList(StringProperty(map, p));
    } else if (n == "EnemiesTemplates") {
      level.EnemiesTemplates = SplitList(StringProperty(map, p));
    } else if (n == "ColorDurabilityList") {
      level.ColorDurabilityList = SplitList(StringProperty(map, p));
      // Unlike a blank gem list, a blank colour list is an error.
      if (level.ColorDurabilityList.empty())
        Fail(map.file, "map property 'ColorDurabilityList'", "names no material");
    } else if (n == "Camera_X_MinMax") {
      level.Camera_X_MinMax = RangeProperty(map, p, static_cast<float>(map.width) * 0.5f);
    } else if (n == "Camera_Z_MinMax") {
      level.Camera_Z_MinMax = RangeProperty(map, p, static_cast<float>(map.height) * 0.5f);
    } else {
      std::string known;
      for (const char* k : LevelMap::kMapProperties)
        known += std::string(known.empty() ? "" : ", ") + k;
      Fail(map.file, "map property '" + n + "'", "unknown (known: " + known + ")");
    }
  }
  // These tests also cover values the map left at their defaults: a map that sets minDurability
  // alone fails if it ends up above the maximum.
  if (level.minDurability < 1) Fail(map.file, "map property 'minDurability'", "must be at least 1");
  if (level.maxDurability < level.minDurability)
    Fail(map.file, "map property 'maxDurability'", "is below minDurability");
  if (level.maxDurability > kMaxDurability)
    Fail(map.file, "map property 'maxDurability'",
         "is " + std::to_string(level.maxDurability) + ", at most " +
             std::to_string(kMaxDurability));
  if (level.CountOfMonstersOnLevel > 0 && level.EnemiesTemplates.empty())
    Fail(map.file, "map property 'CountOfMonstersOnLevel'",
         "asks for monsters but EnemiesTemplates is empty");
}

// One row per value of a door's `facing`. dColumn and dRow step to the cell in front of the door;
// rows count downward, so down is row + 1.
struct Facing {
  const char* name;
  float yaw;  // turns the door's front (-Z, toward the bottom of the map) to face this way
  int dColumn, dRow;
};
constexpr Facing kFacings[] = {
    {"down", 0.0f, 0, 1}, {"up", 180.0f, 0, -1}, {"left", 90.0f, -1, 0}, {"right", -90.0f, 1, 0}};

// Joins the kinds for a message: three of them read "a, b or c", a single one stands bare.
std::string ChoiceNames(const std::vector<LevelPieces::Choice>& choices) {
  std::string out;
  for (size_t i = 0; i < choices.size(); ++i)
    out += std::string(i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + choices[i].kind;
  return out;
}

std::string AKind(const std::string& kind) { return (kind == "artifact" ? "an " : "a ") + kind; }

// What the object-building steps share: the map, the level so far, what stands on each cell
// (row-major) and the walls a door takes the place of.
struct Build {
  const engine::TiledMap& map;
  const LevelPieces& pieces;
  // A reference, so each step writes straight into the level that FromTiled returns.
  LevelMap& level;
  // Holds walls and blocks only. A cell with just floor stays kNone, which lets objects stand on
  // it.
  std::vector<TileInfo> solid;
  // Marks the walls that a door's frame covers wholly; ResolveMarkers acts on the marks after the
  // last door.
  std::vector<bool> replaced;

  // Uses the level's width, so CheckShape must have set it. On a map 10 wide, column 3 of row 2 is
  // index 23.
  size_t Index(int column, int row) const {
    return static_cast<size_t>(row) * static_cast<size_t>(level.width) +
           static_cast<size_t>(column);
  }
  const TileInfo& At(int column, int row) const { return solid[Index(column, row)]; }
  static std::string CellName(int column, int row) {
    return "column " + std::to_string(column) + ", row " + std::to_string(row);
  }
  // Map coordinates in tiles of a world position (see CellCentre).
  float TileX(engine::Vec3 p) const { return p.x + static_cast<float>(level.width) * 0.5f; }
  // z runs up the map and rows run down it, hence the subtraction: on a map 8 high, z 4 gives 0
  // and z -4 gives 8.
  float TileY(engine::Vec3 p) const { return static_cast<float>(level.height) * 0.5f - p.z; }
  std::pair<int, int> CellOf(engine::Vec3 p) const {
    // An object on the right or bottom edge gives exactly the width or height, and min moves it
    // into the last cell. There is no lower clamp, because ReadObjects refuses positions left of
    // or above the map.
    return {std::min(static_cast<int>(TileX(p)), level.width - 1),
            std::min(static_cast<int>(TileY(p)), level.height - 1)};
  }
  // Open means free of walls and blocks; a cell with no tile at all passes too.
  void RequireOpen(const std::string& label, const std::string& kind, engine::Vec3 p) const {
    const auto [column, row] = CellOf(p);
    const TileInfo& t = At(column, row);
    if (t.kind != Kind::kNone)
      Fail(map.file, label,
           "stands on a " + std::string(t.kind == Kind::kWall ? "wall" : "block") + " (" +
               CellName(column, row) + "); " + AKind(kind) + " needs an open cell");
  }

  // The string property `name` of a marker, which must be one of `choices`.
  const LevelPieces::Choice& ChooseBy(const LevelMap::Marker& m, const char* name,
                                      const std::vector<LevelPieces::Choice>& choices) const {
    // Built up front because each of the messages for an absent property and an unmatched value
    // quotes it.
    const std::string expected = ChoiceNames(choices);
    const engine::TiledProperty* p = m.properties.Find(name);
    if (p == nullptr)
      Fail(map.file, m.label,
           AKind(m.kind) + " needs a string property '" + name + "' (" + expected + ")");
    if (p->type != "string" || !p->value.is_string())
      Fail(map.file, m.label,
           "property '" + std::string(name) + "' must be a string, is a " + p->type);
    const std::string value = p->value.get<std::string>();
    for (const LevelPieces::Choice& c : choices)
      if (value == c.kind) return c;
    Fail(map.file, m.label,
         "property '" + std::string(name) + "' is '" + value + "', expected " + expected);
  }

  // Callers run this before they look up the required property, so a misspelt 'knd' is reported as
  // unknown rather than 'kind' as absent.
  void RefuseOtherProperties(const LevelMap::Marker& m,
                             std::initializer_list<const char*> known) const {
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
};

// The marker builds the chosen piece's template; where the pieces file names it goes with it.
void Builds(LevelMap::Marker& m, const LevelPieces::Choice& choice) {
  m.templatePath = choice.templatePath;
  m.templateNamedAt = choice.namedAt;
}

// One function per kind of map object: checks the object where it stands and fills in what it
// builds (the template and the container of the level it goes in; no template: an empty marker).
void ResolvePad(Build& b, LevelMap::Marker& m) {
  b.RefuseOtherProperties(m, {"kind"});
  Builds(m, b.ChooseBy(m, "kind", b.pieces.pads));
  m.container = "Pads";
  b.RequireOpen(m.label, m.kind, m.position);
  for (const LevelMap::Marker& other : b.level.markers) {
    // Markers are resolved in list order, so stopping at this one compares each pair of pads once,
    // and the later pad of the list is the one reported.
    if (&other == &m) break;
    // Squares overlap when they are too close on both axes at once. Pads 2.0 apart in x but 2.3
    // apart in z pass, and so does a distance of exactly the pad size.
    if (other.kind == "pad" && std::abs(other.position.x - m.position.x) < LevelMap::kPadSize &&
        std::abs(other.position.z - m.position.z) < LevelMap::kPadSize)
      Fail(b.map.file, m.label,
           "overlaps the pad " + other.label.substr(other.label.find("object ")) +
               " (pads are 2.2 units wide: keep their centres 2.2 apart)");
  }
}

void ResolveArtifact(Build& b, LevelMap::Marker& m) {
  // Artifacts are chosen by the property `artifact`, where the other objects use `kind`.
  b.RefuseOtherProperties(m, {"artifact"});
  Builds(m, b.ChooseBy(m, "artifact", b.pieces.artifacts));
  m.container = "Artifacts";
  b.RequireOpen(m.label, m.kind, m.position);
}

void ResolvePickup(Build& b, LevelMap::Marker& m) {
  b.RefuseOtherProperties(m, {"kind"});
  Builds(m, b.ChooseBy(m, "kind", b.pieces.pickups));
  m.container = "Pickups";
  b.RequireOpen(m.label, m.kind, m.position);
}

// Props only decorate: a crystal that wobbles when brushed, a rock that sparkles.
void ResolveProp(Build& b, LevelMap::Marker& m) {
  b.RefuseOtherProperties(m, {"kind"});
  Builds(m, b.ChooseBy(m, "kind", b.pieces.props));
  m.container = "Props";
  b.RequireOpen(m.label, m.kind, m.position);
}

// A door stands across its cell and takes the place of the walls its frame covers.
void ResolveDoor(Build& b, LevelMap::Marker& m) {
  const std::string& file = b.map.file;
  b.RefuseOtherProperties(m, {"kind", "facing"});
  Builds(m, b.ChooseBy(m, "kind", b.pieces.doors));
  m.container = "Doors";
  // The first row, down, applies when the door has no `facing` property.
  const Facing* facing = &kFacings[0];
  if (const engine::TiledProperty* p = m.properties.Find("facing")) {
    if (p->type != "string" || !p->value.is_string())
      Fail(file, m.label, "property 'facing' must be a string, is a " + p->type);
    const std::string value = p->value.get<std::string>();
    // Cleared so that a value matching no row can be told from the default.
    facing = nullptr;
    for (const Facing& f : kFacings)
      if (value == f.name) facing = &f;
    if (facing == nullptr)
      Fail(file, m.label, "property 'facing' is '" + value + "', expected down, up, left or right");
  }
  m.yaw = facing->yaw;
  const auto [column, row] = b.CellOf(m.position);
  const int frontColumn = column + facing->dColumn, frontRow = row + facing->dRow;
  // Must come before the lookup of the front cell, since At does not check bounds.
  if (frontColumn < 0 || frontRow < 0 || frontColumn >= b.level.width || frontRow >= b.level.height)
    Fail(file, m.label, "faces out of the map (facing " + std::string(facing->name) + ")");
  // Only a wall in front is refused; a block passes because the miner can break it.
  if (b.At(frontColumn, frontRow).kind == Kind::kWall)
    Fail(file, m.label,
         "opens onto a wall (" + Build::CellName(frontColumn, frontRow) +
             "): its front needs a cell the miner can reach");
  // The frame stands across the door's cell: along the map's x for a door facing down or up.
  const bool acrossColumns = facing->dRow != 0;
  // The frame is measured from the door's exact position, not from its cell. If the half width
  // were 1.5, a centre of 4.5 would span 3 to 6 and cover cells 3, 4 and 5 wholly. A centre of 5
  // would span 3.5 to 6.5, covering 4 and 5 wholly and 3 and 6 in part.
  const float centre = acrossColumns ? b.TileX(m.position) : b.TileY(m.position);
  const int extent = acrossColumns ? b.level.width : b.level.height;
  for (int i = 0; i < extent; ++i) {
    const int c = acrossColumns ? i : column, r = acrossColumns ? row : i;
    const float lo = static_cast<float>(i), hi = lo + 1.0f;
    if (hi <= centre - LevelMap::kDoorHalfWidth || lo >= centre + LevelMap::kDoorHalfWidth)
      continue;
    // Even a partly covered block is refused, since doors take the place of walls alone.
    if (b.At(c, r).kind == Kind::kBlock)
      Fail(file, m.label, "a block stands in the door's frame (" + Build::CellName(c, r) + ")");
    // Walls the frame covers wholly give way to it; those it only overlaps close the gaps.
    if (lo >= centre - LevelMap::kDoorHalfWidth && hi <= centre + LevelMap::kDoorHalfWidth)
      b.replaced[b.Index(c, r)] = true;
  }
}

// Ties an object's class to the function that checks it. ReadObjects accepts the names in this
// table, ResolveMarkers calls through it and the error messages list it, so a new kind of marker
// is made known to all three by one entry.
struct ObjectKind {
  const char* name;
  void (*resolve)(Build&, LevelMap::Marker&);
};
constexpr ObjectKind kObjectKinds[] = {{"pad", ResolvePad},
                                       {"pickup", ResolvePickup},
                                       {"artifact", ResolveArtifact},
                                       {"door", ResolveDoor},
                                       {"prop", ResolveProp}};

// player_start is added by hand: it sets a position and leaves no marker, so it is not in the
// table.
std::string ObjectKindNames() {
  std::string out = "player_start";
  for (size_t i = 0; i < std::size(kObjectKinds); ++i)
    out += std::string(i + 1 == std::size(kObjectKinds) ? " or " : ", ") + kObjectKinds[i].name;
  return out;
}

// Runs first: the size limit holds before ReadTiles allocates its per-cell arrays, and cell
// lookups need the width and height set here.
void CheckShape(const engine::TiledMap& map, LevelMap& level) {
  if (map.orientation != "orthogonal")
    Fail(map.file, "", "the map is " + map.orientation + "; levels must be orthogonal");
  if (map.width > LevelMap::kMaxSide || map.height > LevelMap::kMaxSide)
    Fail(map.file, "",
         "the map is " + std::to_string(map.width) + " x " + std::to_string(map.height) +
             " tiles, larger than " + std::to_string(LevelMap::kMaxSide) + " x " +
             std::to_string(LevelMap::kMaxSide));
  level.width = map.width;
  level.height = map.height;
}

// Fills `b.solid` with what stands on each cell and the level's walls, blocks and floor cells.
void ReadTiles(Build& b) {
  const engine::TiledMap& map = b.map;
  LevelMap& level = b.level;
  const size_t cells = static_cast<size_t>(map.width) * static_cast<size_t>(map.height);
  b.solid.assign(cells, {});
  b.replaced.assign(cells, false);
  // Per cell only what stands there and which layer put it: a layer's name (which may be long)
  // goes into a message only when there is one.
  std::vector<uint32_t> solidLayer(cells, 0);
  // Kept apart from the solid cells because floor may lie on another layer under a wall or block,
  // which is no clash.
  std::vector<bool> floor(cells, false);
  bool anyTileLayer = false;
  for (size_t l = 0; l < map.layers.size(); ++l) {
    const engine::TiledLayer& layer = map.layers[l];
    if (layer.kind != engine::TiledLayer::Kind::kTiles) continue;
    anyTileLayer = true;
    for (int row = 0; row < layer.height; ++row) {
      for (int column = 0; column < layer.width; ++column) {
        const uint32_t gid = layer.GidAt(column, row);
        // Tiled writes 0 for an empty cell.
        if (gid == 0) continue;
        const auto where = [&] {
          return LevelMap::LayerLabel(layer.name) + ": " + Build::CellName(column, row);
        };
        const TileInfo info = Classify(map, gid, where);
        const size_t i = b.Index(column, row);
        if (info.kind == Kind::kFloor) {
          // Floor painted on several layers counts once.
          floor[i] = true;
          continue;
        }
        // A layer holds one tile per cell, so a clash is with an earlier layer, and solidLayer
        // tells which one to name.
        if (b.solid[i].kind != Kind::kNone)
          Fail(map.file, where(),
               std::string(info.kind == Kind::kWall ? "a wall" : "a block") + " on a cell that " +
                   LevelMap::LayerLabel(map.layers[solidLayer[i]].name) + " already fills");
        // The range comes from the map's settings, which must therefore be read before the tiles.
        if (info.kind == Kind::kBlock &&
            (info.durability < level.minDurability || info.durability > level.maxDurability))
          Fail(map.file, where(),
               "a block of durability " + std::to_string(info.durability) +
                   " is outside the level's " + std::to_string(level.minDurability) + ".." +
                   std::to_string(level.maxDurability));
        b.solid[i] = info;
        solidLayer[i] = static_cast<uint32_t>(l);
      }
    }
  }
  if (!anyTileLayer) Fail(map.file, "", "the map has no tile layer");
  // A second pass over the finished grid lists the cells row by row, whichever layers their tiles
  // came from.
  for (int row = 0; row < map.height; ++row) {
    for (int column = 0; column < map.width; ++column) {
      const size_t i = b.Index(column, row);
      if (b.solid[i].kind == Kind::kWall) {
        // A wall gets no floor entry even where floor is painted under it; ResolveMarkers adds one
        // if a door replaces the wall.
        level.walls.push_back({column, row});
      } else if (b.solid[i].kind == Kind::kBlock) {
        level.blocks.push_back({column, row, b.solid[i].durability});
        // A block gets a floor entry whether or not floor was painted beneath it.
        level.floors.push_back({column, row});
      } else if (floor[i]) {
        level.floors.push_back({column, row});
      }
    }
  }
  if (level.blocks.empty()) Fail(map.file, "", "the map has no block tiles");
}

// The player start, and a marker per other object (resolved once all are read).
void ReadObjects(Build& b) {
  const engine::TiledMap& map = b.map;
  int starts = 0;
  for (const engine::TiledLayer& layer : map.layers) {
    if (layer.kind != engine::TiledLayer::Kind::kObjects) continue;
    const std::string layerLabel = LevelMap::LayerLabel(layer.name);
    for (const engine::TiledObject& object : layer.objects) {
      std::string label = layerLabel + ": object " + std::to_string(object.id);
      if (!object.name.empty()) label += " '" + object.name + "'";
      // The class decides; an object without one goes by its name, so an unclassed object named
      // "door" is a door.
      const std::string kind = object.type.empty() ? object.name : object.type;
      const float mapWidth = static_cast<float>(map.width) * static_cast<float>(map.tileWidth);
      const float mapHeight = static_cast<float>(map.height) * static_cast<float>(map.tileHeight);
      // States what must hold and negates it, so a NaN size fails too.
      if (!(object.width >= 0.0f && object.height >= 0.0f && object.width <= mapWidth &&
            object.height <= mapHeight)) {
        std::ostringstream size;
        size << object.width << " x " << object.height << " pixels; expected 0 to " << mapWidth
             << " x " << mapHeight << " (the map's size)";
        Fail(map.file, label, "is " + size.str());
      }
      // Tile objects are anchored at their bottom-left corner, the others at their top-left.
      float cx = object.x + object.width * 0.5f;
      float cy =
          object.gid != 0 ? object.y - object.height * 0.5f : object.y + object.height * 0.5f;
      // A point's position is already its centre, whatever size the object carries.
      if (object.point) {
        cx = object.x;
        cy = object.y;
      }
      const float tx = cx / static_cast<float>(map.tileWidth);
      const float ty = cy / static_cast<float>(map.tileHeight);
      // The far edges are included; CellOf puts an object lying there into the last row or column.
      if (!(tx >= 0.0f && ty >= 0.0f && tx <= static_cast<float>(map.width) &&
            ty <= static_cast<float>(map.height)))
        Fail(map.file, label, "lies outside the map");
      // On a map 10 by 8 with 32-pixel tiles, a point at pixel 48, 16 is at tile 1.5, 0.5 and
      // lands at x -3.5, z 3.5.
      const engine::Vec3 position(tx - static_cast<float>(map.width) * 0.5f, 0.0f,
                                  static_cast<float>(map.height) * 0.5f - ty);
      if (kind == "player_start") {
        if (++starts > 1) Fail(map.file, label, "a second player_start (a level has exactly one)");
        const auto [column, row] = b.CellOf(position);
        const TileInfo& t = b.At(column, row);
        if (t.kind != Kind::kNone)
          Fail(map.file, label,
               "stands on a " + std::string(t.kind == Kind::kWall ? "wall" : "block") + " (" +
                   Build::CellName(column, row) + ")");
        b.level.playerStart = position;
        continue;
      }
      const auto known = std::find_if(std::begin(kObjectKinds), std::end(kObjectKinds),
                                      [&](const ObjectKind& k) { return kind == k.name; });
      if (known == std::end(kObjectKinds))
        Fail(map.file, label,
             kind.empty() ? "has neither a class nor a name (expected " + ObjectKindNames() + ")"
                          : "unknown object '" + kind + "' (expected " + ObjectKindNames() + ")");
      LevelMap::Marker marker;
      marker.kind = kind;
      marker.name = object.name;
      marker.label = label;
      marker.id = object.id;
      marker.position = position;
      marker.properties = object.properties;
      b.level.markers.push_back(std::move(marker));
    }
  }
  if (starts == 0) Fail(map.file, "", "the map has no player_start object");
}

void ResolveMarkers(Build& b) {
  for (LevelMap::Marker& m : b.level.markers) {
    // ReadObjects let in only kinds from this table, so each marker finds its function.
    for (const ObjectKind& k : kObjectKinds)
      if (m.kind == k.name) k.resolve(b, m);
  }
  // Runs after every marker is resolved. The solid grid still shows these cells as walls, so a pad
  // or prop placed on one is refused even though a door removes the wall.
  std::erase_if(b.level.walls, [&](const LevelMap::Cell& c) {
    if (!b.replaced[b.Index(c.column, c.row)]) return false;
    b.level.floors.push_back(c);  // the door stands on floor
    return true;
  });
}

// The camera sits about 6 units behind and 12 above the miner, looking down at 57 degrees: these
// bounds keep the south wall at the bottom edge of the screen and stop before the view runs far
// past the north wall.
void DefaultCameraBounds(const engine::TiledMap& map, LevelMap& level) {
  const float halfW = static_cast<float>(map.width) * 0.5f;
  const float halfH = static_cast<float>(map.height) * 0.5f;
  // Each axis falls back on its own when the map does not set it. A map 20 wide gives -6 to 6; on
  // one narrower than 8 both ends become 0.
  if (!map.properties.Has("Camera_X_MinMax"))
    level.Camera_X_MinMax = {std::min(0.0f, -halfW + 4.0f), std::max(0.0f, halfW - 4.0f)};
  // A map 30 high gives -17.2 to 3. On one 8 high the upper end would be -8, below the lower end
  // of -6.2, so max makes the two equal and the range never turns over.
  if (!map.properties.Has("Camera_Z_MinMax"))
    level.Camera_Z_MinMax = {-halfH - 2.2f, std::max(-halfH - 2.2f, halfH - 12.0f)};
}

}  // namespace

std::string LevelMap::LayerLabel(const std::string& name) {
  if (name.size() <= kMaxShownName) return "layer '" + name + "'";
  // The limit counts bytes, so the cut may fall inside a UTF-8 character. It moves back while it
  // stands on a continuation byte (top bits 10), which keeps the shortened name valid text.
  size_t cut = kMaxShownName;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return "layer '" + name.substr(0, cut) + "...' (a name of " + std::to_string(name.size()) +
         " bytes)";
}

// On a map 10 by 8, column 0 of row 0 has its centre at x -4.5, z 3.5.
engine::Vec3 LevelMap::CellCentre(int column, int row) const {
  return {static_cast<float>(column) + 0.5f - static_cast<float>(width) * 0.5f, 0.0f,
          static_cast<float>(height) * 0.5f - (static_cast<float>(row) + 0.5f)};
}

LevelMap LevelMap::Load(const std::string& file, const LevelPieces& pieces,
                        const std::filesystem::path& assetsRoot) {
  try {
    return FromTiled(engine::TiledMapReader::Read(file, assetsRoot), pieces);
  } catch (const engine::TiledError& e) {
    // Reader faults are rethrown as the error type used throughout this code, so a caller handles
    // both alike.
    throw engine::AssetError(e.what());
  }
}

LevelMap LevelMap::FromTiled(const engine::TiledMap& map, const LevelPieces& pieces) {
  LevelMap level;
  level.file = map.file;
  CheckShape(map, level);
  ReadSettings(map, level);
  // Lists that are still empty after the settings are read take the defaults of the pieces file.
  if (level.DroppedMinerals.empty()) level.DroppedMinerals = pieces.defaultGems;
  if (level.ColorDurabilityList.empty()) level.ColorDurabilityList = pieces.defaultColourRows;
  // The two grids start empty and ReadTiles sizes them, so it has to run before ReadObjects looks
  // up a cell.
  Build build{map, pieces, level, {}, {}};
  ReadTiles(build);
  ReadObjects(build);
  ResolveMarkers(build);
  DefaultCameraBounds(map, level);
  return level;
}

}  // namespace delve::game
