/*
 * Draws small mines as rows of text, turns them into levels and compares the problem lists of
 * LevelChecks with the messages a level author should see. Draw writes the picture as Tiled JSON
 * and has the engine's reader parse it, Level turns the parsed map into a LevelMap with the pieces
 * of the assets folder, and Joined makes one searchable text of the problems. The last test stays
 * at the parsed map, which still holds the editor settings it checks. Places in the expected texts
 * follow from the drawing: columns and rows count from 0, object ids from 1 in reading order.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/assets/AssetDatabase.h"
#include "engine/tiled/TiledMapReader.h"
#include "game/levels/LevelChecks.h"
#include "game/levels/LevelMap.h"
#include "game/levels/LevelPieces.h"

namespace delve::game::testing {
namespace {

using nlohmann::json;

// A map drawn in text: '#' wall, '.' floor, 'b' block, ' ' nothing, 'S' the start, 'P' a pad,
// 'A' an artifact (all three on floor), "DD" the door to win across two wall cells, facing down.
engine::TiledMap Draw(const std::vector<std::string>& rows) {
  // Needs at least one row, and no row shorter than the first: the width is taken from rows[0] and
  // then used to index the others.
  const int height = static_cast<int>(rows.size()), width = static_cast<int>(rows[0].size());
  std::vector<int> ground, blocks;
  json objects = json::array();
  int id = 1;
  // Takes cells and writes pixels at 32 a cell, so (3.5, 2.5) becomes (112, 80). Ids go up in call
  // order, which is why a door in the top row is object 1 in the expected texts. A null
  // `properties` leaves the key out.
  const auto point = [&](const char* type, float x, float y, json properties) {
    json o = {{"id", id++},    {"name", type}, {"type", type},
              {"point", true}, {"x", x * 32},  {"y", y * 32}};
    if (!properties.is_null()) o["properties"] = std::move(properties);
    objects.push_back(std::move(o));
  };
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      const char ch = rows[static_cast<size_t>(r)][static_cast<size_t>(c)];
      // Door cells are laid as wall, and a space gets GID 0, which is no tile at all and so a hole
      // in the floor.
      ground.push_back(ch == '#' || ch == 'D' ? 2 : ch == ' ' ? 0 : 1);
      blocks.push_back(ch == 'b' ? 3 : 0);
      const float x = static_cast<float>(c) + 0.5f, y = static_cast<float>(r) + 0.5f;
      if (ch == 'S') point("player_start", x, y, nullptr);
      if (ch == 'P')
        point("pad", x, y, {{{"name", "kind"}, {"type", "string"}, {"value", "durability"}}});
      if (ch == 'A')
        point("artifact", x, y, {{{"name", "artifact"}, {"type", "string"}, {"value", "crown"}}});
      // Acts on the second 'D' of a pair, so a pair gives one door, placed on the line between its
      // two cells: with 'D' in columns 2 and 3, x is 3. The test for column 0 comes first because
      // the look to the left would leave the row.
      if (ch == 'D' && c > 0 && rows[static_cast<size_t>(r)][static_cast<size_t>(c - 1)] == 'D')
        point("door", static_cast<float>(c), y,
              {{{"name", "kind"}, {"type", "string"}, {"value", "win"}}});
    }
  }
  // Tile ids count from 0 inside the tileset, while the layer data holds GIDs that start at
  // firstgid 1: the block is tile 2 here and 3 in the data above.
  const auto tile = [](int tileId, const char* type) {
    return json{{"id", tileId}, {"type", type}};
  };
  json map = {{"type", "map"},
              {"width", width},
              {"height", height},
              {"tilewidth", 32},
              {"tileheight", 32},
              {"tilesets",
               {{{"firstgid", 1},
                 {"name", "mine"},
                 {"tilecount", 3},
                 {"tiles",
                  {tile(0, "floor"),
                   tile(1, "wall"),
                   {{"id", 2},
                    {"type", "block"},
                    {"properties", {{{"name", "durability"}, {"type", "int"}, {"value", 1}}}}}}}}}},
              {"layers",
               {{{"id", 1},
                 {"name", "ground"},
                 {"type", "tilelayer"},
                 {"width", width},
                 {"height", height},
                 {"data", ground}},
                {{"id", 2},
                 {"name", "blocks"},
                 {"type", "tilelayer"},
                 {"width", width},
                 {"height", height},
                 {"data", blocks}},
                {{"id", 3}, {"name", "objects"}, {"type", "objectgroup"}, {"objects", objects}}}}};
  return engine::TiledMapReader::FromJson(map, "drawn.tmj");
}

LevelMap Level(const engine::TiledMap& map) {
  // The checks run on drawn maps but with the project's real pieces, so without DELVE_ASSETS the
  // tests must be started where "assets" can be found.
  const char* env = std::getenv("DELVE_ASSETS");
  const engine::AssetDatabase assets(env != nullptr ? env : "assets");
  return LevelMap::FromTiled(map, LevelPieces::Load(assets));
}

std::string Joined(const std::vector<std::string>& lines) {
  // The line break after every problem keeps an expected part from matching across two messages,
  // and no problems at all give "".
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

TEST(LevelChecksTest, WinnableOnlyWhenDoorPadsAndArtifactsAreReachableInAClosedMine) {
  const struct {
    const char* what;
    std::vector<std::string> rows;
    std::vector<std::string> expected;  // parts of the problems; none: winnable
  } cases[] = {
      {"open room", {"##DD##", "#b...#", "#.PA.#", "#..S.#", "######"}, {}},
      {"door behind a band of blocks", {"##DD##", "#....#", "#bbbb#", "#P.S.#", "######"}, {}},
      {"door walled off",
       {"##DD##", "##b.##", "######", "#P.SA#", "######"},
       {"the door to win (object 1 'door') cannot be reached from the player start (column 3, "
        "row 3)"}},
      {"island start",
       {"##DD##", "#b.A.#", "######", "##S###", "######"},
       {"the door to win", "the artifact (object 2 'artifact') cannot be reached"}},
      {"open border",
       {"##DD##", "#b...#", "#..S..", "#....#", "######"},
       {"the mine is open at its border", "column 5, row 2"}},
      {"a hole in the floor",
       {"##DD##", "#b...#", "#. S.#", "#....#", "######"},
       {"the miner can walk off the floor at column 2, row 2"}},
      {"no door to win", {"######", "#b...#", "#..S.#", "######"}, {"has no door to win"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> problems = LevelChecks::WinnabilityProblems(Level(Draw(c.rows)));
    const std::string text = Joined(problems);
    // A winnable mine must give an empty list. For the others only the listed parts are looked
    // for, so further problems in the same broken map do not fail the case.
    if (c.expected.empty()) {
      EXPECT_TRUE(problems.empty()) << text;
    }
    for (const std::string& part : c.expected)
      EXPECT_NE(text.find(part), std::string::npos) << text;
  }
}

// The miner starts a cell clear of anything that acts on touch: a pad would sell before the
// player has touched the screen.
TEST(LevelChecksTest, RefusesAStartOnOrBesideAPadADoorOrAPickUp) {
  // A pad reaches beyond its own cell: centred at column 3, row 3 it is already under a start at
  // column 4, row 4, and one column further away it is beside it. An artifact in the diagonal
  // neighbour cell counts as beside.
  const struct {
    const char* what;
    std::vector<std::string> rows;
    std::string expected;  // empty: the start is clear
  } cases[] = {
      {"clear", {"###DD###", "#b.....#", "#P....A#", "#......#", "#...S..#", "########"}, ""},
      {"on a pad",
       {"###DD###", "#b.....#", "#......#", "#..P...#", "#...S..#", "########"},
       "the player start (column 4, row 4) is on the pad (object 2 'pad')"},
      {"beside a pad",
       {"###DD###", "#b.....#", "#......#", "#.P....#", "#...S..#", "########"},
       "the player start (column 4, row 4) is beside the pad (object 2 'pad')"},
      {"beside the artifact",
       {"###DD###", "#b.....#", "#......#", "#....A.#", "#...S..#", "########"},
       "the player start (column 4, row 4) is beside the artifact (object 2 'artifact')"},
      {"beside the door",
       {"###DD###", "#...S..#", "#b.....#", "########"},
       "is beside the door to win (object 1 'door')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const LevelMap level = Level(Draw(c.rows));
    const std::string text = Joined(LevelChecks::StartProblems(level));
    if (c.expected.empty()) {
      EXPECT_EQ(text, "");
    } else {
      EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    }
    // Problems must open with exactly the text of StartProblems. In the clear case that text is
    // empty, which is found at 0 in any string.
    EXPECT_EQ(Joined(LevelChecks::Problems(level)).find(text), 0u) << "the start comes first";
  }
}

TEST(LevelChecksTest, WarnsAboutEditorSettingsTheGameIgnores) {
  // Layers are in the order Draw writes them: ground, blocks, objects. The door is drawn first, so
  // it is objects[0] with id 1, and the start is objects[1] with id 2.
  engine::TiledMap map = Draw({"##DD##", "#b...#", "#..S.#", "######"});
  // The untouched map must give no warning, so the ones found below come from the four edits.
  EXPECT_TRUE(LevelChecks::IgnoredSettings(map).empty());
  map.layers[1].visible = false;
  map.layers[0].offsetX = 8;
  map.layers[2].objects[0].rotation = 45;
  map.layers[2].objects[1].visible = false;
  const std::string text = Joined(LevelChecks::IgnoredSettings(map));
  for (const char* part : {"layer 'blocks' is hidden", "layer 'ground' has an offset",
                           "object 1 'door' is rotated", "object 2 'player_start' is hidden"})
    EXPECT_NE(text.find(part), std::string::npos) << text;
}

}  // namespace
}  // namespace delve::game::testing
