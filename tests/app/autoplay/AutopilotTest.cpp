// The autopilot wins every shipped level from a fresh save, for several seeds, within a bound of
// game time; and it plays the same game for the same seed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/app/support/RunDelve.h"
#include "tests/support/TempDir.h"
#include "tools/big_level/BigLevel.h"

namespace {

#ifdef DELVE_AUTOPLAY_SEEDS
constexpr int kSeeds = DELVE_AUTOPLAY_SEEDS;
#else
constexpr int kSeeds = 5;
#endif

namespace fs = std::filesystem;
using delve::testing_support::Result;
using delve::testing_support::RunDelve;
using nlohmann::json;

// A level takes a careful player a few minutes at most.
constexpr double kSecondsPerLevel = 240;

json ReadJson(const fs::path& path) {
  std::ifstream in(path);
  return json::parse(in);
}

// The level list of the game room, as shipped.
int ShippedLevelCount() {
  const json scene = ReadJson(fs::path(DELVE_ASSETS_DIR) / "scenes" / "game.json");
  int count = 0;
  const std::function<void(const json&)> visit = [&](const json& node) {
    if (node.is_object()) {
      if (node.contains("levelRefsList") && node["levelRefsList"].is_array())
        count = static_cast<int>(node["levelRefsList"].size());
      for (const auto& [key, value] : node.items()) visit(value);
    } else if (node.is_array()) {
      for (const json& v : node) visit(v);
    }
  };
  visit(scene);
  return count;
}

class Autoplay : public testing::Test {
 protected:
  json Play(const std::string& flags, int* exitCode = nullptr) {
    static int runs = 0;
    const fs::path report = dir_ / ("report-" + std::to_string(++runs) + ".json");
    const std::string args = "--headless --autoplay --assets " + std::string(DELVE_ASSETS_DIR) +
                             " --data-dir " + (dir_ / ("data-" + std::to_string(runs))).string() +
                             " --report " + report.string() + " " + flags;
    const Result r = RunDelve(args);
    if (exitCode != nullptr)
      *exitCode = r.exitCode;
    else
      EXPECT_EQ(r.exitCode, 0) << args << "\n" << r.output;
    if (!fs::exists(report)) {
      ADD_FAILURE() << "no report from " << args << "\n" << r.output;
      return json::object();
    }
    return ReadJson(report);
  }

  delve::test_support::TempDir temp_{"autoplay"};
  std::filesystem::path dir_ = temp_.path();
};

class AutoplayLevel : public Autoplay, public testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(AutoplayLevel, WinsFromAFreshSave) {
  const auto [level, seed] = GetParam();
  const json report =
      Play("--level " + std::to_string(level) + " --levels 1 --seed " + std::to_string(seed));
  ASSERT_TRUE(report.contains("autopilot")) << report.dump(1);
  const json& levels = report["autopilot"]["levels"];
  ASSERT_FALSE(levels.empty()) << report.dump(1);
  const json& played = levels.front();
  EXPECT_EQ(played["level"], level + 1);
  EXPECT_TRUE(played["won"].get<bool>()) << played.dump();
  EXPECT_LT(played["secondsToWin"].get<double>(), kSecondsPerLevel) << played.dump();
  EXPECT_GT(played["throws"].get<int>(), 0);
  EXPECT_GT(played["blocksBroken"].get<int>(), 0);
  // The win is saved: the next start is the next level.
  EXPECT_EQ(report["preferences"].value("current_level_index", 0),
            (level + 1) % ShippedLevelCount());
}

INSTANTIATE_TEST_SUITE_P(EveryShippedLevel, AutoplayLevel,
                         testing::Combine(testing::Range(0, ShippedLevelCount()),
                                          testing::Range(1, 1 + kSeeds)),
                         [](const testing::TestParamInfo<std::tuple<int, int>>& param) {
                           return "Level" + std::to_string(std::get<0>(param.param) + 1) + "Seed" +
                                  std::to_string(std::get<1>(param.param));
                         });

// The human profile (late, a little off, only what is on screen) wins the first levels without
// losing a heart, and a later one all the same.
class HumanLevel : public Autoplay, public testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(HumanLevel, WinsAsAPersonWould) {
  const auto [level, seed] = GetParam();
  const json report = Play("--autoplay=human --level " + std::to_string(level) +
                           " --levels 1 --seed " + std::to_string(seed));
  ASSERT_TRUE(report.contains("autopilot")) << report.dump(1);
  EXPECT_EQ(report["autopilot"]["profile"], "human");
  const json& played = report["autopilot"]["levels"].front();
  EXPECT_TRUE(played["won"].get<bool>()) << played.dump();
  EXPECT_EQ(played["retries"], 0) << played.dump();
  if (level < 3) {
    EXPECT_EQ(played["heartsLost"], 0) << played.dump();
  }
}

INSTANTIATE_TEST_SUITE_P(FirstLevelsAndALaterOne, HumanLevel,
                         testing::Values(std::tuple{0, 1}, std::tuple{1, 2}, std::tuple{1, 3},
                                         std::tuple{2, 1}, std::tuple{2, 4}, std::tuple{6, 1}),
                         [](const testing::TestParamInfo<std::tuple<int, int>>& param) {
                           return "Level" + std::to_string(std::get<0>(param.param) + 1) + "Seed" +
                                  std::to_string(std::get<1>(param.param));
                         });

// The human's errors come from the seed: the same seed plays the same game, another seed another.
TEST_F(Autoplay, TheHumanReplaysForASeed) {
  const json first = Play("--autoplay=human --level 2 --levels 1 --seed 7");
  const json second = Play("--autoplay=human --level 2 --levels 1 --seed 7");
  const json expert = Play("--level 2 --levels 1 --seed 7");
  ASSERT_TRUE(first.contains("autopilot"));
  EXPECT_EQ(first["autopilot"], second["autopilot"]);
  EXPECT_EQ(first["player"], second["player"]);
  EXPECT_NE(first["autopilot"]["levels"], expert["autopilot"]["levels"]);
}

// The widest map a level may be: the win room stands clear of it, so the miner who goes through
// the door lands in the room and wins.
TEST_F(Autoplay, WinsAMapAsWideAsALevelMayBe) {
  const fs::path assets = dir_ / "assets";
  fs::copy(DELVE_ASSETS_DIR, assets, fs::copy_options::recursive);
  std::ofstream(assets / "levels" / "wide.tmj")
      << delve::tools::MakeBigLevel({.width = 256, .height = 24, .seed = 1}).dump();
  json scene = ReadJson(assets / "scenes" / "game.json");
  const std::function<void(json&)> onlyTheWideLevel = [&](json& node) {
    if (node.is_object() && node.contains("levelRefsList")) {
      node["levelRefsList"] = json::array({{{"levelGO", "levels/wide.tmj"}}});
      node["LevelIndexesSprites"] = json::array({"ui/level_1.png"});
    }
    if (node.is_structured())
      for (auto& [key, value] : node.items()) onlyTheWideLevel(value);
  };
  onlyTheWideLevel(scene);
  std::ofstream(assets / "scenes" / "game.json") << scene.dump(1);

  const json report = Play("--assets " + assets.string() + " --levels 1");
  ASSERT_TRUE(report.contains("autopilot")) << report.dump(1);
  const json& played = report["autopilot"]["levels"].front();
  EXPECT_TRUE(played["won"].get<bool>()) << played.dump();
}

// From a fresh save through the whole list, with the economy carried from level to level, and the
// run replays exactly.
TEST_F(Autoplay, PlaysTheWholeGameTheSameWayForASeed) {
#ifdef DELVE_WHOLE_GAME_LEVELS
  // The slowed program plays the first levels of the list; the release run plays all of it.
  const int levels = DELVE_WHOLE_GAME_LEVELS;
  const std::string args = "--seed 5 --levels " + std::to_string(levels);
#else
  const int levels = ShippedLevelCount();
  const std::string args = "--seed 5";
#endif
  const json first = Play(args);
  const json second = Play(args);
  ASSERT_TRUE(first.contains("autopilot"));
  EXPECT_EQ(first["autopilot"]["levelsWon"], levels);
  EXPECT_EQ(first["autopilot"], second["autopilot"]);
  EXPECT_EQ(first["preferences"], second["preferences"]);
  // What the report says was collected and spent is what the wallet holds.
  int wallet = 0;
  for (const json& l : first["autopilot"]["levels"])
    wallet += l["gemsCollected"].get<int>() - l["gemsSpent"].get<int>();
  EXPECT_EQ(first["preferences"].value("player_gems_collected", 0), wallet);
}

// A timed run plays on past the list (a soak) and ends with success when the time is up.
TEST_F(Autoplay, ATimedRunPlaysOnLevelAfterLevel) {
  const json report = Play("--seconds 200 --seed 2");
  EXPECT_GT(report["autopilot"]["levelsWon"].get<int>(), 0);
  int exitCode = -1;
  Play("--frames 30 --levels 3", &exitCode);
  EXPECT_EQ(exitCode, 0) << "a timed run is not judged by its wins";
}

}  // namespace
