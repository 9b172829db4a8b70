// The saved progress across kills of the process: a forked child plays a scripted run of the real
// game on a real store and is killed at a chosen moment, over and over, each run going on from the
// progress the last one left. Every committed state is reported to the parent as it happens, so
// the parent sees the whole history: each step must be one game action, and after every kill the
// store must open as it was last committed (or one action later, when the kill fell between the
// commit and its report).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/Registration.h"
#include "app/Session.h"
#include "engine/storage/SqlitePreferenceStore.h"
#include "game/core/DataContainerAsset.h"
#include "game/core/SavedValues.h"
#include "game/economy/PlayerDroppedMaterialCollecting.h"
#include "game/economy/PlayerUpgradeIndicator.h"
#include "game/economy/PlayerUpgradesScript.h"
#include "game/levels/LevelManager.h"
#include "tests/support/LogLines.h"
#include "tests/support/TempDir.h"

namespace delve {
namespace {

namespace fs = std::filesystem;
using State = std::map<std::string, int>;

// Passes every call to the real store and, after each write that committed, sends the whole
// saved state to the parent as one line (one write call, so a kill never splits a line).
class ReportingStore : public engine::PreferenceStore {
 public:
  ReportingStore(std::shared_ptr<engine::PreferenceStore> real, int fd)
      : real_(std::move(real)), fd_(fd) {}
  int GetInt(std::string_view key, int fallback) const override {
    return real_->GetInt(key, fallback);
  }
  bool HasKey(std::string_view key) const override { return real_->HasKey(key); }
  bool SetInt(std::string_view key, int value) override {
    return Report(real_->SetInt(key, value));
  }
  bool DeleteAll() override { return Report(real_->DeleteAll()); }
  Entries List() const override { return real_->List(); }
  bool Commit(const Entries& sets) override { return Report(real_->Commit(sets)); }
  const std::string& LastError() const override { return real_->LastError(); }
  bool LastWriteFailed() const override { return real_->LastWriteFailed(); }

 private:
  bool Report(bool ok) {
    if (!ok) return false;
    std::string line;
    for (const auto& [key, value] : real_->List()) line += key + "=" + std::to_string(value) + " ";
    line += "\n";
    if (write(fd_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(4);
    return true;
  }
  std::shared_ptr<engine::PreferenceStore> real_;
  int fd_;
};

State Parse(const std::string& line) {
  State state;
  std::istringstream words(line);
  std::string word;
  while (words >> word) {
    const size_t eq = word.find('=');
    state[word.substr(0, eq)] = std::stoi(word.substr(eq + 1));
  }
  return state;
}

int Get(const State& state, const std::string& key) {
  auto it = state.find(key);
  return it == state.end() ? 0 : it->second;
}

class SaveKillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app::RegisterAllTypes();
    tuning_ = assets_.LoadDataAsset<game::DataContainerAsset>("data/tuning.json");
  }

  // The pad's price of the next level of `kind` when the saved level is `level`.
  int Price(game::EPlayerUpgrade_Type kind, int level) const {
    game::PlayerUpgradeIndicator pad;
    pad.dataContainerAsset = tuning_;
    pad.playerUpgrade_Type = kind;
    pad.currentLevel = level;
    return pad.GetPriceForNextLevel();
  }

  // What one game action can change: empty when `after` follows from `before` by one.
  std::string Step(const State& before, const State& after) const {
    using game::EPlayerUpgrade_Type;
    const std::string gems = game::PlayerDroppedMaterialCollecting::gems_count_collected;
    std::map<std::string, int> changed;
    for (const auto* state : {&before, &after}) {
      for (const auto& [key, value] : *state) {
        if (Get(before, key) != Get(after, key)) changed[key] = Get(after, key) - Get(before, key);
      }
    }
    if (changed.empty()) return "";  // a value written again
    if (changed.size() == 1 && changed.count(gems)) {
      const int gained = changed[gems];
      if (gained == 1) return "";
      if (gained == game::PlayerDroppedMaterialCollecting().HowMuchToAddWithButton) return "";
      return "the wallet changed by " + std::to_string(gained);
    }
    const struct {
      const char* key;
      EPlayerUpgrade_Type kind;
    } upgrades[] = {
        {game::PlayerUpgradesScript::pickaxe_durability_store_key,
         EPlayerUpgrade_Type::PICKAXE_DURABILITY},
        {game::PlayerUpgradesScript::pickaxe_penetration_store_key,
         EPlayerUpgrade_Type::PICKAXE_PENETRATION},
        {game::PlayerUpgradesScript::pickaxe_speed_store_key,
         EPlayerUpgrade_Type::PICKAXE_MOVEMENT_SPEED},
        {game::PlayerUpgradesScript::player_speed_store_key,
         EPlayerUpgrade_Type::PLAYER_MOVEMENT_SPEED},
    };
    for (const auto& upgrade : upgrades) {
      if (changed.size() != 2 || !changed.count(gems) || !changed.count(upgrade.key)) continue;
      const int price = Price(upgrade.kind, Get(before, upgrade.key));
      if (changed[upgrade.key] == 1 && changed[gems] == -price) return "";
      return std::string("a purchase of ") + upgrade.key + " changed its level by " +
             std::to_string(changed[upgrade.key]) + " and the wallet by " +
             std::to_string(changed[gems]) + ", the price is " + std::to_string(price);
    }
    if (changed.size() == 1) {
      const auto& [key, delta] = *changed.begin();
      if (key == game::LevelManager::kLevelIndexKey && (delta == 1 || Get(after, key) == 0)) {
        return "";
      }
      // An artifact found: its tag's key becomes 1.
      if (Get(before, key) == 0 && Get(after, key) == 1) return "";
    }
    std::string what = "changed together:";
    for (const auto& [key, delta] : changed) what += " " + key + " by " + std::to_string(delta);
    return what;
  }

  // When a run is killed: once the child has reported `commits` commits, `after` later.
  struct KillPoint {
    size_t commits = 0;
    std::chrono::microseconds after{0};
  };

  // Plays level 1 in a child from the saved progress and kills it at `when` (none: lets it play
  // to the end); returns the states it committed, in order. The kill is placed by the child's own
  // progress, not by wall time, so a loaded machine moves it no earlier in the game.
  std::vector<State> Play(std::optional<KillPoint> when) {
    int fds[2];
    if (pipe(fds) != 0) {
      ADD_FAILURE() << "pipe failed";
      return {};
    }
    const pid_t child = fork();
    if (child < 0) {
      // Never kill(-1): that would signal every process we may.
      ADD_FAILURE() << "fork failed";
      close(fds[0]);
      close(fds[1]);
      return {};
    }
    if (child == 0) {
      close(fds[0]);
      test_support::LogLines quiet;
      auto real =
          std::make_shared<engine::SqlitePreferenceStore>(dir_, game::SavedProgressOptions());
      app::Options options;
      options.mode = app::Options::Mode::kHeadless;
      options.assetsDir = DELVE_ASSETS_DIR;
      options.inputScript = std::string(DELVE_E2E_SCRIPTS) + "/level1_loop.txt";
      options.seconds = 40;
      options.level = 0;
      app::Session session(options, std::make_shared<ReportingStore>(real, fds[1]));
      session.Start();
      session.RunHeadless();
      _exit(0);
    }
    close(fds[1]);
    std::string text;
    char buffer[4096];
    bool killed = false;
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) {
      text.append(buffer, n);
      if (when && !killed &&
          static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= when->commits) {
        std::this_thread::sleep_for(when->after);
        kill(child, SIGKILL);
        killed = true;
      }
    }
    if (when && !killed) kill(child, SIGKILL);  // it ended first: nothing left to cut short
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "child failed: " << status;
    close(fds[0]);
    std::vector<State> states;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) states.push_back(Parse(line));
    return states;
  }

  delve::test_support::TempDir temp_{"kill"};
  fs::path dir_ = temp_.path();
  engine::AssetDatabase assets_{DELVE_ASSETS_DIR};
  std::shared_ptr<const game::DataContainerAsset> tuning_;
};

TEST_F(SaveKillTest, EveryKillLeavesTheLastCommittedStateAndEveryStepIsOneAction) {
  State saved;
  int steps = 0;
  int purchases = 0;
  // Checks one run's reported history from `saved`, then what the store holds after it.
  auto check = [&](const std::vector<State>& history) {
    State before = saved;
    for (const State& state : history) {
      EXPECT_EQ(Step(before, state), "") << "step " << steps;
      for (const char* key :
           {"Pickaxe_Durability", "Pickaxe_Penetration", "Pickaxe_Speed", "Player_Speed"}) {
        purchases += Get(state, key) - Get(before, key);
      }
      before = state;
      ++steps;
    }
    test_support::LogLines log;
    engine::SqlitePreferenceStore store(dir_, game::SavedProgressOptions());
    EXPECT_FALSE(store.MovedAsidePath().has_value()) << log.str();
    const auto entries = store.List();
    const State found(entries.begin(), entries.end());
    if (found != before) {
      EXPECT_EQ(Step(before, found), "") << "the store holds a state no commit was reported for";
    }
    saved = found;
  };

  // One whole run tells how many commits the level makes; the kills then fall all over it.
  const auto whole = Play(std::nullopt);
  const size_t commits = whole.size();
  check(whole);
  constexpr int kKills = 24;
  for (int kill = 0; kill < kKills; ++kill) {
    // Spread evenly over the commits, and a varying moment after one so the kill lands before,
    // during and after the next write.
    const KillPoint when{commits * static_cast<size_t>(kill * 97 % kKills) / kKills,
                         std::chrono::microseconds(150 * (kill % 7))};
    SCOPED_TRACE("kill " + std::to_string(kill) + " after commit " + std::to_string(when.commits) +
                 " + " + std::to_string(when.after.count()) + " us");
    check(Play(when));
  }
  // The runs saved gems and bought upgrades, and the kills fell among those writes.
  EXPECT_GT(steps, 100);
  EXPECT_GT(purchases, 0);
}

}  // namespace
}  // namespace delve
