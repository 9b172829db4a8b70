// Whole runs of the real game: the program plays the game room headless with a fresh data folder,
// driven only by the touches of a script in scripts/, and the end state is read back from its
// report and from the saved progress.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/app/support/RunDelve.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using delve::testing_support::Result;
using delve::testing_support::RunDelve;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Played {
  std::string reportText;
  json report;
};

class E2e : public testing::Test {
 protected:
  fs::path DataDir(const std::string& name) const { return dir_ / ("data-" + name); }

  // Plays the game room from the save in `data` (a new folder starts a fresh save). `playTime` is
  // "--seconds S", "--frames N" or "--report-on EVENT[+S]"; `script` is a file in scripts/, or
  // empty for no touches.
  Played Play(const fs::path& data, const std::string& playTime, const std::string& script,
              int seed) {
    static int runs = 0;
    const fs::path report = dir_ / ("report-" + std::to_string(++runs) + ".json");
    std::string args = "--headless --dev --assets " + std::string(DELVE_ASSETS_DIR) +
                       " --data-dir " + data.string() + " --seed " + std::to_string(seed) + " " +
                       playTime + " --report " + report.string();
    if (!script.empty()) args += " --input " + std::string(DELVE_E2E_SCRIPTS) + "/" + script;
    const Result r = RunDelve(args);
    EXPECT_EQ(r.exitCode, 0) << args << "\n" << r.output;
    Played run;
    run.reportText = ReadFile(report);
    run.report = json::parse(run.reportText, nullptr, false);
    EXPECT_FALSE(run.report.is_discarded()) << "unreadable report " << report;
    return run;
  }

  // The saved value of `key` as the player's own tool reads it, or -1 when nothing is saved.
  static long SavedValue(const fs::path& data, const std::string& key) {
    const Result r = RunDelve("prefs get " + key + " --data-dir " + data.string());
    if (r.exitCode != 0) return -1;
    return std::stol(r.output);
  }

  // A number in one of the report's groups ("components", "tags", "preferences").
  static int Value(const json& report, const char* group, const char* name, int missing = 0) {
    if (!report.is_object() || !report.contains(group)) return missing;
    return report.at(group).value(name, missing);
  }
  static int Count(const json& report, const char* group, const char* name) {
    return Value(report, group, name);
  }

  delve::test_support::TempDir temp_{"e2e"};
  std::filesystem::path dir_ = temp_.path();
};

TEST_F(E2e, ThrowsBreakBlocksAndTheMinerPicksUpTheirGems) {
  const Played start = Play(DataDir("baseline"), "--frames 1", "", 1);
  const int blocksAtStart = Count(start.report, "components", "MineralManager");
  ASSERT_GT(blocksAtStart, 0) << start.reportText;
  EXPECT_EQ(Count(start.report, "tags", "Gem"), 0);

  const fs::path data = DataDir("mining");
  const Played end = Play(data, "--seconds 18", "mining.txt", 1);
  EXPECT_LT(Count(end.report, "components", "MineralManager"), blocksAtStart);
  EXPECT_GT(Count(end.report, "tags", "Gem"), 0) << "broken blocks spill gems";
  const int collected = Value(end.report, "preferences", "player_gems_collected", 0);
  EXPECT_GT(collected, 0);
  EXPECT_EQ(SavedValue(data, "player_gems_collected"), collected) << "the wallet is saved";
}

TEST_F(E2e, TheSameTouchesAndSeedPlayTheSameGame) {
  const Played first = Play(DataDir("first"), "--seconds 18", "mining.txt", 7);
  const Played second = Play(DataDir("second"), "--seconds 18", "mining.txt", 7);
  ASSERT_FALSE(first.reportText.empty());
  EXPECT_EQ(first.reportText, second.reportText);
  // Another seed spreads the gems differently but the script still mines with it.
  const Played other = Play(DataDir("other"), "--seconds 18", "mining.txt", 8);
  EXPECT_GT(Value(other.report, "preferences", "player_gems_collected", 0), 0);
}

// Level 1's explosive pick-up fetched by scripts/level1_tnt.txt and thrown into the band of blocks:
// in the hand before the throw, then one blast breaks a patch of blocks that spill their gems.
TEST_F(E2e, AnExplosivePickaxeFromTheMineBlowsUpBlocks) {
  const Played start = Play(DataDir("baseline"), "--frames 1", "", 1);
  const int blocksAtStart = Count(start.report, "components", "MineralManager");
  ASSERT_EQ(Count(start.report, "tags", "Pickaxe_TNT"), 1) << "the pick-up lies in the mine";
  const json pickups = start.report.at("pickaxes").at("pickups");
  ASSERT_EQ(pickups.size(), 1u);
  EXPECT_EQ(pickups[0].at("kind"), "tnt");
  EXPECT_NEAR(pickups[0].at("position")[0].get<double>(), -4.0, 1e-4);
  EXPECT_NEAR(pickups[0].at("position")[1].get<double>(), -2.5, 1e-4);

  const Played held = Play(DataDir("held"), "--seconds 4.3", "level1_tnt.txt", 1);
  EXPECT_EQ(Count(held.report, "components", "ExtraPickaxeThrower"), 1) << held.reportText;
  EXPECT_EQ(Count(held.report, "tags", "Pickaxe_TNT"), 1) << "now in the hand";
  EXPECT_EQ(held.report.at("pickaxes").at("inHand"), "tnt");
  EXPECT_TRUE(held.report.at("pickaxes").at("pickups").empty());
  EXPECT_EQ(Count(held.report, "components", "MineralManager"), blocksAtStart);

  const Played blown = Play(DataDir("blown"), "--seconds 6", "level1_tnt.txt", 1);
  EXPECT_EQ(Count(blown.report, "components", "ExtraPickaxeThrower"), 0) << "used up";
  EXPECT_EQ(Count(blown.report, "tags", "Pickaxe_TNT"), 0);
  EXPECT_TRUE(blown.report.at("pickaxes").at("inHand").is_null());
  EXPECT_LE(Count(blown.report, "components", "MineralManager"), blocksAtStart - 6)
      << blown.reportText;
  EXPECT_GT(Count(blown.report, "tags", "Gem"), 6) << "the broken blocks spilled their gems";
}

// The first price of an upgrade as the pad shows it: the tuning's start amount to the nearest ten.
int FirstPrice(const std::string& upgradeType) {
  const json tuning = json::parse(ReadFile(fs::path(DELVE_ASSETS_DIR) / "data/tuning.json"));
  for (const json& row : tuning.at("upgradesParamaeters")) {
    if (row.at("upgrade_Type") == upgradeType) {
      const int start = row.at("startGemsAmount").get<int>();
      return (start + 5) / 10 * 10;
    }
  }
  ADD_FAILURE() << "no upgrade row " << upgradeType;
  return -1;
}

// Level 1 from a fresh save, played to the next level by scripts/level1_loop.txt. The same script
// is replayed to four moments, found by the game's own events (the run is deterministic): the
// frame before the purchase, the purchase, the win room, and after NEXT LEVEL.
TEST_F(E2e, Level1FromMiningToTheNextLevel) {
  constexpr int kDeveloperGems = 500;
  const Played start = Play(DataDir("baseline"), "--frames 1", "", 1);
  const int blocksAtStart = Count(start.report, "components", "MineralManager");

  const Played bought = Play(DataDir("bought"), "--report-on UpgradeBought", "level1_loop.txt", 1);
  ASSERT_TRUE(bought.report.contains("event")) << bought.reportText;
  const int boughtFrame = bought.report.at("event").at("frame").get<int>();
  EXPECT_EQ(bought.report.at("frames").get<int>(), boughtFrame);
  const Played mined =
      Play(DataDir("mined"), "--frames " + std::to_string(boughtFrame - 1), "level1_loop.txt", 1);
  EXPECT_LT(Count(mined.report, "components", "MineralManager"), blocksAtStart);
  const int gemsBefore = Value(mined.report, "preferences", "player_gems_collected", 0);
  EXPECT_GT(gemsBefore, kDeveloperGems) << "the miner walked over spilled gems";
  EXPECT_EQ(Value(mined.report, "preferences", "Pickaxe_Durability", 0), 0);

  const int balance = gemsBefore - FirstPrice("PICKAXE_DURABILITY");
  EXPECT_EQ(Value(bought.report, "preferences", "player_gems_collected", -1), balance);
  EXPECT_EQ(Value(bought.report, "preferences", "Pickaxe_Durability", 0), 1);
  EXPECT_EQ(Value(bought.report, "preferences", "current_level_index", 0), 0);

  // The door faded the screen and sent the miner to the win room far off the mine; its entrance
  // won the level and brought up the win panel, whose NEXT LEVEL button is one more enabled button.
  const Played panel = Play(DataDir("panel"), "--report-on LevelWon", "level1_loop.txt", 1);
  ASSERT_TRUE(panel.report.contains("player") && panel.report.at("player").is_array());
  EXPECT_LT(panel.report.at("player").at(0).get<double>(), -100.0) << panel.reportText;
  EXPECT_EQ(Count(panel.report, "components", "Button"),
            Count(start.report, "components", "Button") + 1);
  EXPECT_EQ(Value(panel.report, "preferences", "current_level_index", 0), 0);

  // The script taps NEXT LEVEL within two seconds of the win; the reload follows.
  const fs::path data = DataDir("won");
  const Played won = Play(data, "--report-on LevelWon+4", "level1_loop.txt", 1);
  EXPECT_EQ(SavedValue(data, "current_level_index"), 1) << won.reportText;
  EXPECT_EQ(SavedValue(data, "Pickaxe_Durability"), 1);
  EXPECT_EQ(SavedValue(data, "player_gems_collected"), balance);
  for (const char* other : {"Pickaxe_Penetration", "Pickaxe_Speed", "Player_Speed"}) {
    EXPECT_LE(SavedValue(data, other), 0) << other << " was not bought";
  }
  // The reload put the miner back at the start of a mine, out of the win room.
  ASSERT_TRUE(won.report.contains("player") && won.report.at("player").is_array());
  EXPECT_GT(won.report.at("player").at(0).get<double>(), -50.0);
}

}  // namespace
