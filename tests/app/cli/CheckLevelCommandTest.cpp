// `delve check-level`: each file on its own, one line per good map, the game's own words for a bad
// one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "app/CheckLevelCommand.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/AssetError.h"
#include "game/levels/LevelMapSource.h"
#include "tests/support/TempDir.h"

namespace delve::app {
namespace {

namespace fs = std::filesystem;

// The DELVE_ASSETS environment variable takes precedence over the path compiled in as
// DELVE_ASSETS_DIR, so the same test binary can be pointed at another assets folder.
fs::path AssetsRoot() {
  const char* env = std::getenv("DELVE_ASSETS");
  return env != nullptr ? fs::path(env) : fs::path(DELVE_ASSETS_DIR);
}

// Every map shipped in the levels folder passes, with no warnings and a summary line each.
TEST(CheckLevelCommandTest, ShippedLevelsAreOk) {
  // Only the two map extensions are collected, because the levels folder also holds files that are
  // not maps, such as the tileset mine.tsj.
  std::vector<std::string> files;
  for (const fs::directory_entry& e : fs::directory_iterator(AssetsRoot() / "levels"))
    if (e.path().extension() == ".tmj" || e.path().extension() == ".tmx")
      files.push_back(e.path().string());
  // Directory iteration has no specified order. Sorting fixes the argument order, and with it the
  // order of the lines compared below.
  std::sort(files.begin(), files.end());
  // Without a lower bound, a folder that lost most of its maps would still pass.
  ASSERT_GE(files.size(), 3u);
  std::ostringstream out, err;
  EXPECT_EQ(CheckLevelCommand(files, out, err), 0) << err.str();
  EXPECT_EQ(err.str(), "");
  std::istringstream lines(out.str());
  // regex_match has to cover the whole line, so any extra text after the pickup count fails the
  // test. Group 1 captures the path between "ok " and the counts.
  const std::regex summary(
      R"(ok (.*): \d+ x \d+, \d+ blocks \(durability \d+\.\.\d+\), \d+ walls, \d+ pads, )"
      R"(\d+ artifacts, \d+ doors, \d+ pickups)");
  size_t checked = 0;
  // Line n has to name files[n], so the summaries must come in argument order. The bound check
  // comes before the index because an extra line would otherwise read past the end of files; the
  // equality after the loop catches missing lines.
  for (std::string line; std::getline(lines, line); ++checked) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, summary)) << line;
    ASSERT_LT(checked, files.size());
    EXPECT_EQ(m[1].str(), files[checked]);
  }
  EXPECT_EQ(checked, files.size());

  std::ostringstream none;
  // An empty argument list is a usage error with code 2, distinct from code 1 for a bad map. One
  // stream serves as both out and err, so the test does not fix which of them carries the usage
  // text.
  EXPECT_EQ(CheckLevelCommand({}, none, none), 2);
  EXPECT_NE(none.str().find("usage: delve check-level"), std::string::npos);
}

// A bad map among several is reported and the others are still checked.
TEST(CheckLevelCommandTest, EachFileIsCheckedOnItsOwn) {
  test_support::TempDir dir("check-level");
  // 1e999 is well-formed JSON but too large for a double. The temporary stream closes at the end
  // of the statement, so the text is on disk before the command reads it.
  std::ofstream(dir.path() / "broken.tmj") << R"({"type": "map", "width": 1e999})";
  // The good map comes last on purpose: its "ok" line can only appear if the command went on after
  // two failures of different kinds, one unusable file and one that does not exist.
  const std::vector<std::string> files = {(dir.path() / "broken.tmj").string(),
                                          (dir.path() / "missing.tmx").string(),
                                          (AssetsRoot() / "levels" / "level1.tmj").string()};
  std::ostringstream out, err;
  // One bad file is enough to make the exit code 1, even though another file passed.
  EXPECT_EQ(CheckLevelCommand(files, out, err), 1);
  EXPECT_NE(err.str().find(files[0] + ": "), std::string::npos) << err.str();
  EXPECT_NE(err.str().find(files[1] + ": cannot open the file"), std::string::npos) << err.str();
  EXPECT_NE(out.str().find("ok " + files[2]), std::string::npos) << out.str();
}

// check-level refuses a map with exactly the words the game refuses it with.
TEST(CheckLevelCommandTest, ABadMapIsRefusedInTheGamesWords) {
  test_support::TempDir dir("check-level-words");
  // The command and the game both work on this private copy of the assets, so the shipped files
  // are never edited.
  for (const char* part : {"project.json", "templates", "data", "materials", "levels"})
    fs::copy(AssetsRoot() / part, dir.path() / part, fs::copy_options::recursive);
  nlohmann::json map = nlohmann::json::parse(std::ifstream(AssetsRoot() / "levels/level1.tmj"));
  // The expected message asks for at least 3, so a value of 2 misses the limit by just one.
  map["properties"].push_back(
      {{"name", "MaxCountOfDroppedMinerals"}, {"type", "int"}, {"value", 2}});
  const fs::path file = dir.path() / "levels" / "level1.tmj";
  std::ofstream(file) << map.dump();

  std::ostringstream out, err;
  EXPECT_EQ(CheckLevelCommand({file.string()}, out, err), 1);
  EXPECT_EQ(out.str(), "");
  EXPECT_NE(err.str().find("at least 3"), std::string::npos) << err.str();
  engine::AssetDatabase assets(dir.path());
  // The game side follows a fixed order: settings first, then the level map source, and only then
  // the template that is a map file.
  assets.LoadSettings();
  game::RegisterLevelMapSource(assets);
  try {
    assets.LoadTemplate("levels/level1.tmj");
    // A load that does not throw would otherwise skip the catch block and let the test pass
    // without comparing anything.
    ADD_FAILURE() << "the game built the bad map";
  } catch (const engine::AssetError& e) {
    // Full equality, not a substring: the command's error output must be the exception text plus
    // one newline, with no prefix or second message.
    EXPECT_EQ(std::string(e.what()) + "\n", err.str());
  }
}

// A tileset anywhere inside the assets folder is found by check-level as by the game.
TEST(CheckLevelCommandTest, TilesetsResolveInsideTheAssetsFolderAsInTheGame) {
  test_support::TempDir dir("check-level-tileset");
  for (const char* part : {"project.json", "templates", "data", "materials", "levels"})
    fs::copy(AssetsRoot() / part, dir.path() / part, fs::copy_options::recursive);
  fs::create_directories(dir.path() / "tilesets");
  // The tileset is moved, not copied, so a lookup that still expects it beside the map finds
  // nothing there.
  fs::rename(dir.path() / "levels" / "mine.tsj", dir.path() / "tilesets" / "mine.tsj");
  nlohmann::json map = nlohmann::json::parse(std::ifstream(AssetsRoot() / "levels/level1.tmj"));
  // The source is relative to the map's own folder: from levels/, "../tilesets/mine.tsj" leads to
  // tilesets/mine.tsj, which leaves the levels folder but stays under the assets root.
  for (nlohmann::json& tileset : map["tilesets"]) tileset["source"] = "../tilesets/mine.tsj";
  const fs::path file = dir.path() / "levels" / "level1.tmj";
  std::ofstream(file) << map.dump();

  std::ostringstream out, err;
  EXPECT_EQ(CheckLevelCommand({file.string()}, out, err), 0) << err.str();
  EXPECT_NE(out.str().find("ok " + file.string()), std::string::npos) << out.str();
  engine::AssetDatabase assets(dir.path());
  assets.LoadSettings();
  game::RegisterLevelMapSource(assets);
  EXPECT_NO_THROW(assets.LoadTemplate("levels/level1.tmj"));
}

// A fault anywhere in what a level uses is named in the file that holds it, with the place in that
// file, by check-level and by the game alike.
TEST(CheckLevelCommandTest, EachFaultIsNamedInTheFileThatHoldsIt) {
  using nlohmann::json;
  // Each row breaks one JSON file through edit and lists fragments that must all occur in the
  // message, in any order. A fragment that starts with a colon follows the file name and gives the
  // place inside that file. To cover another kind of fault, add a row; its file must lie in one of
  // the folders copied below.
  const struct {
    const char* what;
    const char* file;  // under the assets folder: the file broken, and the one the message names
    std::function<void(json&)> edit;
    std::vector<std::string> expected;
  } cases[] = {
      {"block template: a component type that is not a name",
       "templates/mine/block.json",
       [](json& t) { t["components"][0]["type"] = 7; },
       {": /components/0: expected a \"type\" naming the component"}},
      {"monster template: a wrong field",
       "templates/combat/monster.json",
       [](json& t) { t["components"][0]["speed"] = "fast"; },
       {": /components/0/speed: expected a number, got a string"}},
      {"animation: keys out of order",
       "animation/combat/monster.json",
       [](json& c) {
         // Swapping the first two keys puts the later time first. The expected text names clip
         // 'hatch' and curve 'Body', so those must stay the first clip and its first curve in the
         // shipped animation.
         json& keys = c["clips"][0]["curves"][0]["keys"];
         std::swap(keys[0], keys[1]);
       },
       {": /clips/0: clip 'hatch': keys of curve 'Body' are not in time order"}},
      {"level pieces: a pad template that is missing",
       "data/level_pieces.json",
       [](json& p) { p["pads"][0]["template"] = "templates/economy/gone.json"; },
       {": /pads/0/template: no asset 'templates/economy/gone.json'", "(the template of ",
        "level2.tmj: layer 'objects': object 2 'pad durability')"}},
      {"level pieces: a wall template that is missing",
       "data/level_pieces.json",
       [](json& p) { p["wall"] = "templates/mine/gone.json"; },
       {": /wall: no asset 'templates/mine/gone.json'"}},
      {"tileset: a block without its durability",
       "levels/mine.tsj",
       [](json& t) { t["tiles"][2].erase("properties"); },
       {": tile 2: is a block without an int property 'durability' (used at ",
        "level2.tmj: layer 'blocks': column "}},
      {"map: a billion monsters",
       "levels/level2.tmj",
       [](json& m) {
         // Properties are a list of name and value objects, so the entry is found by a scan. The
         // value 1000000000 still fits a 32-bit int, whose maximum is 2147483647, so it is the
         // range 0 to 100 that refuses it and not an overflow.
         for (json& p : m["properties"])
           if (p["name"] == "CountOfMonstersOnLevel") p["value"] = 1000000000;
       },
       {": map property 'CountOfMonstersOnLevel': is 1000000000, expected 0 to 100"}},
  };
  // Every row gets a fresh copy of the assets, so a fault from one row cannot show up in the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::TempDir dir("check-level-faults");
    for (const char* part :
         {"project.json", "templates", "data", "materials", "levels", "animation"})
      fs::copy(AssetsRoot() / part, dir.path() / part, fs::copy_options::recursive);
    const fs::path broken = dir.path() / c.file;
    // The input stream is a temporary that is gone before the same path is opened for writing,
    // which truncates it. Parsing has to finish first or the content would be lost.
    json text = json::parse(std::ifstream(broken));
    c.edit(text);
    std::ofstream(broken) << text.dump(1);

    const fs::path level = dir.path() / "levels" / "level2.tmj";
    std::ostringstream out, err;
    EXPECT_EQ(CheckLevelCommand({level.string()}, out, err), 1);
    EXPECT_EQ(out.str(), "");
    const std::string message = err.str();
    // rfind with position 0 can only match at the start, so this is a prefix test. The command was
    // given level2.tmj, yet the message must open with the path of the file that was broken.
    EXPECT_EQ(message.rfind(broken.string() + ": ", 0), 0u) << message;
    for (const std::string& part : c.expected)
      EXPECT_NE(message.find(part), std::string::npos) << message;

    engine::AssetDatabase assets(dir.path());
    assets.LoadSettings();
    game::RegisterLevelMapSource(assets);
    try {
      assets.LoadTemplate("levels/level2.tmj");
      ADD_FAILURE() << "the game built the level";
    } catch (const engine::AssetError& e) {
      // Both sides ran on the same copy, so even the absolute paths inside the two messages have
      // to agree.
      EXPECT_EQ(std::string(e.what()) + "\n", message);
    }
  }
}

}  // namespace
}  // namespace delve::app
