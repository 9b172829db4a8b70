#pragma once
#include <optional>
#include <string>
#include <vector>

namespace delve::app {

// What the `delve` program was asked to do.
struct Options {
  enum class Mode {
    kPlay,
    kHeadless,
    kPrefs,
    kCheckLevel,
    kSounds,
    kSettings,
    kAnalytics,
    kBalance,
    kHelp
  };
  Mode mode = Mode::kPlay;
  std::optional<int> frames;
  std::optional<double> seconds;
  uint64_t seed = 1;
  std::optional<std::string> dataDir;
  std::optional<std::string> assetsDir;
  std::optional<std::string> scene;
  std::optional<int> level;
  std::optional<std::string> inputScript;
  std::optional<std::string> recordFile;
  std::optional<std::string> screenshot;
  std::optional<std::string> report;
  // --report-on EVENT[+S]: the run ends and reports S seconds after the hub event's first raise.
  std::optional<std::string> reportOn;
  double reportOnDelay = 0.0;
  bool developer = false;
  int width = 540, height = 960;  // of the window (or the offscreen screenshot)
  bool autoplay = false;
  bool autoplayHuman = false;            // --autoplay=human; plain --autoplay is the expert
  std::optional<int> levelsToWin;        // with --autoplay
  std::vector<std::string> commandArgs;  // after "prefs", "check-level", "sounds", "settings",
                                         // "analytics"; all of them after "balance"
};

// Throws std::invalid_argument with a message naming the bad flag or value.
Options ParseCommandLine(const std::vector<std::string>& args);
std::string UsageText();

}  // namespace delve::app
