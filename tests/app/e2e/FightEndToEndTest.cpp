// Whole runs of level 2 with a monster: the real program plays headless from a save on level 2,
// driven only by scripted touches, and each run is replayed to the moments it checks (the game is
// deterministic with a seed and a script). The fight is read from the report.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/app/support/RunDelve.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using delve::testing_support::Result;
using delve::testing_support::RunDelve;
using nlohmann::json;

// In this seed's level 2 the middle block of the band's lowest row holds a monster.
constexpr int kSeed = 8;
constexpr double kMonsterBlockX = 0.5, kMonsterBlockZ = -6.5;

class FightE2e : public testing::Test {
 protected:
  // A fresh save that stands on level 2, as after winning level 1.
  fs::path SaveOnLevel2(const std::string& name) {
    const fs::path data = dir_ / ("data-" + name);
    const Result r = RunDelve("prefs set current_level_index 1 --data-dir " + data.string());
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return data;
  }

  json Play(const fs::path& data, double seconds, const std::string& script) {
    static int runs = 0;
    const fs::path report = dir_ / ("report-" + std::to_string(++runs) + ".json");
    std::string args = "--headless --assets " + std::string(DELVE_ASSETS_DIR) + " --data-dir " +
                       data.string() + " --seed " + std::to_string(kSeed) + " --seconds " +
                       std::to_string(seconds) + " --report " + report.string();
    if (!script.empty()) args += " --input " + std::string(DELVE_E2E_SCRIPTS) + "/" + script;
    const Result r = RunDelve(args);
    EXPECT_EQ(r.exitCode, 0) << args << "\n" << r.output;
    std::ifstream in(report);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    json parsed = json::parse(text, nullptr, false);
    EXPECT_TRUE(parsed.is_object()) << "unreadable report " << report;
    return parsed.is_object() ? parsed : json::object();
  }

  static const json& Fight(const json& report) {
    static const json empty = json::object();
    return report.contains("fight") ? report.at("fight") : empty;
  }
  static int Count(const json& report, const char* group, const char* name) {
    return report.contains(group) ? report.at(group).value(name, 0) : 0;
  }
  static size_t Monsters(const json& report) {
    return Fight(report).contains("monsters") ? Fight(report).at("monsters").size() : 0;
  }
  static std::string MonsterState(const json& report) {
    return Monsters(report) == 1 ? Fight(report)["monsters"][0].value("state", "") : "";
  }
  // Horizontal distance from the monster to the miner.
  static double Gap(const json& report) {
    const json& m = Fight(report)["monsters"][0]["position"];
    const json& p = report.at("player");
    return std::hypot(m[0].get<double>() - p[0].get<double>(),
                      m[2].get<double>() - p[2].get<double>());
  }

  delve::test_support::TempDir temp_{"fight"};
  std::filesystem::path dir_ = temp_.path();
};

TEST_F(FightE2e, AMonsterHatchesFromABrokenBlockChasesBitesAndThePickaxeKillsIt) {
  const fs::path data = SaveOnLevel2("kill");
  const json start = Play(data, 0.2, "");
  const int blocks = Count(start, "components", "MineralManager");
  EXPECT_EQ(Fight(start).value("hearts", -1), 3);
  EXPECT_EQ(Monsters(start), 0u);
  EXPECT_EQ(Count(start, "tags", "UI_Hearts"), 0) << "no hearts while no monster is about";
  const int buttons = Count(start, "components", "Button");

  // The first throw broke the block; the monster climbs out where it was, and waits.
  const json hatched = Play(data, 1.8, "level2_monster_kill.txt");
  EXPECT_EQ(Count(hatched, "components", "MineralManager"), blocks - 1);
  ASSERT_EQ(Monsters(hatched), 1u) << hatched.dump();
  EXPECT_EQ(MonsterState(hatched), "IDLE");
  const json& at = Fight(hatched)["monsters"][0]["position"];
  EXPECT_NEAR(at[0].get<double>(), kMonsterBlockX, 0.3);
  EXPECT_NEAR(at[2].get<double>(), kMonsterBlockZ, 0.3);
  EXPECT_EQ(Fight(hatched).value("state", ""), "ON");
  EXPECT_EQ(Count(hatched, "tags", "UI_Hearts"), 1) << "the hearts show";

  // It comes for the miner over the floor the break opened, and bites once.
  const json chasing = Play(data, 3.6, "level2_monster_kill.txt");
  EXPECT_EQ(MonsterState(chasing), "CHASING");
  EXPECT_LT(Gap(chasing), Gap(hatched) - 0.5);
  const json bitten = Play(data, 4.7, "level2_monster_kill.txt");
  EXPECT_EQ(Fight(bitten).value("hearts", -1), 2);
  EXPECT_LT(Gap(bitten), 1.5) << "within reach (the miner has since stepped back)";

  // The throw at it kills it at the first touch; it shrinks away and fighting ends.
  const json killed = Play(data, 5.3, "level2_monster_kill.txt");
  EXPECT_EQ(MonsterState(killed), "DEAD");
  const json over = Play(data, 7.0, "level2_monster_kill.txt");
  EXPECT_EQ(Monsters(over), 0u);
  EXPECT_EQ(Fight(over).value("state", ""), "OFF");
  EXPECT_EQ(Fight(over).value("hearts", -1), 2);
  EXPECT_EQ(Count(over, "tags", "UI_Hearts"), 0) << "the hearts hide again";
  EXPECT_EQ(Count(over, "components", "Button"), buttons) << "no panel came up";
}

TEST_F(FightE2e, ThreeBitesFailTheLevelAndRetryStartsItAgain) {
  const fs::path data = SaveOnLevel2("bites");
  const json start = Play(data, 0.2, "");
  const int blocks = Count(start, "components", "MineralManager");
  const int buttons = Count(start, "components", "Button");

  // Each bite leaves the monster dazed a while: two bites take 6 s from the break.
  const json two = Play(data, 6.3, "level2_monster_bites.txt");
  EXPECT_EQ(Fight(two).value("hearts", -1), 1);
  EXPECT_EQ(Count(two, "components", "Button"), buttons);

  // The third bite: LEVEL FAILED, whose RETRY is one more enabled button.
  const json failed = Play(data, 8.0, "level2_monster_bites.txt");
  EXPECT_EQ(Fight(failed).value("hearts", -1), 0);
  EXPECT_EQ(Fight(failed).value("state", ""), "DEAD");
  EXPECT_EQ(Count(failed, "components", "Button"), buttons + 1);
  EXPECT_EQ(Count(failed, "components", "MineralManager"), blocks - 1);

  // RETRY wipes the screen and reloads level 2 as it began: every block back, full hearts, no
  // monster.
  const json again = Play(data, 9.6, "level2_monster_bites.txt");
  EXPECT_EQ(again.value("scene", ""), start.value("scene", ""));
  EXPECT_EQ(Count(again, "components", "MineralManager"), blocks);
  EXPECT_EQ(Count(again, "tags", "Artifact_Goblet"), 1) << "still level 2";
  EXPECT_EQ(Fight(again).value("hearts", -1), 3);
  EXPECT_EQ(Monsters(again), 0u);
  EXPECT_EQ(Count(again, "components", "Button"), buttons);
  const Result saved = RunDelve("prefs get current_level_index --data-dir " + data.string());
  EXPECT_EQ(saved.output.substr(0, 1), "1") << "a failed level is not skipped";
}

}  // namespace
