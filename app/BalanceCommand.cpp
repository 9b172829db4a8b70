/*
 * Measures level balance by having the program play itself: one child process per seed, each
 * writing a JSON report. The arguments become options, the options become a list of plays, and
 * RunPlays keeps a limited number of them running until all have ended. ReadPlay then turns each
 * report into one row per requested level, and the rows are written both raw and summarised by
 * level. Last, a Python script draws charts from the output folder, started through the same
 * RunPlays. The order matters: old reports are removed before the plays start, and the CSV files
 * are closed before the script runs.
 */
#include "app/BalanceCommand.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "app/CommandLine.h"
#include "app/Session.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace delve::app {

const std::vector<std::string> kUpgradeKeys = {"Pickaxe_Durability", "Pickaxe_Penetration",
                                               "Pickaxe_Speed", "Player_Speed"};

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The whole text must be the number: "12x" stops from_chars before `end` and is refused, as are an
// empty text, a leading "+" and a value too large for int. Both bounds are included.
int Number(const std::string& flag, const std::string& text, int min, int max) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || value < min || value > max)
    throw std::invalid_argument(flag + " expects a whole number from " + std::to_string(min) +
                                " to " + std::to_string(max) + ", got '" + text + "'");
  return value;
}

// "3", "2-5", "1,4-6": levels counted from 1.
std::vector<int> ParseLevels(const std::string& text) {
  // The set sorts the levels and drops duplicates, so "4-6,1,5" becomes 1, 4, 5, 6.
  // RunBalanceCommand relies on this order when it takes front() and back() as the lowest and
  // highest level.
  std::set<int> levels;
  std::stringstream parts(text);
  std::string part;
  while (std::getline(parts, part, ',')) {
    // Splits at the first dash only, so in "2-5-7" the second number would be "5-7", which Number
    // refuses. An empty part, as in "1,,3", is refused the same way.
    const size_t dash = part.find('-');
    const int first = Number("--levels", part.substr(0, dash), 1, 999);
    const int last =
        dash == std::string::npos ? first : Number("--levels", part.substr(dash + 1), 1, 999);
    if (last < first)
      throw std::invalid_argument("--levels: the range '" + part + "' runs backwards");
    for (int l = first; l <= last; ++l) levels.insert(l);
  }
  if (levels.empty()) throw std::invalid_argument("--levels expects levels such as 1-4,7");
  return {levels.begin(), levels.end()};
}

// The maps of the game room's level list, in playing order.
std::vector<std::string> LevelMaps(const fs::path& assets) {
  const fs::path scene = assets / "scenes" / "game.json";
  std::ifstream in(scene);
  if (!in) throw std::runtime_error("cannot read " + scene.string());
  const json doc = json::parse(in, nullptr, false);
  if (doc.is_discarded()) throw std::runtime_error(scene.string() + ": not valid JSON");
  std::vector<std::string> maps;
  // Searches depth first and stops at the first levelRefsList that has entries; the check at the
  // top makes the remaining calls return at once. An entry that is not an object, or has no
  // levelGO, still adds an empty name, because a level's number is its position in this list.
  const std::function<void(const json&)> visit = [&](const json& node) {
    if (!maps.empty()) return;
    if (node.is_object()) {
      if (node.contains("levelRefsList") && node["levelRefsList"].is_array()) {
        for (const json& ref : node["levelRefsList"])
          maps.push_back(ref.is_object() ? ref.value("levelGO", std::string()) : std::string());
        return;
      }
      for (const auto& [key, value] : node.items()) visit(value);
    } else if (node.is_array()) {
      for (const json& v : node) visit(v);
    }
  };
  visit(doc);
  if (maps.empty()) throw std::runtime_error(scene.string() + ": no level list (levelRefsList)");
  return maps;
}

// A play must not touch the player's own progress nor send analytics: it runs without a data
// folder (progress in memory, a fresh save) and without the analytics keys of the environment.
std::vector<std::string> PlayEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string entry = *e;
    // The "=" limits the first test to that one variable, while the second drops every variable
    // whose name begins with the prefix.
    if (entry.rfind("DELVE_DATA_DIR=", 0) == 0 || entry.rfind("DELVE_ANALYTICS_", 0) == 0) continue;
    env.push_back(entry);
  }
  return env;
}

pid_t Spawn(const fs::path& program, const std::vector<std::string>& args, const fs::path& log,
            const std::vector<std::string>& env) {
  // posix_spawnp takes arrays of non-const char pointers ended by a null. The pointers refer to
  // the strings in `name`, `copies` and `envCopies`, so these must stay alive and unchanged until
  // the call returns.
  std::vector<char*> argv;
  std::string name = program.string();  // a bare name is looked up on PATH
  argv.push_back(name.data());
  std::vector<std::string> copies = args;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envCopies = env;
  std::vector<char*> envp;
  for (std::string& e : envCopies) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string logPath = log.string();
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The child performs these actions in the order they were added: stdout must already be the log
  // when stderr is made a copy of it.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, name.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself rather than setting errno.
  if (rc != 0) throw std::runtime_error("cannot start " + name + ": " + std::strerror(rc));
  return pid;
}

struct Play {
  int seed = 0;
  fs::path report, log;
  int exitCode = -1;
};

// Runs the plays, `jobs` at a time; fills in each exit code.
void RunPlays(std::vector<Play>& plays, const fs::path& program,
              const std::function<std::vector<std::string>(const Play&)>& argsOf, int jobs) {
  const std::vector<std::string> env = PlayEnvironment();
  std::map<pid_t, Play*> running;
  size_t next = 0;
  // Fills the free slots, then blocks until a child ends. `jobs` must be at least 1, otherwise
  // nothing starts and waitpid fails for want of children. With 10 plays and 4 jobs, the fifth
  // starts as soon as one of the first four ends. `running` points into `plays`, so that vector
  // must not grow or move meanwhile.
  while (next < plays.size() || !running.empty()) {
    while (next < plays.size() && static_cast<int>(running.size()) < jobs) {
      Play& p = plays[next++];
      running[Spawn(program, argsOf(p), p.log, env)] = &p;
    }
    int status = 0;
    const pid_t done = ::waitpid(-1, &status, 0);
    if (done < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("waiting for a play: ") + std::strerror(errno));
    }
    const auto it = running.find(done);
    // waitpid(-1) collects any child of this process, so one that was not started here is passed
    // over.
    if (it == running.end()) continue;
    // A play killed by a signal gets 128 plus the signal number, as in a shell: SIGKILL (9) gives
    // 137.
    it->second->exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    running.erase(it);
  }
}

// An empty result means there was no usable report: the file is missing, is not JSON or has no
// "autopilot" entry. Otherwise there is one row for each requested level, in the same order. A
// level the play never reached keeps the defaults, so it counts as not won, with -1 for its time
// and prices.
std::vector<LevelPlay> ReadPlay(const Play& play, const std::vector<int>& levels) {
  std::ifstream in(play.report);
  if (!in) return {};
  const json doc = json::parse(in, nullptr, false);
  if (doc.is_discarded() || !doc.contains("autopilot")) return {};
  const json& records = doc["autopilot"]["levels"];
  std::vector<LevelPlay> rows;
  for (int level : levels) {
    LevelPlay row;
    row.seed = play.seed;
    row.level = level;
    row.nextPrices.assign(kUpgradeKeys.size(), -1);
    // A run through the list ends by starting the level after the last: the first record of a
    // level is the one played.
    for (const json& r : records) {
      if (r.value("level", 0) != level) continue;
      row.won = r.value("won", false);
      row.secondsToWin = r.value("secondsToWin", -1.0);
      row.throws = r.value("throws", 0);
      row.blocksBroken = r.value("blocksBroken", 0);
      row.monstersMet = r.value("monstersMet", 0);
      row.heartsLost = r.value("heartsLost", 0);
      row.retries = r.value("retries", 0);
      row.gemsAtStart = r.value("gemsAtStart", 0);
      row.gemsCollected = r.value("gemsCollected", 0);
      row.gemsSpent = r.value("gemsSpent", 0);
      row.upgradesBought = r.value("upgradesBought", 0);
      const json prices = r.value("nextPricesAtStart", json::object());
      for (size_t k = 0; k < kUpgradeKeys.size(); ++k)
        row.nextPrices[k] = prices.value(kUpgradeKeys[k], -1);
      break;
    }
    rows.push_back(row);
  }
  return rows;
}

std::string Fixed(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", v);
  return text;
}

// Negative prices mean "not sold" and are skipped: {-1, 40, 25, -1} gives 25. The result is -1
// when nothing is sold.
int CheapestPrice(const LevelPlay& p) {
  int cheapest = -1;
  for (int price : p.nextPrices)
    if (price >= 0 && (cheapest < 0 || price < cheapest)) cheapest = price;
  return cheapest;
}

void WritePlaysCsv(std::ostream& out, const std::vector<std::string>& maps,
                   const std::vector<LevelPlay>& plays) {
  out << "seed,level,map,won,seconds_to_win,throws,blocks_broken,monsters_met,hearts_lost,retries,"
         "gems_at_start,gems_collected,gems_spent,upgrades_bought";
  for (const std::string& k : kUpgradeKeys) out << ",next_price_" << k;
  out << "\n";
  for (const LevelPlay& p : plays) {
    // Levels count from 1 and the list from 0; a level past the end of the list gets an empty map
    // name.
    const std::string map = p.level <= static_cast<int>(maps.size()) ? maps[p.level - 1] : "";
    // The time is written even for a lost level, where the default shows as -1.000; only the
    // summary leaves such rows out.
    out << p.seed << ',' << p.level << ',' << map << ',' << (p.won ? 1 : 0) << ','
        << Fixed(p.secondsToWin) << ',' << p.throws << ',' << p.blocksBroken << ',' << p.monstersMet
        << ',' << p.heartsLost << ',' << p.retries << ',' << p.gemsAtStart << ',' << p.gemsCollected
        << ',' << p.gemsSpent << ',' << p.upgradesBought;
    for (int price : p.nextPrices) out << ',' << price;
    out << "\n";
  }
}

fs::path ChartScript(const fs::path& assets) {
  // A tools folder next to the assets folder wins; otherwise the path fixed at build time is used,
  // without checking that the script is there.
  const fs::path besideAssets = assets.parent_path() / "tools" / "balance_charts.py";
  std::error_code ec;
  if (fs::exists(besideAssets, ec)) return besideAssets;
  return fs::path(DELVE_SOURCE_TOOLS) / "balance_charts.py";
}

// Debian's own interpreter carries the plotting library; a python3 earlier on PATH may not.
std::string Python() {
  std::error_code ec;
  return fs::exists("/usr/bin/python3", ec) ? "/usr/bin/python3" : "python3";
}

}  // namespace

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  // Sorted values 1, 3, 4, 10 give (3 + 4) / 2 = 3.5; with three values the one at index 1 is
  // taken.
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void WriteBalanceCsv(std::ostream& out, const std::vector<int>& levels,
                     const std::vector<std::string>& maps, const std::vector<LevelPlay>& plays) {
  using Getter = std::function<double(const LevelPlay&)>;
  // Time to win counts the plays that won; the rest count every play.
  const std::vector<std::pair<std::string, Getter>> columns = {
      {"seconds_to_win", [](const LevelPlay& p) { return p.secondsToWin; }},
      {"throws", [](const LevelPlay& p) { return p.throws; }},
      {"blocks_broken", [](const LevelPlay& p) { return p.blocksBroken; }},
      {"monsters_met", [](const LevelPlay& p) { return p.monstersMet; }},
      {"hearts_lost", [](const LevelPlay& p) { return p.heartsLost; }},
      {"retries", [](const LevelPlay& p) { return p.retries; }},
      {"gems_at_start", [](const LevelPlay& p) { return p.gemsAtStart; }},
      {"gems_collected", [](const LevelPlay& p) { return p.gemsCollected; }},
      {"gems_spent", [](const LevelPlay& p) { return p.gemsSpent; }},
      {"gems_available", [](const LevelPlay& p) { return p.gemsAtStart + p.gemsCollected; }},
      {"upgrades_bought", [](const LevelPlay& p) { return p.upgradesBought; }},
      {"cheapest_next_price", [](const LevelPlay& p) { return CheapestPrice(p); }},
  };
  std::vector<std::pair<std::string, Getter>> all = columns;
  // One more column per upgrade, in the order of kUpgradeKeys. `k` is captured by value because
  // the getters run after this loop has ended. at(k) throws if a play carries fewer prices than
  // there are keys.
  for (size_t k = 0; k < kUpgradeKeys.size(); ++k)
    all.push_back(
        {"next_price_" + kUpgradeKeys[k], [k](const LevelPlay& p) { return p.nextPrices.at(k); }});

  out << "level,map,plays,wins";
  for (const auto& [name, get] : all)
    out << ',' << name << "_median," << name << "_min," << name << "_max";
  out << "\n";
  for (int level : levels) {
    // The plays of this level from all seeds. A seed without a report has no rows, so `plays` in
    // the output can be lower than the number of seeds.
    std::vector<const LevelPlay*> of;
    for (const LevelPlay& p : plays)
      if (p.level == level) of.push_back(&p);
    const int wins =
        static_cast<int>(std::count_if(of.begin(), of.end(), [](auto* p) { return p->won; }));
    out << level << ',' << (level <= static_cast<int>(maps.size()) ? maps[level - 1] : "") << ','
        << of.size() << ',' << wins;
    for (const auto& [name, get] : all) {
      std::vector<double> values;
      for (const LevelPlay* p : of) {
        // These exclusions go by column name, so renaming a column above means changing the tests
        // here too. Without them the -1 placeholders would pull down the medians and minima.
        if (name == "seconds_to_win" && !p->won) continue;
        const double v = get(*p);
        if (name.rfind("next_price_", 0) == 0 || name == "cheapest_next_price")
          if (v < 0) continue;  // not sold on this level
        values.push_back(v);
      }
      if (values.empty()) {
        // Three empty fields, for median, min and max, keep the later columns in line with the
        // header.
        out << ",,,";
        continue;
      }
      const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
      out << ',' << Fixed(Median(values)) << ',' << Fixed(*lo) << ',' << Fixed(*hi);
    }
    out << "\n";
  }
}

BalanceOptions ParseBalanceArgs(const std::vector<std::string>& args) {
  BalanceOptions options;
  std::optional<std::string> out;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the argument after the flag and moves `i` past it, so the loop does not read the value
    // again as an option. `a` still refers to the flag, which is why the error can name it. When
    // an option is repeated, the last value wins.
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
      return args[++i];
    };
    if (a == "--levels") {
      options.levels = ParseLevels(value());
    } else if (a == "--seeds") {
      options.seeds = Number(a, value(), 1, 1000);
    } else if (a == "--profile") {
      options.profile = value();
      if (options.profile != "expert" && options.profile != "human")
        throw std::invalid_argument("--profile expects expert or human, got '" + options.profile +
                                    "'");
    } else if (a == "--jobs") {
      options.jobs = Number(a, value(), 1, 256);
    } else if (a == "--assets") {
      options.assetsDir = value();
    } else if (a.rfind("--", 0) == 0) {
      // Must come after the known flags and before the output folder, or a mistyped option would
      // be taken for a folder name.
      throw std::invalid_argument("balance: unknown option '" + a + "' (see delve --help)");
    } else if (out) {
      throw std::invalid_argument("balance expects one output folder, got '" + *out + "' and '" +
                                  a + "'");
    } else {
      out = a;
    }
  }
  if (!out) throw std::invalid_argument("balance expects an output folder (delve balance OUT)");
  options.out = *out;
  return options;
}

int RunBalanceCommand(const std::vector<std::string>& args, const fs::path& program,
                      std::ostream& out, std::ostream& err) {
  BalanceOptions options;
  try {
    options = ParseBalanceArgs(args);
  } catch (const std::invalid_argument& e) {
    err << "delve: " << e.what() << "\n";
    return 2;
  }
  Options paths;
  paths.assetsDir = options.assetsDir;
  const fs::path assets = fs::absolute(Session::FindAssets(paths));
  const std::vector<std::string> maps = LevelMaps(assets);
  if (options.levels.empty())
    for (int l = 1; l <= static_cast<int>(maps.size()); ++l) options.levels.push_back(l);
  // back() is safe to read: LevelMaps throws rather than return an empty list, so `levels` has at
  // least one entry by now. It is also the highest, as the levels ascend.
  if (options.levels.back() > static_cast<int>(maps.size())) {
    err << "delve: --levels: the game room lists " << maps.size() << " levels, asked for level "
        << options.levels.back() << "\n";
    return 2;
  }
  // hardware_concurrency may return 0 when the count is unknown; max keeps at least one play
  // running.
  const int jobs = options.jobs > 0
                       ? options.jobs
                       : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));

  const fs::path playsDir = options.out / "plays";
  std::error_code ec;
  fs::create_directories(playsDir, ec);
  if (ec) {
    err << "delve: cannot create " << playsDir.string() << ": " << ec.message() << "\n";
    return 1;
  }
  // Each play goes from a fresh save through the levels from the first asked to the last, so
  // the gems and upgrades carry from one level to the next as they do for a player.
  const int first = options.levels.front(), last = options.levels.back();
  std::vector<Play> plays;
  for (int seed = 1; seed <= options.seeds; ++seed) {
    const std::string name = "seed-" + std::to_string(seed);
    plays.push_back({seed, playsDir / (name + ".json"), playsDir / (name + ".log")});
    // A report left by an earlier run would otherwise be read as this play's result if the play
    // died before writing its own.
    fs::remove(plays.back().report, ec);
  }
  // "--levels" passes a count and "--level" a start counted from 0, left out when starting at the
  // first level. For levels 3 to 5 that is "--levels 3 --level 2". With gaps, such as 1,4, the
  // play still goes through 1 to 4, and ReadPlay picks out the levels asked for.
  const auto argsOf = [&](const Play& p) {
    std::vector<std::string> a = {
        "--headless", options.profile == "human" ? "--autoplay=human" : "--autoplay",
        "--seed",     std::to_string(p.seed),
        "--assets",   assets.string(),
        "--report",   p.report.string(),
        "--levels",   std::to_string(last - first + 1)};
    if (first > 1) {
      a.push_back("--level");
      a.push_back(std::to_string(first - 1));
    }
    return a;
  };
  out << "balance: " << plays.size() << " plays of levels " << first << "-" << last << " ("
      << options.profile << "), " << jobs << " at a time\n";
  RunPlays(plays, program, argsOf, jobs);

  // Success is judged by the reports, not by exit codes, which only appear in the message about a
  // missing report. A failed play does not stop the others from being written out.
  bool allWon = true;
  std::vector<LevelPlay> rows;
  for (const Play& p : plays) {
    std::vector<LevelPlay> got = ReadPlay(p, options.levels);
    if (got.empty()) {
      err << "delve: balance: seed " << p.seed << " wrote no report (exit " << p.exitCode
          << "), see " << p.log.string() << "\n";
      allWon = false;
      continue;
    }
    for (const LevelPlay& r : got) {
      if (!r.won) {
        err << "delve: balance: level " << r.level << " not won with seed " << r.seed << ", see "
            << p.log.string() << "\n";
        allWon = false;
      }
      rows.push_back(r);
    }
  }
  {
    // The enclosing block closes both files, and so flushes them, before the chart script starts.
    std::ofstream csv(options.out / "plays.csv");
    WritePlaysCsv(csv, maps, rows);
    std::ofstream summary(options.out / "balance.csv");
    WriteBalanceCsv(summary, options.levels, maps, rows);
    if (!csv || !summary) {
      err << "delve: cannot write the CSV files in " << options.out.string() << "\n";
      return 1;
    }
  }
  out << "wrote " << (options.out / "balance.csv").string() << " and "
      << (options.out / "plays.csv").string() << "\n";

  const fs::path script = ChartScript(assets);
  std::vector<std::string> chartArgs = {script.string(), options.out.string(), "--profile",
                                        options.profile};
  const fs::path curve = assets / "levels" / "curve.csv";
  // The intended curve is optional: without the file, the script is simply run without that
  // argument.
  if (fs::exists(curve, ec)) {
    chartArgs.push_back("--intended");
    chartArgs.push_back(curve.string());
  }
  const fs::path chartLog = options.out / "charts.log";
  // The script runs as a single "play" with no seed or report, which reuses the log redirection
  // and exit code handling. It also gets the filtered environment.
  std::vector<Play> chartRun = {{0, {}, chartLog}};
  RunPlays(
      chartRun, Python(), [&](const Play&) { return chartArgs; }, 1);
  if (chartRun[0].exitCode != 0) {
    err << "delve: balance: the charts were not drawn (" << Python() << " " << script.string()
        << " failed, see " << chartLog.string() << "; it needs python3-matplotlib: make deps)\n";
    return 1;
  }
  out << "charts in " << options.out.string() << "\n";
  // Lost levels and missing reports show in the exit code only here, after the CSV files and
  // charts are done.
  return allWon ? 0 : 1;
}

}  // namespace delve::app
