/*
 * Judges a level that is already parsed and returns its findings as lines of text instead of
 * throwing. The winnability check paints floors, blocks, walls and winning doors onto a grid,
 * floods it from the player start and then asks whether each marker that matters was reached. The
 * start check compares distances alone, and the settings check reads the raw editor map. Marker
 * positions are in world units centred on the map, so they are shifted by half its size to find
 * their cells.
 */
#include "game/levels/LevelChecks.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace delve::game {
namespace {

// Void is a cell nothing was painted on. The winning door has a kind of its own because the flood
// ends there.
enum class Ground : uint8_t { kVoid, kFloor, kBlock, kWall, kWinDoor };

struct Grid {
  int width = 0, height = 0;
  std::vector<Ground> cells;

  bool Inside(int c, int r) const { return c >= 0 && r >= 0 && c < width && r < height; }
  // Does not check its arguments: ask Inside first for a cell that may lie off the map.
  Ground& At(int c, int r) {
    return cells[static_cast<size_t>(r) * static_cast<size_t>(width) + static_cast<size_t>(c)];
  }
};

std::string CellName(int column, int row) {
  return "column " + std::to_string(column) + ", row " + std::to_string(row);
}

// The map cell under a world position (see LevelMap::CellCentre).
std::pair<int, int> CellOf(const LevelMap& level, engine::Vec3 p) {
  // On a map 10 wide, x 4.2 becomes 9.2, column 9. A point on the far edge, x 5, becomes 10, and
  // the clamp brings it back to column 9.
  const float x = p.x + static_cast<float>(level.width) * 0.5f;
  const float y = static_cast<float>(level.height) * 0.5f - p.z;
  return {std::clamp(static_cast<int>(std::floor(x)), 0, level.width - 1),
          std::clamp(static_cast<int>(std::floor(y)), 0, level.height - 1)};
}

bool IsWinDoor(const LevelMap::Marker& m) {
  if (m.kind != "door") return false;
  const engine::TiledProperty* kind = m.properties.Find("kind");
  return kind != nullptr && kind->value.is_string() && kind->value.get<std::string>() == "win";
}

// The cells a door's frame stands on: across its cell, along the map's x when it faces up or
// down (yaw 0 or 180), along the map's y otherwise.
std::vector<std::pair<int, int>> DoorCells(const LevelMap& level, const LevelMap::Marker& m) {
  const auto [column, row] = CellOf(level, m.position);
  // Yaw 0 and 180 both leave 0 here, while 90 and -90 leave 90 and so mean a frame that runs along
  // the rows.
  const bool acrossColumns = std::fmod(std::abs(m.yaw), 180.0f) < 1.0f;
  const float centre = acrossColumns ? m.position.x + static_cast<float>(level.width) * 0.5f
                                     : static_cast<float>(level.height) * 0.5f - m.position.z;
  const int extent = acrossColumns ? level.width : level.height;
  std::vector<std::pair<int, int>> cells;
  for (int i = 0; i < extent; ++i) {
    const float lo = static_cast<float>(i), hi = lo + 1.0f;
    // A cell counts when the frame covers part of it; one that merely touches the frame's end does
    // not.
    if (hi <= centre - LevelMap::kDoorHalfWidth || lo >= centre + LevelMap::kDoorHalfWidth)
      continue;
    cells.emplace_back(acrossColumns ? i : column, acrossColumns ? row : i);
  }
  return cells;
}

std::string What(const LevelMap::Marker& m) {
  // The text from the first "object " on is shown; a label without that word is shown whole.
  const size_t at = m.label.find("object ");
  return (IsWinDoor(m) ? "the door to win (" : "the " + m.kind + " (") +
         (at == std::string::npos ? m.label : m.label.substr(at)) + ")";
}

// Half the extent of what the miner touches on a marker, along the world's x and z.
engine::Vec2 Footprint(const LevelMap::Marker& m) {
  if (m.kind == "pad") return {LevelMap::kPadSize * 0.5f, LevelMap::kPadSize * 0.5f};
  if (m.kind == "door") {
    const bool acrossColumns = std::fmod(std::abs(m.yaw), 180.0f) < 1.0f;
    return acrossColumns ? engine::Vec2(LevelMap::kDoorHalfWidth, 0.5f)
                         : engine::Vec2(0.5f, LevelMap::kDoorHalfWidth);
  }
  // Pick-ups and artifacts count as one unit square.
  return {0.5f, 0.5f};
}

}  // namespace

std::vector<std::string> LevelChecks::StartProblems(const LevelMap& level) {
  // Beside: less than a cell between the start and the edge of what the marker covers.
  constexpr float kClearance = 1.0f;
  std::vector<std::string> problems;
  const auto [column, row] = CellOf(level, level.playerStart);
  for (const LevelMap::Marker& m : level.markers) {
    if (m.kind != "pad" && m.kind != "door" && m.kind != "pickup" && m.kind != "artifact") continue;
    const engine::Vec2 half = Footprint(m);
    // The gap from the start to the marker's edge on each axis, negative within its extent. The
    // larger gap decides: a pick-up 1.2 away in x and 0.3 in z gives 0.7 and -0.2, so the start is
    // beside it. At 1.5 in x the gap is 1.0 and the start is clear.
    const float gapX = std::abs(level.playerStart.x - m.position.x) - half.x;
    const float gapZ = std::abs(level.playerStart.z - m.position.z) - half.y;
    if (std::max(gapX, gapZ) >= kClearance) continue;
    problems.push_back("the player start (" + CellName(column, row) + ") is " +
                       (std::max(gapX, gapZ) < 0.0f ? "on " : "beside ") + What(m) +
                       ": move it at least a cell clear of pads, doors and pick-ups");
  }
  return problems;
}

std::vector<std::string> LevelChecks::Problems(const LevelMap& level) {
  std::vector<std::string> problems = StartProblems(level);
  for (std::string& p : WinnabilityProblems(level)) problems.push_back(std::move(p));
  return problems;
}

std::vector<std::string> LevelChecks::WinnabilityProblems(const LevelMap& level) {
  Grid grid{
      level.width, level.height,
      std::vector<Ground>(static_cast<size_t>(level.width) * static_cast<size_t>(level.height),
                          Ground::kVoid)};
  // The painting order settles shared cells: a block covers the floor listed under it, a wall
  // covers both, and a winning door covers anything but a wall. Other doors are not painted, so
  // the flood passes through their cells.
  for (const LevelMap::Cell& c : level.floors) grid.At(c.column, c.row) = Ground::kFloor;
  for (const LevelMap::Block& b : level.blocks) grid.At(b.column, b.row) = Ground::kBlock;
  for (const LevelMap::Cell& c : level.walls) grid.At(c.column, c.row) = Ground::kWall;
  for (const LevelMap::Marker& m : level.markers)
    if (IsWinDoor(m))
      for (const auto& [c, r] : DoorCells(level, m))
        if (grid.At(c, r) != Ground::kWall) grid.At(c, r) = Ground::kWinDoor;

  // Flood from the start over everything the miner can stand on or break through.
  std::vector<bool> reached(grid.cells.size(), false);
  std::vector<std::string> problems;
  const auto index = [&](int c, int r) {
    return static_cast<size_t>(r) * static_cast<size_t>(grid.width) + static_cast<size_t>(c);
  };
  const auto [startColumn, startRow] = CellOf(level, level.playerStart);
  std::deque<std::pair<int, int>> open{{startColumn, startRow}};
  reached[index(startColumn, startRow)] = true;
  // Shared by the void and the border message, so a level gets one leak report however many holes
  // it has.
  bool leaked = false;
  while (!open.empty()) {
    const auto [c, r] = open.front();
    open.pop_front();
    const Ground here = grid.At(c, r);
    if (here == Ground::kVoid && !leaked) {
      problems.push_back("the miner can walk off the floor at " + CellName(c, r) +
                         ": paint floor there or close it with walls");
      leaked = true;
    }
    // Neither kind is flooded further. Cells behind the winning door must be reached another way,
    // and a hole in the floor does not make the void around the mine count as a path.
    if (here == Ground::kWinDoor || here == Ground::kVoid) continue;
    constexpr int kSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& step : kSteps) {
      const int nc = c + step[0], nr = r + step[1];
      if (!grid.Inside(nc, nr)) {
        if (!leaked)
          problems.push_back("the mine is open at its border (" + CellName(c, r) +
                             "): the miner can leave the map; close the border with walls");
        leaked = true;
        continue;
      }
      // Cells are marked when queued, not when taken out, so a cell with several reached
      // neighbours enters the queue once.
      if (reached[index(nc, nr)] || grid.At(nc, nr) == Ground::kWall) continue;
      reached[index(nc, nr)] = true;
      open.emplace_back(nc, nr);
    }
  }

  bool hasWinDoor = false;
  for (const LevelMap::Marker& m : level.markers) {
    if (m.kind != "door" && m.kind != "pad" && m.kind != "artifact" && m.kind != "pickup") continue;
    // Doors that do not win may stay out of reach without a complaint.
    if (m.kind == "door" && !IsWinDoor(m)) continue;
    bool ok = false;
    if (IsWinDoor(m)) {
      hasWinDoor = true;
      // One reached cell of the frame is enough to get to the door.
      for (const auto& [c, r] : DoorCells(level, m)) ok = ok || reached[index(c, r)];
    } else {
      const auto [c, r] = CellOf(level, m.position);
      ok = reached[index(c, r)];
    }
    if (!ok)
      problems.push_back(What(m) + " cannot be reached from the player start (" +
                         CellName(startColumn, startRow) + "), even breaking every block");
  }
  if (!hasWinDoor) problems.push_back("the level has no door to win (a door with kind 'win')");
  return problems;
}

std::vector<std::string> LevelChecks::IgnoredSettings(const engine::TiledMap& map) {
  std::vector<std::string> warnings;
  for (const engine::TiledLayer& layer : map.layers) {
    const std::string name = LevelMap::LayerLabel(layer.name);
    if (!layer.visible)
      warnings.push_back(name + " is hidden in the editor, but the game builds it all the same");
    if (layer.offsetX != 0.0f || layer.offsetY != 0.0f)
      warnings.push_back(name +
                         " has an offset, which the game ignores (it places every tile "
                         "and object on the map's grid)");
    for (const engine::TiledObject& object : layer.objects) {
      // An object that is both hidden and rotated gets two warnings.
      if (object.visible && object.rotation == 0.0f) continue;
      std::string label = name + ": object " + std::to_string(object.id);
      if (!object.name.empty()) label += " '" + object.name + "'";
      if (!object.visible)
        warnings.push_back(label + " is hidden in the editor, but the game builds it all the same");
      if (object.rotation != 0.0f)
        warnings.push_back(label +
                           " is rotated, which the game ignores (doors turn by their "
                           "'facing' property)");
    }
  }
  return warnings;
}

}  // namespace delve::game
