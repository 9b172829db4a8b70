// A small balance report agrees with the autopilot's per-level reports of the same plays, draws
// its charts, and refuses bad arguments by name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/support/RunDelve.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using delve::testing_support::Result;
using delve::testing_support::RunDelve;
using nlohmann::json;

using CsvRow = std::map<std::string, std::string>;

// Reads a plain CSV into one map per line, keyed by the names in the first line. Quotes are not
// interpreted, so a cell must not contain a comma. A row shorter than the header lacks its last
// columns, and the tests' at() calls then throw instead of comparing blanks.
std::vector<CsvRow> ReadCsv(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::vector<std::string> header;
  std::vector<CsvRow> rows;
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::stringstream split(line);
    std::string cell;
    while (std::getline(split, cell, ',')) cells.push_back(cell);
    // getline yields no cell after a final comma: "a,b," would give two cells, so the empty third
    // one is added here.
    if (!line.empty() && line.back() == ',') cells.push_back("");
    if (header.empty()) {
      header = cells;
      continue;
    }
    CsvRow row;
    for (size_t i = 0; i < header.size() && i < cells.size(); ++i) row[header[i]] = cells[i];
    rows.push_back(row);
  }
  return rows;
}

// Takes a copy, since it sorts. An odd count gives the middle value, 3 for {5, 1, 3}; an even one
// the mean of the middle two, 3 for {1, 2, 4, 8}. The list must not be empty, or the index would
// wrap.
double MedianOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

bool IsPng(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  char magic[8] = {};
  in.read(magic, 8);
  // The letters PNG stand at bytes 1 to 3 of the signature. A missing or too short file fails the
  // stream test first, so file_size is not asked about a file that is not there. The size limit
  // turns away a file that is little more than a header.
  return in && std::string(magic + 1, 3) == "PNG" && fs::file_size(path) > 10000;
}

class Balance : public testing::Test {
 protected:
  delve::test_support::TempDir temp_{"balance"};
  std::filesystem::path dir_ = temp_.path();
};

// Three seeds (an odd count: the median is one play's own figure) over levels 2-3, which start
// from a fresh save at level 2: the report's rows are the autopilot's own figures.
TEST_F(Balance, AgreesWithTheAutopilotReports) {
  const fs::path out = dir_ / "report";
  const std::string assets = " --assets " + std::string(DELVE_ASSETS_DIR);
  // The report takes level numbers as the player sees them and runs its plays in three jobs; the
  // figures must still equal those of the single runs below.
  const Result r =
      RunDelve("balance --levels 2-3 --seeds 3 --jobs 3" + assets + " " + out.string());
  ASSERT_EQ(r.exitCode, 0) << r.output;

  const std::vector<CsvRow> summary = ReadCsv(out / "balance.csv");
  const std::vector<CsvRow> plays = ReadCsv(out / "plays.csv");
  ASSERT_EQ(summary.size(), 2u);
  // Two levels times three seeds.
  ASSERT_EQ(plays.size(), 6u);

  // The same plays run by hand, one report each.
  std::map<int, std::vector<json>> byLevel;            // level -> its record in seed order
  std::map<std::pair<int, int>, json> bySeedAndLevel;  // (seed, level) -> its record
  // Seeds 1 to 3 are the ones that --seeds 3 stands for; the key lookup further down fails if the
  // report used others.
  for (int seed = 1; seed <= 3; ++seed) {
    const fs::path report = dir_ / ("seed" + std::to_string(seed) + ".json");
    // Here --level is an index from 0, so 1 is level 2, and --levels 2 goes on to level 3 in the
    // same run. Level 3 thus starts with what level 2 left in the wallet, as it must in the
    // report.
    const Result own = RunDelve("--headless --autoplay --level 1 --levels 2 --seed " +
                                std::to_string(seed) + assets + " --report " + report.string());
    ASSERT_EQ(own.exitCode, 0) << own.output;
    std::ifstream in(report);
    const json doc = json::parse(in);
    for (const json& level : doc["autopilot"]["levels"]) {
      const int number = level["level"].get<int>();
      if (number != 2 && number != 3) continue;
      byLevel[number].push_back(level);
      bySeedAndLevel[{seed, number}] = level;
    }
  }

  // CSV column to the matching key in the autopilot's JSON record; the summary uses the same
  // column names with _median, _min and _max added.
  const std::map<std::string, std::string> fields = {
      {"seconds_to_win", "secondsToWin"},    {"throws", "throws"},
      {"blocks_broken", "blocksBroken"},     {"monsters_met", "monstersMet"},
      {"hearts_lost", "heartsLost"},         {"retries", "retries"},
      {"gems_collected", "gemsCollected"},   {"gems_spent", "gemsSpent"},
      {"upgrades_bought", "upgradesBought"}, {"gems_at_start", "gemsAtStart"}};
  // Each play's row is that play's own record.
  for (const CsvRow& play : plays) {
    const std::pair<int, int> key = {std::stoi(play.at("seed")), std::stoi(play.at("level"))};
    // Checked before the lookup, because operator[] would quietly insert a null record for an
    // unknown play.
    ASSERT_TRUE(bySeedAndLevel.count(key)) << "seed " << key.first << " level " << key.second;
    const json& own = bySeedAndLevel[key];
    for (const auto& [column, field] : fields)
      EXPECT_NEAR(std::stod(play.at(column)), own[field].get<double>(), 1e-3)
          << column << " of seed " << key.first << " level " << key.second;
    // Prices lie in a nested object, one per upgrade, so they do not fit the table of plain
    // fields.
    EXPECT_EQ(std::stoi(play.at("next_price_Pickaxe_Penetration")),
              own["nextPricesAtStart"]["Pickaxe_Penetration"].get<int>());
    // A fresh save: level 2 starts with an empty wallet and nothing bought.
    if (key.second == 2) {
      // Compared as text, so the cell has to read exactly "0". Level 3 is left out because gems
      // may carry over from level 2.
      EXPECT_EQ(play.at("gems_at_start"), "0");
      EXPECT_EQ(own["upgradesAtStart"]["Pickaxe_Penetration"], 0);
    }
  }
  // Each level's row: median, least and greatest over the seeds.
  for (const CsvRow& row : summary) {
    const int level = std::stoi(row.at("level"));
    const std::vector<json>& own = byLevel[level];
    // One record per seed; this also keeps an empty list away from MedianOf and minmax_element.
    ASSERT_EQ(own.size(), 3u) << "level " << level;
    EXPECT_EQ(row.at("wins"), "3");
    EXPECT_EQ(row.at("map"), "levels/level" + std::to_string(level) + ".tmj");
    for (const auto& [column, key] : fields) {
      std::vector<double> values;
      for (const json& l : own) values.push_back(l[key].get<double>());
      // lo and hi point into `values`; MedianOf sorts its own copy, so they stay on the least and
      // greatest entries.
      const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
      EXPECT_NEAR(std::stod(row.at(column + "_median")), MedianOf(values), 1e-3)
          << column << " of level " << level;
      EXPECT_NEAR(std::stod(row.at(column + "_min")), *lo, 1e-3) << column;
      EXPECT_NEAR(std::stod(row.at(column + "_max")), *hi, 1e-3) << column;
    }
    // The least price is taken within each seed first, then the median over the seeds: lowest
    // prices of 10, 30 and 20 give 20. Another order of steps could give another figure.
    std::vector<double> cheapest;
    for (const json& l : own) {
      // A start value above any expected price; it would remain only if a record listed no prices.
      int least = 1 << 30;
      for (const auto& [kind, price] : l["nextPricesAtStart"].items())
        least = std::min(least, price.get<int>());
      cheapest.push_back(least);
    }
    EXPECT_NEAR(std::stod(row.at("cheapest_next_price_median")), MedianOf(cheapest), 1e-3);
  }
  for (const char* chart :
       {"balance_time.png", "balance_effort.png", "balance_economy.png", "balance_prices.png"})
    EXPECT_TRUE(IsPng(out / chart)) << chart;
}

// Each case must end with exit code 2 and a message containing the given words, so the user learns
// which argument was wrong.
TEST_F(Balance, RefusesBadArguments) {
  const struct {
    std::string args, says;
  } cases[] = {
      {"balance", "output folder"},
      {"balance --profile lucky OUT", "expert or human"},
      {"balance --levels 5-3 OUT", "runs backwards"},
      {"balance --levels 99 OUT", "asked for level 99"},
      {"balance --seeds 0 OUT", "--seeds"},
      {"balance --bogus OUT", "unknown option '--bogus'"},
      {"balance A B", "one output folder"},
  };
  for (const auto& c : cases) {
    // The path added here belongs to --assets and does not count as an output folder, so the first
    // case still has none.
    const Result r = RunDelve(c.args + " --assets " + std::string(DELVE_ASSETS_DIR));
    EXPECT_EQ(r.exitCode, 2) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
  }
}

}  // namespace
