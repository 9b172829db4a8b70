/*
 * Turns the argument list into one Options value in a single left-to-right scan, and holds the
 * help text. A first word that names a command sets the mode and moves the scan past it. The loop
 * then matches flags, takes a flag's value from the following argument and sends numbers through
 * one strict parser. Rules about combinations of flags wait until the scan is over, so the order
 * of the flags does not matter to them. Limits that depend on the assets or the game's events are
 * left to Session.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <stdexcept>

namespace delve::app {
namespace {

// The whole text must be one number of type T and not below min, which is itself allowed.
// std::from_chars skips no spaces, takes no leading plus sign and ignores the locale, so "1.5"
// reads the same everywhere.
template <class T>
T ParseNumber(const std::string& flag, const std::string& text, T min) {
  T value{};
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // "12x" parses as 12 but leaves ptr at the x, and an empty text or a value too big for T sets
  // ec. The wording depends on min: a minimum of 1 gives "a number above 0", a minimum of 0 just
  // "a number".
  if (ec != std::errc() || ptr != end || value < min)
    throw std::invalid_argument(flag + " expects a number" + (min > 0 ? " above 0" : "") +
                                ", got '" + text + "'");
  return value;
}

}  // namespace

// A raw string literal, so line breaks and quotes print exactly as typed here. Defaults such as
// seed 1 and 540x960 are repeated by hand from Options and have to be changed in both places.
std::string UsageText() {
  return R"(Delve: throw a pickaxe, break the blocks, collect the gems.

usage:
  delve [options]                         play in a window from the saved progress
  delve --headless [options]              run without a window at a fixed 1/60 s frame time
  delve prefs list|get KEY|set KEY VALUE|reset [--data-dir DIR]
                                          read and change the saved progress
  delve check-level FILE...               validate level maps made in the Tiled editor and
                                          prove them winnable (each map must lie inside an
                                          assets folder, one holding project.json)
  delve sounds DIR                        write the game's synthesised sounds as WAV files
  delve settings analytics on|off [--data-dir DIR]
                                          switch analytics on or off (off also deletes
                                          the events waiting to be sent)
  delve analytics status [--data-dir DIR] what waits to be sent and when delivery last worked
  delve balance [--levels LIST] [--seeds N] [--profile expert|human] [--jobs N] OUT
                                          the autopilot plays the levels (LIST such as 1-4,7;
                                          default all) for seeds 1..N (default 10), each play
                                          from a fresh save, several at once (--jobs, default
                                          one a core), and writes OUT/balance.csv (median,
                                          least and greatest per level), OUT/plays.csv and
                                          charts as PNG
  delve --help                            this text

options:
  --frames N         stop after N frames (headless default: 60)
  --seconds S        stop after S seconds of game time
  --seed N           seed of the random generator (default 1)
  --data-dir DIR     folder of the saved progress (default: $DELVE_DATA_DIR, else
                     $XDG_DATA_HOME/delve, else ~/.local/share/delve; headless runs keep
                     progress in memory unless a folder is given)
  --assets DIR       the assets folder (default: $DELVE_ASSETS, else next to the program)
  --scene PATH       start in this scene instead of the first of the build list
  --level N          start at level N (0-based) instead of the saved one
  --input FILE       play a script of timed touches
  --record FILE      write the touches of this session as a script (window only)
  --screenshot PNG   write the last frame as a PNG (works headless too)
  --report FILE      write a JSON summary of the end state (frames, objects by tag and
                     component type, the player's position, the saved progress)
  --report-on EVENT[+S]
                     end the run S seconds (default 0) after the game event EVENT (LevelWon,
                     UpgradeBought, ...) first happens and write the report then; --frames or
                     --seconds is the time allowed, and a run that ends before the event fails
  --size WxH         window size in pixels (default 540x960)
  --autoplay         a bot plays through the player's own touches: walks, throws, collects,
                     buys, fights, takes the artifact and the door, presses the buttons.
                     Headless, the run ends once it has won the levels (or at --frames /
                     --seconds); the exit code is 1 if it did not win them all
  --autoplay=human   the same bot playing as a person: it reacts 0.3 s late, aims a few
                     degrees off, touches no faster than a finger and sees only the screen
                     (--autoplay=expert is plain --autoplay)
  --levels N         with --autoplay: how many levels to win (default: each level once)
  --dev              developer shortcuts in the top bar (its far left adds 500 gems, its far
                     right fails the level)
)";
}

Options ParseCommandLine(const std::vector<std::string>& args) {
  Options options;
  size_t i = 0;
  if (!args.empty()) {
    if (args[0] == "prefs") options.mode = Options::Mode::kPrefs;
    if (args[0] == "check-level") options.mode = Options::Mode::kCheckLevel;
    if (args[0] == "sounds") options.mode = Options::Mode::kSounds;
    if (args[0] == "settings") options.mode = Options::Mode::kSettings;
    if (args[0] == "analytics") options.mode = Options::Mode::kAnalytics;
    if (args[0] == "balance") {
      // Its flags are its own (--levels there picks levels to measure): it reads them itself.
      options.mode = Options::Mode::kBalance;
      // The words after "balance" are copied unread, and the early return also skips the checks at
      // the end, so --levels needs no --autoplay here.
      options.commandArgs.assign(args.begin() + 1, args.end());
      // The main scan never sees these words, so a request for help has to be found here.
      for (const std::string& a : options.commandArgs)
        if (a == "--help" || a == "-h") options.mode = Options::Mode::kHelp;
      return options;
    }
    // A mode still at kPlay means the first word was no command. The scan then starts on that
    // word, and "delve foo" ends as an unknown option.
    if (options.mode != Options::Mode::kPlay) i = 1;
  }
  // Fixed before the scan because --headless changes the mode later. Testing the mode in the loop
  // instead would let "--headless foo" collect foo as a command's argument.
  const bool command = options.mode != Options::Mode::kPlay;
  // Moves i onto the value, so the loop's own ++i goes on to the next flag. The next argument is
  // taken whatever it looks like, which lets "-3" reach the number parser and be refused there
  // with a fitting message.
  auto value = [&](const std::string& flag) -> std::string {
    if (i + 1 >= args.size()) throw std::invalid_argument(flag + " needs a value");
    return args[++i];
  };
  for (; i < args.size(); ++i) {
    // Bound to the element, not to the index, so it still names the flag in messages after value()
    // has moved i.
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      options.mode = Options::Mode::kHelp;
    } else if (a == "--headless") {
      // A command or an earlier --help keeps its mode, while a later --help replaces kHeadless.
      // Help therefore wins in either order.
      if (options.mode == Options::Mode::kPlay) options.mode = Options::Mode::kHeadless;
    } else if (a == "--frames") {
      options.frames = ParseNumber<int>(a, value(a), 1);
    } else if (a == "--seconds") {
      options.seconds = ParseNumber<double>(a, value(a), 0.0);
      // The parser's minimum is inclusive, so 0 passes it and has to be refused here.
      if (*options.seconds <= 0) throw std::invalid_argument("--seconds expects a number above 0");
    } else if (a == "--seed") {
      // For an unsigned type std::from_chars accepts no minus sign, so "-1" is an error and does
      // not wrap to a huge seed.
      options.seed = ParseNumber<uint64_t>(a, value(a), 0);
    } else if (a == "--data-dir") {
      options.dataDir = value(a);
    } else if (a == "--assets") {
      options.assetsDir = value(a);
    } else if (a == "--scene") {
      options.scene = value(a);
    } else if (a == "--level") {
      // Just the lower bound is known here. Session::ApplyLevelOverride compares the index with
      // the level list once that is loaded.
      options.level = ParseNumber<int>(a, value(a), 0);
    } else if (a == "--input") {
      options.inputScript = value(a);
    } else if (a == "--record") {
      options.recordFile = value(a);
    } else if (a == "--screenshot") {
      options.screenshot = value(a);
    } else if (a == "--report") {
      options.report = value(a);
    } else if (a == "--report-on") {
      const std::string v = value(a);
      const size_t plus = v.find('+');
      // "LevelWon+2.5" has its plus at 8, giving the name "LevelWon" and a delay of 2.5. Without a
      // plus, npos makes substr take the whole text and the delay stays 0.
      options.reportOn = v.substr(0, plus);
      // Catches "+3" and an empty value. Whether the event exists is checked later, when Session
      // subscribes to it by name.
      if (options.reportOn->empty())
        throw std::invalid_argument("--report-on expects EVENT or EVENT+SECONDS, got '" + v + "'");
      if (plus != std::string::npos) {
        // A plus with nothing after it passes an empty text, which the parser refuses.
        options.reportOnDelay = ParseNumber<double>(a, v.substr(plus + 1), 0.0);
        if (options.reportOnDelay > 3600.0)
          throw std::invalid_argument("--report-on: at most 3600 seconds after the event, got '" +
                                      v + "'");
      }
    } else if (a == "--size") {
      const std::string v = value(a);
      // "540x960" splits at 3 into "540" and "960". A second x, as in "1x2x3", stays in the height
      // text and fails as a number.
      const size_t x = v.find('x');
      if (x == std::string::npos)
        throw std::invalid_argument("--size expects WIDTHxHEIGHT, got '" + v + "'");
      options.width = ParseNumber<int>(a, v.substr(0, x), 1);
      options.height = ParseNumber<int>(a, v.substr(x + 1), 1);
      // Both limits are allowed themselves: 64x8192 passes, 63x960 does not.
      if (options.width < 64 || options.height < 64 || options.width > 8192 ||
          options.height > 8192)
        throw std::invalid_argument("--size expects 64..8192 pixels a side, got '" + v + "'");
    } else if (a == "--dev") {
      options.developer = true;
    } else if (a == "--autoplay" || a.rfind("--autoplay=", 0) == 0) {
      options.autoplay = true;
      // The prefix "--autoplay=" is 11 characters long, so substr(11) is the profile. With nothing
      // after the equals sign the profile is empty and is refused below.
      const std::string profile = a == "--autoplay" ? "expert" : a.substr(11);
      if (profile != "expert" && profile != "human")
        throw std::invalid_argument("--autoplay= expects expert or human, got '" + profile + "'");
      options.autoplayHuman = profile == "human";
    } else if (a == "--levels") {
      options.levelsToWin = ParseNumber<int>(a, value(a), 1);
    } else if (command && options.mode != Options::Mode::kHelp && a.rfind("--", 0) != 0) {
      // Values such as "-3" are positional too.
      options.commandArgs.push_back(a);
    } else {
      throw std::invalid_argument("unknown option '" + a + "' (see delve --help)");
    }
  }
  // Tests the final mode, so "sounds --help" has become kHelp and needs no folder. The operands of
  // prefs are counted by RunPrefsCommand instead.
  if (options.mode == Options::Mode::kSounds && options.commandArgs.size() != 1)
    throw std::invalid_argument("sounds expects one folder to write the WAV files to");
  if (options.levelsToWin && !options.autoplay)
    throw std::invalid_argument("--levels goes with --autoplay");
  if (options.autoplay && options.inputScript)
    throw std::invalid_argument("give --autoplay or --input, not both");
  // These are optionals, so the test is whether each flag was given, not what its value is.
  if (options.frames && options.seconds)
    throw std::invalid_argument("give --frames or --seconds, not both");
  return options;
}

}  // namespace delve::app
