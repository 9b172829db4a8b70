#pragma once
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace delve::app {

// `delve balance [--levels LIST] [--seeds N] [--profile expert|human] [--jobs N] [--assets DIR]
// OUT`: the autopilot plays the levels once per seed, each play a headless run of this program
// from a fresh save (several at once), and the results go to OUT/plays.csv (one row a level and
// seed), OUT/balance.csv (one row a level: median, least and greatest over the seeds) and charts
// drawn from them by tools/balance_charts.py.
struct BalanceOptions {
  std::vector<int> levels;  // from 1, ascending; empty: every level of the game room's list
  int seeds = 10;
  std::string profile = "expert";
  int jobs = 0;  // plays at once; 0: one a core
  std::optional<std::string> assetsDir;
  std::filesystem::path out;
};

// Throws std::invalid_argument naming the bad flag or value.
BalanceOptions ParseBalanceArgs(const std::vector<std::string>& args);

// One level's figures from one play, as the autopilot's report gives them.
struct LevelPlay {
  int seed = 0;
  int level = 0;
  bool won = false;
  double secondsToWin = -1;
  int throws = 0, blocksBroken = 0, monstersMet = 0, heartsLost = 0, retries = 0;
  int gemsAtStart = 0, gemsCollected = 0, gemsSpent = 0, upgradesBought = 0;
  // Price of the next level of each upgrade when the level began, in the order of kUpgradeKeys;
  // -1 where the level sells no such upgrade.
  std::vector<int> nextPrices;
};

// The four upgrades' store keys, in the column order of the CSV files.
extern const std::vector<std::string> kUpgradeKeys;

// The median of the values (the mean of the middle two for an even count); 0 for none.
double Median(std::vector<double> values);

// Writes balance.csv from the plays: one row per level asked for, in order.
void WriteBalanceCsv(std::ostream& out, const std::vector<int>& levels,
                     const std::vector<std::string>& maps, const std::vector<LevelPlay>& plays);

// Runs the command; `program` is this program (the plays run it headless). Returns 0 when every
// play won every level asked for and the charts were drawn, 1 otherwise (the CSV files are written
// whatever the plays did), 2 for bad arguments.
int RunBalanceCommand(const std::vector<std::string>& args, const std::filesystem::path& program,
                      std::ostream& out, std::ostream& err);

}  // namespace delve::app
