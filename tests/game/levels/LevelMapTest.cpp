#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/AssetError.h"
#include "engine/particles/ParticleSystem.h"
#include "game/levels/CheckLevelCommand.h"
#include "game/levels/LevelMapSource.h"
#include "tests/game/levels/LevelFixture.h"

namespace delve::game::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

fs::path AssetsRoot() {
  const char* env = std::getenv("DELVE_ASSETS");
  return env != nullptr ? fs::path(env) : fs::path("assets");
}

class LevelMapTest : public LevelTest {};

TEST_F(LevelMapTest, ShippedLevelsBecomePlayableLevels) {
  engine::AssetDatabase assets(AssetsRoot());
  assets.LoadSettings();
  RegisterLevelMapSource(assets);
  const struct {
    const char* path;
    int width, height;
    size_t blocks;
    int maxDurability;
  } levels[] = {{"levels/level1.tmj", 14, 20, 58, 2},
                {"levels/level2.tmj", 18, 26, 90, 3},
                {"levels/level3.tmj", 22, 32, 108, 5}};
  for (const auto& l : levels) {
    SCOPED_TRACE(l.path);
    engine::GameObject& holder = world.CreateObject("Holder");
    engine::GameObject& level = engine::Instantiate(world, *assets.LoadTemplate(l.path), &holder);
    auto* parameters = level.GetComponent<LevelParameters>();
    ASSERT_NE(parameters, nullptr);
    EXPECT_EQ(parameters->ColorDurabilityList.size(), 5u);
    EXPECT_EQ(parameters->maxDurability, l.maxDurability);
    EXPECT_EQ(parameters->CountOfMonstersOnLevel, 0);
    const auto blocks = level.GetComponentsInChildren<MineralManager>();
    EXPECT_EQ(blocks.size(), l.blocks);
    EXPECT_EQ(parameters->WholeCountOfMineralsObjects, static_cast<int>(l.blocks));
    int highest = 0;
    for (MineralManager* b : blocks) {
      EXPECT_EQ(b->transform().parent()->parent(), &level.transform()) << "blocks are grandchildren";
      EXPECT_GE(b->HitCountBeforeDestroy, 1);
      highest = std::max(highest, b->HitCountBeforeDestroy);
      EXPECT_LT(std::abs(b->transform().position().x), l.width * 0.5f);
      EXPECT_LT(std::abs(b->transform().position().z), l.height * 0.5f);
    }
    EXPECT_EQ(highest, l.maxDurability);
    // The miner starts near the camera end (-Z) with open floor around.
    const engine::Vec3 start = level.FindChild("PlayerStart")->transform().position();
    EXPECT_LT(start.z, -l.height * 0.25f);
    for (MineralManager* b : blocks) EXPECT_GT(glm::distance(b->transform().position(), start), 3.0f);
    ASSERT_NE(level.FindChild("NavMeshSurface"), nullptr);

    Step();  // the set-up hands out the gems; the blocks prepare them and show their colours
    EXPECT_GT(parameters->AllCountOfMinerals, static_cast<int>(l.blocks));
    int prepared = 0;
    for (MineralManager* b : blocks) prepared += static_cast<int>(b->GemsToDrop.size());
    EXPECT_EQ(prepared, parameters->AllCountOfMinerals);

    // Break one block: its gems fly, its burst takes the colour of row 1 (pale sand).
    MineralManager& block = *blocks.front();
    const auto gems = block.GemsToDrop;
    const engine::Vec3 at = block.transform().position();
    block.OnHitAction({}, block.HitCountBeforeDestroy);
    engine::GameObject* burst = world.FindByName("BlockBreak");
    ASSERT_NE(burst, nullptr);
    EXPECT_EQ(burst->FindChild("RockChips")->GetComponent<engine::ParticleSystem>()->startColor,
              parameters->ColorDurabilityList[0].material->color());
    Step(60);
    ASSERT_FALSE(gems.empty());
    float farthest = 0.0f;
    for (const auto& g : gems) {
      ASSERT_TRUE(g.gem);
      EXPECT_TRUE(g.gem->activeSelf());
      const engine::Vec3 p = g.gem->transform().position();
      farthest = std::max(farthest, glm::distance(engine::Vec3(p.x, 0, p.z), engine::Vec3(at.x, 0, at.z)));
      EXPECT_GT(p.y, -0.2f) << "held up by the floor";
    }
    // Neighbouring blocks and walls stop some; the open side lets them out of the block's cell.
    EXPECT_GT(farthest, 0.5f);
    world.Destroy(&holder);
    Step();
  }
}

TEST(CheckLevel, ShippedLevelsAreOk) {
  std::vector<std::string> files;
  for (const char* name : {"level1.tmj", "level2.tmj", "level3.tmj"}) files.push_back((AssetsRoot() / "levels" / name).string());
  std::ostringstream out, err;
  EXPECT_EQ(CheckLevelCommand(files, out, err), 0) << err.str();
  EXPECT_EQ(err.str(), "");
  EXPECT_NE(out.str().find("ok " + files[0] + ": 14 x 20, 58 blocks (durability 1..2)"), std::string::npos) << out.str();
  std::ostringstream none;
  EXPECT_EQ(CheckLevelCommand({}, none, none), 2);
}

// Bad maps: each a small edit of a good 6 x 5 map next to a copy of the shipped tileset.
class BadMapTest : public LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    dir = fs::path(::testing::TempDir()) / "levels_bad_maps";
    fs::remove_all(dir);
    fs::create_directories(dir / "levels");
    fs::copy_file(AssetsRoot() / "levels" / "mine.tsj", dir / "levels" / "mine.tsj");
    // An assets folder around the map (check-level finds it by its project.json) whose templates
    // are the real ones, so the asset paths a map names are checked.
    fs::copy_file(AssetsRoot() / "project.json", dir / "project.json");
    fs::create_directory_symlink(fs::absolute(AssetsRoot() / "templates"), dir / "templates");
  }
  void TearDown() override { fs::remove_all(dir); }

  // Tiles of the shipped tileset: 1 floor, 2 wall, 3..7 blocks of durability 1..5.
  static json GoodMap() {
    const std::vector<int> ground = {2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 2, 2, 1, 1, 1, 1, 2,
                                     2, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2};
    const std::vector<int> blocks = {0, 0, 0, 0, 0, 0, 0, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    return {{"type", "map"}, {"orientation", "orthogonal"}, {"width", 6}, {"height", 5},
            {"tilewidth", 32}, {"tileheight", 32}, {"infinite", false},
            {"tilesets", {{{"firstgid", 1}, {"source", "mine.tsj"}}}},
            {"layers",
             {{{"id", 1}, {"name", "ground"}, {"type", "tilelayer"}, {"width", 6}, {"height", 5}, {"data", ground}},
              {{"id", 2}, {"name", "blocks"}, {"type", "tilelayer"}, {"width", 6}, {"height", 5}, {"data", blocks}},
              {{"id", 3}, {"name", "objects"}, {"type", "objectgroup"},
               {"objects", {{{"id", 1}, {"name", "player_start"}, {"point", true}, {"x", 112}, {"y", 112}}}}}}}};
  }
  std::string WriteMap(const json& map) {
    const fs::path file = dir / "levels" / "bad.tmj";
    std::ofstream(file) << map.dump(1);
    return file.string();
  }
  fs::path dir;
};

TEST_F(BadMapTest, ErrorsNameTheFileThePlaceAndTheProblem) {
  const auto blocks = [](json& m) -> json& { return m["layers"][1]["data"]; };
  const auto start = [](json& m) -> json& { return m["layers"][2]["objects"][0]; };
  const struct {
    const char* what;
    std::function<void(json&)> edit;
    std::vector<std::string> expected;
  } cases[] = {
      {"good", [](json&) {}, {}},
      {"block on a wall", [&](json& m) { blocks(m)[0] = 3; }, {"layer 'blocks': column 0, row 0", "a block on a cell that layer 'ground' already fills"}},
      {"durability above the level's", [&](json& m) { blocks(m)[9] = 7; m["properties"] = {{{"name", "maxDurability"}, {"type", "int"}, {"value", 3}}}; },
       {"layer 'blocks': column 3, row 1", "durability 5 is outside the level's 1..3"}},
      {"unknown GID", [&](json& m) { blocks(m)[9] = 42; }, {"layer 'blocks'", "column 3, row 1 has GID 42, which no tileset covers"}},
      {"no player start", [&](json& m) { m["layers"][2]["objects"] = json::array(); }, {"the map has no player_start object"}},
      {"start on a block", [&](json& m) { start(m)["x"] = 48; start(m)["y"] = 48; }, {"layer 'objects': object 1 'player_start'", "stands on a block (column 1, row 1)"}},
      {"two starts", [&](json& m) { json second = start(m); second["id"] = 2; m["layers"][2]["objects"].push_back(second); }, {"object 2 'player_start'", "a second player_start"}},
      {"unknown object", [&](json& m) { start(m)["name"] = "treasure"; }, {"object 1 'treasure'", "unknown object 'treasure'"}},
      {"Tiled 1.9 class", [&](json& m) { json door = start(m); door["id"] = 5; door["name"] = "exit"; door["class"] = "door"; m["layers"][2]["objects"].push_back(door); }, {}},
      {"short layer", [&](json& m) { blocks(m).erase(0); }, {"layer 'blocks'", "\"data\" has 29 tiles, expected 30 (6 x 5)"}},
      {"bad property type", [&](json& m) { m["properties"] = {{{"name", "minDurability"}, {"type", "string"}, {"value", "two"}}}; }, {"map property 'minDurability'", "must be an int"}},
      {"unknown property", [&](json& m) { m["properties"] = {{{"name", "Gravity"}, {"type", "float"}, {"value", 2}}}; }, {"map property 'Gravity'", "unknown"}},
      {"missing asset", [&](json& m) { m["properties"] = {{{"name", "DroppedMinerals"}, {"type", "string"}, {"value", "templates/mine/gem_nope.json"}}}; },
       {"map property 'DroppedMinerals'", "no asset 'templates/mine/gem_nope.json'"}},
      {"too few portions", [&](json& m) { m["properties"] = {{{"name", "MaxCountOfDroppedMinerals"}, {"type", "int"}, {"value", 2}}}; },
       {"map property 'MaxCountOfDroppedMinerals'", "at least 3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    json map = GoodMap();
    c.edit(map);
    const std::string file = WriteMap(map);
    std::ostringstream out, err;
    const int code = CheckLevelCommand({file}, out, err);
    if (c.expected.empty()) {
      EXPECT_EQ(code, 0) << err.str();
      EXPECT_EQ(out.str().rfind("ok " + file, 0), 0u);
      continue;
    }
    EXPECT_EQ(code, 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str().rfind(file + ": ", 0), 0u) << err.str();
    for (const std::string& part : c.expected) EXPECT_NE(err.str().find(part), std::string::npos) << err.str();

    // The game refuses the same map with the same words.
    engine::AssetDatabase assets(dir);
    assets.LoadSettings();
    RegisterLevelMapSource(assets);
    try {
      assets.LoadTemplate("levels/bad.tmj");
      ADD_FAILURE() << "loaded a bad map";
    } catch (const engine::AssetError& e) {
      EXPECT_EQ(std::string(e.what()) + "\n", err.str());
    }
  }
}

}  // namespace
}  // namespace delve::game::testing
