// Whole runs of the real game: the program plays the game room headless with a fresh data folder,
// driven only by the touches of a script in scripts/, and the end state is read back from its
// report and from the saved progress.
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct Result {
  int exitCode = -1;
  std::string output;  // stdout and stderr together
};

Result RunDelve(const std::string& args) {
  const std::string command =
      std::string("env -u DELVE_DATA_DIR ") + DELVE_BINARY + " " + args + " 2>&1";
  Result result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  std::array<char, 4096> buffer{};
  while (fgets(buffer.data(), buffer.size(), pipe) != nullptr) result.output += buffer.data();
  const int status = pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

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
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("delve-e2e-" + std::to_string(::getpid()) + "-" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path DataDir(const std::string& name) const { return dir_ / ("data-" + name); }

  // Plays the game room from the save in `data` (a new folder starts a fresh save). `playTime` is
  // "--seconds S" or "--frames N"; `script` is a file in scripts/, or empty for no touches.
  Played Play(const fs::path& data, const std::string& playTime, const std::string& script,
           int seed) {
    static int runs = 0;
    const fs::path report = dir_ / ("report-" + std::to_string(++runs) + ".json");
    std::string args = "--headless --assets " + std::string(DELVE_ASSETS_DIR) + " --data-dir " +
                       data.string() + " --seed " + std::to_string(seed) + " " + playTime +
                       " --report " + report.string();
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

  static int Count(const json& report, const char* group, const char* name) {
    return report.is_object() ? report[group].value(name, 0) : 0;
  }

  fs::path dir_;
};

TEST_F(E2e, ThrowsBreakBlocksAndTheMinerPicksUpTheirGems) {
  const Played start = Play(DataDir("baseline"), "--frames 1", "", 1);
  const int blocksAtStart = Count(start.report, "components", "MineralManager");
  ASSERT_GT(blocksAtStart, 0) << start.reportText;
  EXPECT_EQ(Count(start.report, "tags", "Gem"), 0);

  const fs::path data = DataDir("mining");
  const Played end = Play(data, "--seconds 17", "mining.txt", 1);
  EXPECT_LT(Count(end.report, "components", "MineralManager"), blocksAtStart);
  EXPECT_GT(Count(end.report, "tags", "Gem"), 0) << "broken blocks spill gems";
  const int collected = end.report["preferences"].value("player_gems_collected", 0);
  EXPECT_GT(collected, 0);
  EXPECT_EQ(SavedValue(data, "player_gems_collected"), collected) << "the wallet is saved";
}

TEST_F(E2e, TheSameTouchesAndSeedPlayTheSameGame) {
  const Played first = Play(DataDir("first"), "--seconds 17", "mining.txt", 7);
  const Played second = Play(DataDir("second"), "--seconds 17", "mining.txt", 7);
  ASSERT_FALSE(first.reportText.empty());
  EXPECT_EQ(first.reportText, second.reportText);
  // Another seed spreads the gems differently but the script still mines with it.
  const Played other = Play(DataDir("other"), "--seconds 17", "mining.txt", 8);
  EXPECT_GT(other.report["preferences"].value("player_gems_collected", 0), 0);
}

}  // namespace
