/*
 * Checks the road from a Tiled map to a playable level, both with the maps the game ships and with
 * small maps written to a temporary assets folder. The shipped maps are loaded twice, as plain
 * LevelMap data and as an instantiated level, and the two are compared before a block is broken
 * under real physics. The small maps start from one good 6 x 5 map; a test edits its JSON, writes
 * it and then either reads the error of the full load or builds the level directly and looks at
 * the objects. World positions are centred on the map, with x growing to the right and z falling
 * from row to row.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/AssetError.h"
#include "engine/assets/Template.h"
#include "engine/navigation/NavMeshSurface.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/SphereCollider.h"
#include "game/economy/PlayerDroppedMaterialCollecting.h"
#include "game/economy/PlayerUpgradeIndicator.h"
#include "game/levels/LevelMap.h"
#include "game/levels/LevelMapSource.h"
#include "game/winroom/DoorOpener.h"
#include "game/winroom/DoorToWinInteraction.h"
#include "tests/game/levels/LevelFixture.h"
#include "tests/support/TempDir.h"

namespace delve::game::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The fallback is relative, so without DELVE_ASSETS the tests depend on the directory they are
// started in.
fs::path AssetsRoot() {
  const char* env = std::getenv("DELVE_ASSETS");
  return env != nullptr ? fs::path(env) : fs::path("assets");
}

class LevelMapTest : public LevelTest {};

using PadKind = PlayerUpgradeIndicator::EPlayerUpgrade_Type;

// Cells the miner can walk to from the start, four-way, through open cells (and through blocks
// when `throughBlocks`, as after breaking them).
std::vector<bool> Reachable(const LevelMap& level, bool throughBlocks) {
  // Row by row, as in the map's layers: on a map 6 wide, column 3 of row 2 is 15.
  const auto index = [&](int c, int r) { return static_cast<size_t>(r * level.width + c); };
  std::vector<bool> closed(static_cast<size_t>(level.width * level.height), false),
      seen(closed.size(), false);
  // Only walls close a cell here. A door's opening counts as open, because the loaded map no
  // longer lists the walls its frame replaces.
  for (const LevelMap::Cell& w : level.walls) closed[index(w.column, w.row)] = true;
  if (!throughBlocks)
    for (const LevelMap::Block& b : level.blocks) closed[index(b.column, b.row)] = true;
  // Turns a world position back into a cell. On the 6 x 5 map x 0.5 and z -1 give column int(0.5 +
  // 3) = 3 and row int(2.5 + 1) = 3.
  const auto cellOf = [&](engine::Vec3 p) {
    return std::pair{static_cast<int>(p.x + level.width * 0.5f),
                     static_cast<int>(level.height * 0.5f - p.z)};
  };
  // A flood fill with the vector as a stack. Cells are pushed unchecked and tested when they are
  // popped, so a cell may be pushed several times but is expanded once. If the start itself is
  // closed, nothing is reachable.
  std::vector<std::pair<int, int>> open = {cellOf(level.playerStart)};
  while (!open.empty()) {
    const auto [c, r] = open.back();
    open.pop_back();
    // The bounds have to be tested before `index` is used, since neighbours of border cells lie
    // outside both vectors.
    if (c < 0 || r < 0 || c >= level.width || r >= level.height || closed[index(c, r)] ||
        seen[index(c, r)])
      continue;
    seen[index(c, r)] = true;
    open.insert(open.end(), {{c + 1, r}, {c - 1, r}, {c, r + 1}, {c, r - 1}});
  }
  return seen;
}

// Uses the same conversion as Reachable but without a bounds test, so `p` must lie on the map.
bool CanReach(const LevelMap& level, const std::vector<bool>& reachable, engine::Vec3 p) {
  const int c = static_cast<int>(p.x + level.width * 0.5f),
            r = static_cast<int>(level.height * 0.5f - p.z);
  return reachable[static_cast<size_t>(r * level.width + c)];
}

// Every map in the levels folder, whatever their number: properties any level must have, not
// the counts of one version of the content.
std::vector<fs::path> ShippedLevels() {
  std::vector<fs::path> files;
  for (const fs::directory_entry& e : fs::directory_iterator(AssetsRoot() / "levels"))
    if (e.path().extension() == ".tmj" || e.path().extension() == ".tmx")
      files.push_back(fs::relative(e.path(), AssetsRoot()));
  // Directory order is unspecified, so sorting keeps the maps in the same order from run to run.
  std::sort(files.begin(), files.end());
  return files;
}

TEST_F(LevelMapTest, ShippedLevelsBecomePlayableLevels) {
  engine::AssetDatabase assets(AssetsRoot());
  assets.LoadSettings();
  // Lets the database load a map file as a template; it has to come before the LoadTemplate call
  // below.
  RegisterLevelMapSource(assets);
  const std::vector<fs::path> files = ShippedLevels();
  // Guards against a wrong or empty folder, with which the loop would check nothing and pass.
  ASSERT_GE(files.size(), 3u);
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.string());
    // Each level draws the same numbers whichever maps come before it in the folder.
    world.random().Seed(1);
    // The map as plain data, read apart from the level instantiated below, so that what was built
    // can be compared with what the map says.
    const LevelMap map = LevelMap::Load((AssetsRoot() / path).string(),
                                        LevelPieces::Load(engine::AssetDatabase(AssetsRoot())));
    const float width = static_cast<float>(map.width), height = static_cast<float>(map.height);
    // The level is hung under an object of its own, which is destroyed at the end of the round.
    engine::GameObject& holder = world.CreateObject("Holder");
    engine::GameObject& level =
        engine::Instantiate(world, *assets.LoadTemplate(path.string()), &holder);
    auto* parameters = level.GetComponent<LevelParameters>();
    ASSERT_NE(parameters, nullptr);
    EXPECT_EQ(parameters->ColorDurabilityList.size(), 5u);
    EXPECT_GE(parameters->minDurability, 1);
    EXPECT_LE(parameters->minDurability, parameters->maxDurability);
    // Monsters hatch from blocks: never more than there are, and each kind is a real template.
    EXPECT_GE(parameters->CountOfMonstersOnLevel, 0);
    // Templates without a count, or a count without templates, are both refused.
    EXPECT_EQ(parameters->EnemiesTemplates.empty(), parameters->CountOfMonstersOnLevel == 0);
    for (const auto& monster : parameters->EnemiesTemplates) EXPECT_TRUE(monster);
    const auto blocks = level.GetComponentsInChildren<MineralManager>();
    ASSERT_FALSE(blocks.empty());
    EXPECT_LE(parameters->CountOfMonstersOnLevel, static_cast<int>(blocks.size()));
    EXPECT_EQ(blocks.size(), map.blocks.size());
    // No frame has run yet, so this total must already be right when the level is built.
    EXPECT_EQ(parameters->WholeCountOfMineralsObjects, static_cast<int>(blocks.size()));
    int highest = 0;
    for (MineralManager* b : blocks) {
      EXPECT_EQ(b->transform().parent()->parent(), &level.transform())
          << "blocks are grandchildren";
      EXPECT_GE(b->HitCountBeforeDestroy, parameters->minDurability);
      EXPECT_LE(b->HitCountBeforeDestroy, parameters->maxDurability);
      highest = std::max(highest, b->HitCountBeforeDestroy);
      // The map is centred on the origin, so half its size is the limit on both sides.
      EXPECT_LT(std::abs(b->transform().position().x), width * 0.5f);
      EXPECT_LT(std::abs(b->transform().position().z), height * 0.5f);
    }
    // The level's range is used: its hardest block has the top durability.
    EXPECT_EQ(highest, parameters->maxDurability);
    // The miner starts near the camera end (-Z) with open floor around.
    const engine::Vec3 start = level.FindChild("PlayerStart")->transform().position();
    // Rows run towards -Z, so this is the bottom quarter of the map: with a height of 20, z must
    // be below -5.
    EXPECT_LT(start.z, -height * 0.25f);
    for (MineralManager* b : blocks)
      EXPECT_GT(glm::distance(b->transform().position(), start), 3.0f);
    ASSERT_NE(level.FindChild("NavMeshSurface"), nullptr);

    // The economy and the way out: four pads of distinct kinds, the level's artifact, one door to
    // win.
    std::vector<PadKind> kinds;
    for (PlayerUpgradeIndicator* pad : level.GetComponentsInChildren<PlayerUpgradeIndicator>())
      kinds.push_back(pad->playerUpgrade_Type);
    // The pads may stand in any order in the map. After sorting, one comparison finds a missing, a
    // doubled and an extra kind, but the expected list has to be in the enum's own order.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<PadKind>{
                         PadKind::PICKAXE_DURABILITY, PadKind::PICKAXE_PENETRATION,
                         PadKind::PICKAXE_MOVEMENT_SPEED, PadKind::PLAYER_MOVEMENT_SPEED}));
    const engine::GameObject* artifacts = level.FindChild("Artifacts");
    ASSERT_NE(artifacts, nullptr);
    ASSERT_EQ(artifacts->transform().children().size(), 1u);
    // rfind with position 0 can match only at the front, so this tests for the prefix "Artifact_".
    EXPECT_EQ(artifacts->transform().children()[0]->gameObject().tag().rfind("Artifact_", 0), 0u);
    const auto toWin = level.GetComponentsInChildren<DoorToWinInteraction>();
    ASSERT_EQ(toWin.size(), 1u);
    const engine::GameObject* doors = level.FindChild("Doors");
    ASSERT_NE(doors, nullptr);
    ASSERT_GE(doors->transform().children().size(), 1u);
    for (const engine::Transform* door : doors->transform().children()) {
      // The interaction may sit on a child of the door, so the door is found by ancestry. The
      // centre of row 0 is half a cell below the map's upper edge and passes the limit of one
      // cell; row 1 does not.
      if (toWin[0]->gameObject().transform().IsChildOf(*door)) {
        EXPECT_GT(door->position().z, height * 0.5f - 1.0f) << "in the top wall row";
      }
    }

    // Closed: every cell the miner can reach, even breaking every block, is inside the map, and
    // the border is all wall. Pads by the start on open floor; the artifact and the door to win
    // behind blocks, reached by breaking; pickaxe pick-ups, props and plain doors either way.
    const std::vector<bool> walking = Reachable(map, false), mining = Reachable(map, true);
    for (int r = 0; r < map.height; ++r) {
      for (int c = 0; c < map.width; ++c) {
        // Row by row again, matching `index` in Reachable. What the miner cannot get to may be
        // open, even on the border.
        if (!mining[static_cast<size_t>(r * map.width + c)]) continue;
        if (c > 0 && r > 0 && c < map.width - 1 && r < map.height - 1) continue;
        // On the border only a door's opening is open.
        const engine::Vec3 cell(c + 0.5f - width * 0.5f, 0.0f, height * 0.5f - r - 0.5f);
        EXPECT_TRUE(std::any_of(map.markers.begin(), map.markers.end(),
                                [&](const auto& m) {
                                  // A door may be centred on the line between two cells, putting
                                  // each cell centre 0.5 away, or on a cell with its neighbours 1
                                  // away. The extra 0.01 absorbs rounding in the second case.
                                  return m.kind == "door" &&
                                         std::abs(m.position.x - cell.x) <= 1.01f &&
                                         std::abs(m.position.z - cell.z) <= 1.01f;
                                }))
            << "the miner gets out at column " << c << ", row " << r;
      }
    }
    for (const LevelMap::Marker& m : map.markers) {
      SCOPED_TRACE(m.label);
      engine::Vec3 at = m.position;
      // One row further down the map, towards -Z. A door in the top wall at y 0.5 is thus tested
      // at y 1.5, in row 1.
      if (m.kind == "door") at.z -= 1.0f;  // its front cell
      const engine::TiledProperty* doorKind = m.properties.Find("kind");
      const bool plainDoor = m.kind == "door" && doorKind != nullptr && doorKind->value == "plain";
      if (m.kind != "pickup" && m.kind != "prop" && !plainDoor) {
        // Both directions are checked at once: a pad must be reachable without mining, while an
        // artifact or a door to win must not be.
        EXPECT_EQ(CanReach(map, walking, at), m.kind == "pad");
      }
      // With the blocks gone, every marker must be reachable, the kinds exempted above included.
      EXPECT_TRUE(CanReach(map, mining, at));
    }

    // The gem checks below break a block of their own choosing: no monsters in the way.
    parameters->CountOfMonstersOnLevel = 0;
    // The monster count had to be cleared before this frame, because the set-up runs in it.
    Step();  // the set-up hands out the gems; the blocks prepare them and show their colours
    // More gems than blocks, so on average a block holds more than one.
    EXPECT_GT(parameters->AllCountOfMinerals, static_cast<int>(blocks.size()));
    if (path == "levels/level1.tmj") {
      // The first upgrade is paid for by breaking about a fifth of the first level: buying comes
      // early and often.
      int cheapest = INT32_MAX;
      // The bounds leave room around the fifth: with 400 gems in the level the cheapest upgrade
      // must cost between 51 and 99, and a fifth would be 80.
      for (PlayerUpgradeIndicator* pad : level.GetComponentsInChildren<PlayerUpgradeIndicator>())
        cheapest = std::min(cheapest, pad->GetPriceForNextLevel());
      EXPECT_GT(cheapest, parameters->AllCountOfMinerals / 8);
      EXPECT_LT(cheapest, parameters->AllCountOfMinerals / 4);
    }
    int handedOut = 0;
    for (MineralManager* b : blocks) handedOut += b->HowMuchMineralShouldDrop;
    // The shares must add up exactly, so no gem may be lost or added by rounding when the total is
    // split among the blocks.
    EXPECT_EQ(handedOut, parameters->AllCountOfMinerals);

    // Break one block: its gems fly, its burst takes the colour of row 1 (pale sand). The block
    // with the fewest neighbours, so its gems come down on the floor rather than on other blocks.
    const auto crowding = [&](const MineralManager* b) {
      // The block counts itself too, at distance 0. That adds one to every count and leaves the
      // order as it is.
      return std::count_if(blocks.begin(), blocks.end(), [&](const MineralManager* o) {
        return glm::distance(o->transform().position(), b->transform().position()) < 2.5f;
      });
    };
    MineralManager& block = **std::min_element(
        blocks.begin(), blocks.end(), [&](const MineralManager* a, const MineralManager* b) {
          return crowding(a) < crowding(b);
        });
    // Position and gems are copied into locals, since the checks below go on for a second after
    // the block has been broken.
    const engine::Vec3 at = block.transform().position();
    // Damage equal to the block's whole durability breaks it in a single hit, however hard it is.
    block.OnHitAction({}, block.HitCountBeforeDestroy);
    const auto gems = block.GemsToDrop;
    engine::GameObject* burst = world.FindByName("BlockBreak");
    ASSERT_NE(burst, nullptr);
    // Row 1 of the durability table is index 0: the burst has that colour whatever the block's
    // durability was.
    EXPECT_EQ(burst->FindChild("RockChips")->GetComponent<engine::ParticleSystem>()->startColor,
              parameters->ColorDurabilityList[0].material->color());
    // The gems pop up out of the block and come down again.
    ASSERT_FALSE(gems.empty());
    // The gems are taken to start 0.2 above the block's centre. For a block at y 0.5 that is 0.7,
    // and the highest gem must then peak between 1.0 and 2.2.
    const float spawnHeight = at.y + 0.2f;
    float peak = -1.0f;
    // Sixty steps of 1/60 s are one second, enough for the gems to rise and settle. The peak is
    // taken after every step because it falls somewhere in between.
    for (int frame = 0; frame < 60; ++frame) {
      Step();
      for (const auto& g : gems) peak = std::max(peak, g.gem->transform().position().y);
    }
    EXPECT_GT(peak, spawnHeight + 0.3f);
    EXPECT_LT(peak, spawnHeight + 1.5f);
    float farthest = 0.0f;
    // The blocks are listed afresh, as the earlier list still has the one that was broken.
    const auto standing = level.GetComponentsInChildren<MineralManager>();
    for (const auto& g : gems) {
      ASSERT_TRUE(g.gem);
      EXPECT_TRUE(g.gem->activeSelf());
      const engine::Vec3 p = g.gem->transform().position();
      // Height is set to 0 on both sides so that only the distance along the floor counts.
      farthest =
          std::max(farthest, glm::distance(engine::Vec3(p.x, 0, p.z), engine::Vec3(at.x, 0, at.z)));
      EXPECT_GT(p.y, -0.2f) << "held up by the floor";
      // At rest on the floor, or on top of a neighbouring block that caught it.
      const bool onABlock =
          std::any_of(standing.begin(), standing.end(), [&](const MineralManager* o) {
            const engine::Vec3 q = o->transform().position();
            // Half a cell is 0.5; the extra 0.2 takes in a gem resting at the block's edge.
            return std::abs(q.x - p.x) < 0.7f && std::abs(q.z - p.z) < 0.7f;
          });
      EXPECT_LT(p.y, onABlock ? 1.5f : 0.5f) << "settled";
    }
    // Neighbouring blocks and walls stop some; the open side lets them out of the block's cell.
    EXPECT_GT(farthest, 0.5f);
    // The step after Destroy lets the world work it off before the next map is built.
    world.Destroy(&holder);
    Step();
  }
}

// Small maps, each an edit of a good 6 x 5 map next to a copy of the shipped tileset.
class MapFolderTest : public LevelTest {
 protected:
  // The base set-up registers the component types, which the levels built in these tests need.
  void SetUp() override {
    LevelTest::SetUp();
    fs::create_directories(dir / "levels");
    fs::copy_file(AssetsRoot() / "levels" / "mine.tsj", dir / "levels" / "mine.tsj");
    // An assets folder around the map (check-level finds it by its project.json) with copies of
    // the real templates, so the asset paths a map names are checked and the map can be built.
    fs::copy_file(AssetsRoot() / "project.json", dir / "project.json");
    fs::copy(AssetsRoot() / "templates", dir / "templates", fs::copy_options::recursive);
    fs::copy(AssetsRoot() / "data", dir / "data", fs::copy_options::recursive);
  }
  // The pick-ups the levels folder ships; without them an artifact names a missing asset. The
  // pickaxe pick-ups also use the shared materials.
  void CopyPickups() {
    fs::copy(AssetsRoot() / "levels" / "pickups", dir / "levels" / "pickups",
             fs::copy_options::recursive);
    fs::copy(AssetsRoot() / "materials", dir / "materials", fs::copy_options::recursive);
  }

  // Tiles of the shipped tileset: 1 floor, 2 wall, 3..12 blocks of durability 1..10.
  static json GoodMap() {
    // Both layers are written row by row, six to a row. The walls are the outer ring, 18 cells,
    // and the blocks at indices 7 and 8 stand in columns 1 and 2 of row 1 with durability 1 and 2.
    // The start at pixel (112, 112) is the centre of column 3, row 3.
    const std::vector<int> ground = {2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 2, 2, 1, 1,
                                     1, 1, 2, 2, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2};
    const std::vector<int> blocks = {0, 0, 0, 0, 0, 0, 0, 3, 4, 0, 0, 0, 0, 0, 0,
                                     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    return {
        {"type", "map"},
        {"orientation", "orthogonal"},
        {"width", 6},
        {"height", 5},
        {"tilewidth", 32},
        {"tileheight", 32},
        {"infinite", false},
        {"tilesets", {{{"firstgid", 1}, {"source", "mine.tsj"}}}},
        {"layers",
         {{{"id", 1},
           {"name", "ground"},
           {"type", "tilelayer"},
           {"width", 6},
           {"height", 5},
           {"data", ground}},
          {{"id", 2},
           {"name", "blocks"},
           {"type", "tilelayer"},
           {"width", 6},
           {"height", 5},
           {"data", blocks}},
          {{"id", 3},
           {"name", "objects"},
           {"type", "objectgroup"},
           {"objects",
            {{{"id", 1}, {"name", "player_start"}, {"point", true}, {"x", 112}, {"y", 112}}}}}}}};
  }
  // A point object at tile coordinates (x, y) with string properties.
  static json Object(int id, const std::string& type, float x, float y,
                     std::vector<std::pair<std::string, json>> properties = {}) {
    // Tile coordinates become pixels: 3 and 2.5 are written as 96 and 80. A whole number is the
    // line between two cells and a half is the centre of one, so a door at x 3 spans columns 2 and
    // 3.
    json o = {{"id", id},      {"name", type}, {"type", type},
              {"point", true}, {"x", x * 32},  {"y", y * 32}};
    // A value that is not a string is labelled "int", so this helper suits no other types. Without
    // properties the key is not written at all.
    for (auto& [name, value] : properties)
      o["properties"].push_back(
          {{"name", name}, {"type", value.is_string() ? "string" : "int"}, {"value", value}});
    return o;
  }
  static void Add(json& map, json object) {
    // Relies on the objects layer being the third one, as GoodMap lays it out.
    map["layers"][2]["objects"].push_back(std::move(object));
  }

  // The level of the written map, built straight from it: these maps each show one marker beside
  // the start and need not be winnable, which the game's own load would refuse.
  engine::GameObject& BuildWrittenMap() {
    // Reads "levels/bad.tmj", so WriteMap must have been called first. The database is a member
    // because the template is handed a plain pointer to it and is still used after this function
    // returns.
    database = std::make_unique<engine::AssetDatabase>(dir);
    database->LoadSettings();
    const LevelPieces pieces = LevelPieces::Load(*database);
    const LevelMap level = LevelMap::Load((dir / "levels" / "bad.tmj").string(), pieces, dir);
    levelTemplate = std::make_unique<engine::Template>(
        "levels/bad.tmj", LevelMapSource::BuildTemplate(level, pieces, *database), database.get());
    return engine::Instantiate(world, *levelTemplate);
  }

  std::string WriteMap(const json& map) {
    // One file name serves every map, and each write replaces the last one. The stream is a
    // temporary that closes at the end of its statement, so the file is complete before anyone
    // reads it.
    const fs::path file = dir / "levels" / "bad.tmj";
    std::ofstream(file) << map.dump(1);
    return file.string();
  }
  // The order of these members matters: `dir` is initialised from `temp_`, and the template is
  // declared after the database it points to, so it is destroyed first.
  test_support::TempDir temp_{"level-maps"};
  fs::path dir = temp_.path();
  std::unique_ptr<engine::AssetDatabase> database;
  std::unique_ptr<engine::Template> levelTemplate;
};

class BadMapTest : public MapFolderTest {};

// Runs each edit through the game's own load and compares the error text. An empty `expected`
// means the map must load; otherwise the message must start with the path of the faulty file and
// hold every listed part.
TEST_F(BadMapTest, ErrorsNameTheFileThePlaceAndTheProblem) {
  const auto blocks = [](json& m) -> json& { return m["layers"][1]["data"]; };
  const auto start = [](json& m) -> json& { return m["layers"][2]["objects"][0]; };
  const struct {
    const char* what;
    std::function<void(json&)> edit;
    std::vector<std::string> expected;
    const char* faultIn = "levels/bad.tmj";  // the file the message starts with
  } cases[] = {
      {"good", [](json&) {}, {}},
      {"block on a wall",
       [&](json& m) { blocks(m)[0] = 3; },
       {"layer 'blocks': column 0, row 0", "a block on a cell that layer 'ground' already fills"}},
      {"a layer named with megabytes",
       [&](json& m) {
         // 4 << 20 is the 4194304 the message reports. Such a name must be cut to kMaxShownName
         // characters instead of being copied whole into the error.
         m["layers"][1]["name"] = std::string(4 << 20, 'x');
         blocks(m)[0] = 3;
       },
       {"layer '" + std::string(LevelMap::kMaxShownName, 'x') +
            "...' (a name of 4194304 bytes): column 0, row 0",
        "a block on a cell that layer 'ground' already fills"}},
      {"an object layer named with megabytes",
       [&](json& m) {
         m["layers"][2]["name"] = std::string(4 << 20, 'y');
         // 48 pixels are 1.5 cells, which puts the start on the block in column 1, row 1.
         start(m)["x"] = 48;
         start(m)["y"] = 48;
       },
       {"...' (a name of 4194304 bytes): object 1 'player_start'", "stands on a block"}},
      {"durability above the level's",
       [&](json& m) {
         // GID 7 is the block of durability 5, since 3 stands for 1. Index 9 is column 3 of row 1.
         blocks(m)[9] = 7;
         m["properties"] = {{{"name", "maxDurability"}, {"type", "int"}, {"value", 3}}};
       },
       {"layer 'blocks': column 3, row 1", "durability 5 is outside the level's 1..3"}},
      {"unknown GID",
       [&](json& m) { blocks(m)[9] = 42; },
       {"layer 'blocks'", "column 3, row 1 has GID 42, which no tileset covers"}},
      {"no player start",
       [&](json& m) { m["layers"][2]["objects"] = json::array(); },
       {"the map has no player_start object"}},
      {"start on a block",
       [&](json& m) {
         start(m)["x"] = 48;
         start(m)["y"] = 48;
       },
       {"layer 'objects': object 1 'player_start'", "stands on a block (column 1, row 1)"}},
      {"two starts",
       [&](json& m) {
         // A copy, not a reference: the push_back below may move the array's elements.
         json second = start(m);
         second["id"] = 2;
         m["layers"][2]["objects"].push_back(second);
       },
       {"object 2 'player_start'", "a second player_start"}},
      {"unknown object",
       [&](json& m) { start(m)["name"] = "treasure"; },
       {"object 1 'treasure'", "unknown object 'treasure'"}},
      {"Tiled 1.9 class",
       [&](json& m) {
         // The name is empty and "type" is removed, so the object can be known as a door by its
         // "class" alone. The map must load.
         json door = Object(5, "", 3, 0.5, {{"kind", "win"}});
         door.erase("type");
         door["class"] = "door";
         Add(m, door);
       },
       {}},
      {"pad without kind",
       [&](json& m) { Add(m, Object(5, "pad", 3, 2.5)); },
       {"object 5 'pad'",
        "a pad needs a string property 'kind' (durability, penetration, pickaxe_speed or "
        "player_speed)"}},
      {"pad of an unknown kind",
       [&](json& m) {
         Add(m, Object(5, "pad", 3, 2.5, {{"kind", "armour"}}));
       },
       {"object 5 'pad'", "property 'kind' is 'armour', expected durability"}},
      {"pad kind not a string",
       [&](json& m) {
         // Object labels the number as "int", which is the type the message names.
         Add(m, Object(5, "pad", 3, 2.5, {{"kind", 2}}));
       },
       {"object 5 'pad'", "property 'kind' must be a string, is a int"}},
      {"pad with a stray property",
       [&](json& m) {
         Add(m, Object(5, "pad", 3, 2.5, {{"kind", "durability"}, {"price", 3}}));
       },
       {"object 5 'pad'", "unknown property 'price' of a pad"}},
      {"pad on a block",
       [&](json& m) {
         Add(m, Object(5, "pad", 1.5, 1.5, {{"kind", "durability"}}));
       },
       {"object 5 'pad'", "stands on a block (column 1, row 1)"}},
      {"pads overlapping",
       [&](json& m) {
         // Centres two cells apart still overlap, so pads have to be placed further from each
         // other than that.
         Add(m, Object(5, "pad", 2, 2.5, {{"kind", "durability"}}));
         Add(m, Object(6, "pad", 4, 2.5, {{"kind", "penetration"}}));
       },
       {"object 6 'pad'", "overlaps the pad object 5 'pad'"}},
      {"artifact without a name",
       [&](json& m) {
         Add(m, Object(5, "artifact", 3, 2.5, {{"kind", "crown"}}));
       },
       {"object 5 'artifact'", "unknown property 'kind' of an artifact"}},
      {"unknown artifact",
       [&](json& m) {
         Add(m, Object(5, "artifact", 3, 2.5, {{"artifact", "sword"}}));
       },
       {"object 5 'artifact'",
        "property 'artifact' is 'sword', expected crown, goblet or crystal"}},
      {"artifact in a wall",
       [&](json& m) {
         Add(m, Object(5, "artifact", 0.5, 2.5, {{"artifact", "crown"}}));
       },
       {"object 5 'artifact'", "stands on a wall (column 0, row 2)"}},
      {"artifact pick-up missing",
       [&](json& m) {
         // The marker itself is good, but this test does not call CopyPickups, so the template
         // named in the pieces file does not exist. The message therefore starts with the pieces
         // file, set through `faultIn`, and names the map's object as the one that asked for it.
         Add(m, Object(5, "artifact", 3, 2.5, {{"artifact", "crown"}}));
       },
       {"/artifacts/0/template: no asset 'levels/pickups/artifact_crown.json'",
        "(the template of " + (dir / "levels" / "bad.tmj").string() +
            ": layer 'objects': object 5 'artifact')"},
       "data/level_pieces.json"},
      {"door without kind",
       [&](json& m) { Add(m, Object(5, "door", 3, 0.5)); },
       {"object 5 'door'", "a door needs a string property 'kind' (win or plain)"}},
      {"door facing nowhere",
       [&](json& m) {
         Add(m, Object(5, "door", 3, 0.5, {{"kind", "win"}, {"facing", "north"}}));
       },
       {"object 5 'door'", "property 'facing' is 'north', expected down, up, left or right"}},
      {"door facing out",
       [&](json& m) {
         // The door stands in row 0, so the cell in front of it when facing up would be row -1.
         Add(m, Object(5, "door", 3, 0.5, {{"kind", "win"}, {"facing", "up"}}));
       },
       {"object 5 'door'", "faces out of the map (facing up)"}},
      {"door onto a wall",
       [&](json& m) {
         // Without "facing" a door looks down the map: from row 3 it opens onto row 4, the bottom
         // wall.
         Add(m, Object(5, "door", 3, 3.5, {{"kind", "plain"}}));
       },
       {"object 5 'door'", "opens onto a wall (column 3, row 4)"}},
      {"door across blocks",
       [&](json& m) {
         // Centred on x 2, the frame spans columns 1 and 2 of row 1, where both blocks stand; the
         // message names the first.
         Add(m, Object(5, "door", 2, 1.5, {{"kind", "plain"}}));
       },
       {"object 5 'door'", "a block stands in the door's frame (column 1, row 1)"}},
      {"pickup without a kind",
       [&](json& m) { Add(m, Object(5, "pickup", 3, 2.5)); },
       {"object 5 'pickup'", "needs a string property 'kind' (extra or tnt)"}},
      {"pickup of an unknown kind",
       [&](json& m) {
         Add(m, Object(5, "pickup", 3, 2.5, {{"kind", "nuke"}}));
       },
       {"object 5 'pickup'", "'kind' is 'nuke', expected extra or tnt"}},
      {"pickup with another property",
       [&](json& m) {
         Add(m, Object(5, "pickup", 3, 2.5, {{"kind", "tnt"}, {"anything", 1}}));
       },
       {"object 5 'pickup'", "unknown property 'anything'"}},
      {"pickup on a block",
       [&](json& m) {
         Add(m, Object(5, "pickup", 1.5, 1.5, {{"kind", "extra"}}));
       },
       {"object 5 'pickup'", "stands on a block (column 1, row 1)"}},
      {"short layer",
       [&](json& m) { blocks(m).erase(0); },
       {"layer 'blocks'", "\"data\" has 29 tiles, expected 30 (6 x 5)"}},
      {"bad property type",
       [&](json& m) {
         m["properties"] = {{{"name", "minDurability"}, {"type", "string"}, {"value", "two"}}};
       },
       {"map property 'minDurability'", "must be an int"}},
      {"unknown property",
       [&](json& m) {
         m["properties"] = {{{"name", "Gravity"}, {"type", "float"}, {"value", 2}}};
       },
       {"map property 'Gravity'", "unknown"}},
      {"missing asset",
       [&](json& m) {
         m["properties"] = {{{"name", "DroppedMinerals"},
                             {"type", "string"},
                             {"value", "templates/mine/gem_nope.json"}}};
       },
       {"map property 'DroppedMinerals'", "no asset 'templates/mine/gem_nope.json'"}},
      {"no way to the door",
       [&](json& m) {
         // Indices 12 to 17 are the whole of row 2. Walled up, it cuts the start in row 3 off from
         // the door in row 0, and breaking blocks does not help.
         for (int c = 0; c < 6; ++c) m["layers"][0]["data"][12 + c] = 2;
       },
       {"the door to win (object 99 'door') cannot be reached from the player start (column 3, "
        "row 3), even breaking every block"}},
      {"start on a pad",
       [&](json& m) {
         // The pad's centre is half a column and one row away from the start, which still leaves
         // the start on it.
         Add(m, Object(5, "pad", 3, 2.5, {{"kind", "durability"}}));
       },
       {"the player start (column 3, row 3) is on the pad (object 5 'pad')"}},
      {"too few portions",
       [&](json& m) {
         m["properties"] = {{{"name", "MaxCountOfDroppedMinerals"}, {"type", "int"}, {"value", 2}}};
       },
       {"map property 'MaxCountOfDroppedMinerals'", "at least 3"}},
      {"absurd settings",
       [&](json& m) {
         // The largest int tests the upper bound: a setting that is of the right type must be
         // refused when it is out of range.
         m["properties"] = {
             {{"name", "MaxCountOfDroppedMinerals"}, {"type", "int"}, {"value", 2147483647}}};
       },
       {"map property 'MaxCountOfDroppedMinerals'",
        "is 2147483647, expected at least 3 and at most 30"}},
      {"a billion monsters",
       [&](json& m) {
         m["properties"] = {
             {{"name", "CountOfMonstersOnLevel"}, {"type", "int"}, {"value", 1000000000}},
             {{"name", "EnemiesTemplates"},
              {"type", "string"},
              {"value", "templates/combat/monster.json"}}};
       },
       {"map property 'CountOfMonstersOnLevel'", "is 1000000000, expected 0 to 100"}},
      {"camera far out",
       [&](json& m) {
         m["properties"] = {
             {{"name", "Camera_X_MinMax"}, {"type", "string"}, {"value", "-1e30, 1e30"}}};
       },
       {"map property 'Camera_X_MinMax'", "\"-1e30, 1e30\" lies outside -19 to 19"}},
      {"camera a little out",
       [&](json& m) {
         // Well beyond the small map's own half height of 2.5 but inside the limit of 19, so it is
         // accepted.
         m["properties"] = {
             {{"name", "Camera_Z_MinMax"}, {"type", "string"}, {"value", "-18.5, 18.5"}}};
       },
       {}},
      {"pad of negative width",
       [&](json& m) {
         json pad = Object(5, "pad", 3, 2.5, {{"kind", "durability"}});
         // As a point the object would have no size to check. The limits in the message are the
         // map in pixels: 6 x 32 by 5 x 32.
         pad["point"] = false;
         pad["width"] = -64;
         Add(m, pad);
       },
       {"object 5 'pad'", "is -64 x 0 pixels; expected 0 to 192 x 160 (the map's size)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    json map = GoodMap();
    // check-level also wants a way out: the door to win in the top wall.
    Add(map, Object(99, "door", 3, 0.5f, {{"kind", "win"}}));
    // Edits run after the door was added, so one that replaces the object list removes the door as
    // well. The start stays objects[0], which the `start` helper relies on.
    c.edit(map);
    const std::string file = WriteMap(map);
    // A new database for each case, so that nothing loaded from the same path in an earlier case
    // can be handed out again.
    engine::AssetDatabase assets(dir);
    assets.LoadSettings();
    RegisterLevelMapSource(assets);
    std::string error;
    // `error` stays empty when the load succeeds, so a faulty map that is accepted fails at the
    // comparison of the message's start.
    try {
      assets.LoadTemplate("levels/bad.tmj");
    } catch (const engine::AssetError& e) {
      error = e.what();
    }
    if (c.expected.empty()) {
      EXPECT_EQ(error, "");
      continue;
    }
    EXPECT_EQ(error.rfind((dir / c.faultIn).string() + ": ", 0), 0u) << error;
    for (const std::string& part : c.expected)
      EXPECT_NE(error.find(part), std::string::npos) << error;
  }
}

class MarkerMapTest : public MapFolderTest {};

// Puts one marker at a time on the good map and checks the walls it leaves, the container it lands
// in, its position and its parts.
TEST_F(MarkerMapTest, EachMarkerBuildsItsObject) {
  CopyPickups();
  // World position of tile coordinates on the 6 x 5 map.
  const auto tile = [](float x, float y) { return engine::Vec3(x - 3.0f, 0.0f, 2.5f - y); };
  // This and the next two helpers return a check to run on the built object. They capture by value
  // because the check outlives the call that made it, and a failing ASSERT in it ends the check,
  // not the test.
  const auto pad = [](PadKind kind) {
    return [kind](engine::GameObject& o) {
      ASSERT_NE(o.GetComponent<PlayerUpgradeIndicator>(), nullptr);
      EXPECT_EQ(o.GetComponent<PlayerUpgradeIndicator>()->playerUpgrade_Type, kind);
      EXPECT_EQ(o.layer(), 14);
    };
  };
  const auto artifact = [](const char* tag) {
    return [tag](engine::GameObject& o) {
      EXPECT_EQ(o.tag(), tag);
      EXPECT_EQ(o.layer(), 16);
      ASSERT_NE(o.GetComponent<engine::Collider>(), nullptr);
      EXPECT_TRUE(o.GetComponent<engine::Collider>()->isTrigger);
      ASSERT_EQ(o.transform().children().size(), 2u);  // the ring and the hovering display copy
    };
  };
  // The door's front (its -Z) looks along `front` in the world.
  const auto door = [](bool toWin, engine::Vec3 front) {
    return [toWin, front](engine::GameObject& o) {
      EXPECT_EQ(o.GetComponentsInChildren<DoorToWinInteraction>().size(), toWin ? 1u : 0u);
      EXPECT_EQ(o.GetComponentsInChildren<DoorOpener>().size(), 1u);
      // Down the map is -Z in the world, so a door that faces down keeps its own front direction;
      // facing left must turn it to -X.
      const engine::Vec3 f = o.transform().rotation() * engine::Vec3(0, 0, -1);
      EXPECT_NEAR(glm::distance(f, front), 0.0f, 1e-5f) << f.x << " " << f.y << " " << f.z;
    };
  };
  const struct {
    const char* what;
    json object;
    const char* container;
    engine::Vec3 at;
    // The count depends on where the door is centred. At x 3, between two cells, it replaces 2
    // walls and leaves 16; at y 2.5, the middle of a cell, it touches rows 1 to 3 and leaves 15.
    size_t walls;  // of the 18 the map has, those the marker leaves
    std::function<void(engine::GameObject&)> check;
  } cases[] = {
      {"pad durability", Object(5, "pad", 3, 2.5, {{"kind", "durability"}}), "Pads", tile(3, 2.5),
       18, pad(PadKind::PICKAXE_DURABILITY)},
      {"pad penetration", Object(5, "pad", 3, 2.5, {{"kind", "penetration"}}), "Pads", tile(3, 2.5),
       18, pad(PadKind::PICKAXE_PENETRATION)},
      {"pad pickaxe speed", Object(5, "pad", 3, 2.5, {{"kind", "pickaxe_speed"}}), "Pads",
       tile(3, 2.5), 18, pad(PadKind::PICKAXE_MOVEMENT_SPEED)},
      {"pad player speed", Object(5, "pad", 3, 2.5, {{"kind", "player_speed"}}), "Pads",
       tile(3, 2.5), 18, pad(PadKind::PLAYER_MOVEMENT_SPEED)},
      {"crown", Object(5, "artifact", 3.5, 2.5, {{"artifact", "crown"}}), "Artifacts",
       tile(3.5, 2.5), 18, artifact("Artifact_Crown")},
      {"goblet", Object(5, "artifact", 3.5, 2.5, {{"artifact", "goblet"}}), "Artifacts",
       tile(3.5, 2.5), 18, artifact("Artifact_Goblet")},
      {"crystal", Object(5, "artifact", 3.5, 2.5, {{"artifact", "crystal"}}), "Artifacts",
       tile(3.5, 2.5), 18, artifact("Artifact_Crystal")},
      // In the top wall row, facing down the map: the frame takes the place of the two walls it
      // covers.
      {"door to win", Object(5, "door", 3, 0.5, {{"kind", "win"}}), "Doors", tile(3, 0.5), 16,
       door(true, {0, 0, -1})},
      {"door in the bottom wall", Object(5, "door", 3, 4.5, {{"kind", "win"}, {"facing", "up"}}),
       "Doors", tile(3, 4.5), 16, door(true, {0, 0, 1})},
      {"plain door in the right wall",
       Object(5, "door", 5.5, 2.5, {{"kind", "plain"}, {"facing", "left"}}), "Doors",
       tile(5.5, 2.5), 15, door(false, {-1, 0, 0})},
      {"plain door in the left wall",
       Object(5, "door", 0.5, 2.5, {{"kind", "plain"}, {"facing", "right"}}), "Doors",
       tile(0.5, 2.5), 15, door(false, {1, 0, 0})},
      {"extra pickaxe", Object(5, "pickup", 3.5, 2.5, {{"kind", "extra"}}), "Pickups",
       tile(3.5, 2.5), 18, [](engine::GameObject& o) { EXPECT_EQ(o.tag(), "Pickaxe_Extra"); }},
      {"explosive pickaxe", Object(5, "pickup", 3.5, 2.5, {{"kind", "tnt"}}), "Pickups",
       tile(3.5, 2.5), 18,
       [](engine::GameObject& o) {
         EXPECT_EQ(o.tag(), "Pickaxe_TNT");
         EXPECT_EQ(o.layer(), 17);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    json map = GoodMap();
    Add(map, c.object);
    const std::string file = WriteMap(map);
    // The wall count is taken from the loaded data; the rest is checked on the built level.
    EXPECT_EQ(LevelMap::Load(file, LevelPieces::Load(engine::AssetDatabase(dir))).walls.size(),
              c.walls);
    engine::GameObject& level = BuildWrittenMap();
    size_t built = 0;
    // Children are summed over all five containers, so the marker must have built one object and
    // nothing extra in another container.
    for (const char* name : {"Pads", "Artifacts", "Doors", "Markers", "Pickups"}) {
      const engine::GameObject* container = level.FindChild(name);
      if (container == nullptr && std::string(name) == "Pickups") continue;  // made on demand
      ASSERT_NE(container, nullptr) << name;
      built += container->transform().children().size();
    }
    EXPECT_EQ(built, 1u);
    engine::GameObject* container = level.FindChild(c.container);
    ASSERT_EQ(container->transform().children().size(), 1u);
    engine::GameObject& object = container->transform().children()[0]->gameObject();
    EXPECT_NEAR(glm::distance(object.transform().position(), c.at), 0.0f, 1e-5f);
    c.check(object);
    // The old level goes before the next round writes its map and builds again.
    world.Destroy(&level);
    Step();
  }
}

// The level's layers and the templates it is built from are the project's data, not constants.
TEST_F(MarkerMapTest, LayersAndPiecesComeFromTheAssetsFolder) {
  json project = json::parse(std::ifstream(dir / "project.json"));
  // Numbers chosen apart from each other so that the mask checked below shows that all three were
  // read from the project file.
  project["layers"]["Wall"] = 20;
  project["layers"]["Mineral"] = 21;
  project["layers"]["Floor"] = 22;
  std::ofstream(dir / "project.json") << project.dump(1);
  json pieces = json::parse(std::ifstream(dir / "data" / "level_pieces.json"));
  // The first pad entry is the one for "durability". With the penetration template behind it, a
  // map that asks for durability must build a penetration pad, which shows that the template comes
  // from this file.
  pieces["pads"][0]["template"] = "templates/economy/upgrade_pad_penetration.json";
  pieces["defaultGems"] = {"templates/mine/gem_ruby.json"};
  std::ofstream(dir / "data" / "level_pieces.json") << pieces.dump(1);

  json map = GoodMap();
  Add(map, Object(5, "pad", 3, 2.5, {{"kind", "durability"}}));
  WriteMap(map);
  engine::GameObject& level = BuildWrittenMap();
  EXPECT_EQ(level.FindChild("Floor")->layer(), 22);
  // Bits 20, 21 and 22 together, 0x700000: the navigation surface takes in exactly the walls, the
  // blocks and the floor.
  EXPECT_EQ(level.FindChild("NavMeshSurface")->GetComponent<engine::NavMeshSurface>()->layerMask,
            (1u << 20) | (1u << 21) | (1u << 22));
  engine::GameObject& pad = level.FindChild("Pads")->transform().children()[0]->gameObject();
  EXPECT_EQ(pad.GetComponent<PlayerUpgradeIndicator>()->playerUpgrade_Type,
            PadKind::PICKAXE_PENETRATION);
  // The map names no gems of its own, so the level gets the one default gem written above.
  EXPECT_EQ(level.GetComponent<LevelParameters>()->DroppedMinerals.size(), 1u);

  // A broken pieces file is refused with its name and the entry.
  pieces["pads"][1].erase("kind");
  std::ofstream(dir / "data" / "level_pieces.json") << pieces.dump(1);
  // The game's own load this time, with a fresh database that reads the changed pieces file.
  engine::AssetDatabase assets(dir);
  assets.LoadSettings();
  RegisterLevelMapSource(assets);
  try {
    assets.LoadTemplate("levels/bad.tmj");
    ADD_FAILURE() << "built a level from a broken pieces file";
  } catch (const engine::AssetError& e) {
    // /pads/1 is the second entry, counted from 0. The map's only pad uses the first, so the file
    // is checked whole and not just where the map needs it.
    EXPECT_NE(std::string(e.what()).find("level_pieces.json: /pads/1: expected"), std::string::npos)
        << e.what();
  }
}

// The miner walks into the crown under real physics: the wallet stores it under the crown's tag
// and the pick-up goes.
TEST_F(LevelMapTest, MinerPicksUpAnArtifactByWalkingIntoIt) {
  engine::AssetDatabase assets(AssetsRoot());
  assets.LoadSettings();
  engine::GameObject& crown =
      engine::Instantiate(world, *assets.LoadTemplate("levels/pickups/artifact_crown.json"),
                          engine::Vec3(0, 0, 3), engine::Quat(1, 0, 0, 0));
  engine::GameObject& miner = world.CreateObject("Player");
  miner.SetLayer(8);
  auto& controller = miner.AddComponent<engine::CharacterController>();
  controller.center = {0, 0.8f, 0};
  // A trigger sphere around the miner, wider than the point it is centred on, notices the crown
  // before the two centres meet.
  auto& reach = miner.AddComponent<engine::SphereCollider>();
  reach.isTrigger = true;
  reach.center = {0, 0.5f, 0};
  reach.radius = 0.75f;
  // The mask has bit 16 set, the layer that artifact pick-ups are built on.
  miner.AddComponent<PlayerDroppedMaterialCollecting>().ArtifactsLayerMask = 1 << 16;
  // The Ref turns false once the object is gone, so it can be asked safely after the pick-up,
  // unlike `crown`.
  engine::Ref<engine::GameObject> pickup(&crown);
  // Half a second with the miner 3 units away: the crown must not be collected from there.
  Step(30);
  EXPECT_TRUE(pickup) << "it waits for the miner";
  // At 4 units a second the miner could go 6 units in 90 frames, twice the way to the crown, so
  // the loop ends even if it is not picked up.
  for (int frame = 0; frame < 90 && pickup; ++frame) {
    controller.Move({0, 0, 4.0f / 60.0f});
    Step();
  }
  EXPECT_FALSE(pickup);
  EXPECT_EQ(engine::Preferences::Of(world).GetInt("Artifact_Crown"), 1);
  // The crown stood at z 3, so the miner was still more than 0.5 short of its centre.
  EXPECT_LT(miner.transform().position().z, 2.5f) << "taken on touching, not walked through";
}

TEST_F(MapFolderTest, DurabilityAboveFiveWhenTheLevelAllowsIt) {
  json map = GoodMap();
  map["layers"][1]["data"][9] = 12;  // durability 10
  map["properties"] = {{{"name", "maxDurability"}, {"type", "int"}, {"value", 10}}};
  const LevelMap level =
      LevelMap::Load(WriteMap(map), LevelPieces::Load(engine::AssetDatabase(dir)));
  // The two blocks of the good map and the new one. They are kept in reading order, so the block
  // at index 9 comes last, after 7 and 8.
  ASSERT_EQ(level.blocks.size(), 3u);
  EXPECT_EQ(level.blocks.back().durability, 10);
  // One below the block's durability: the same map must now be refused, which shows that 10 was
  // accepted because of the property.
  map["properties"][0]["value"] = 9;
  EXPECT_THROW(LevelMap::Load(WriteMap(map), LevelPieces::Load(engine::AssetDatabase(dir))),
               engine::AssetError);
}

}  // namespace
}  // namespace delve::game::testing
