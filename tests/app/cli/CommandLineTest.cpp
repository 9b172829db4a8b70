/*
 * Feeds argument lists to ParseCommandLine and checks both outcomes: the Options fields it fills,
 * or the std::invalid_argument it throws. No program is started, so these tests cover parsing
 * alone. Each call gets its own argument list and returns its own Options, so the cases do not
 * depend on each other.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/CommandLine.h"

namespace delve::app {
namespace {

using testing::HasSubstr;

TEST(CommandLine, ReadsTheHeadlessRunnerFlags) {
  const Options o = ParseCommandLine({"--headless", "--frames", "120", "--seed", "42", "--data-dir",
                                      "/tmp/x", "--scene", "scenes/a.json", "--level", "2",
                                      "--input", "in.txt", "--screenshot", "s.png"});
  EXPECT_EQ(o.mode, Options::Mode::kHeadless);
  EXPECT_EQ(o.frames, 120);
  EXPECT_EQ(o.seed, 42u);
  EXPECT_EQ(o.dataDir, "/tmp/x");
  EXPECT_EQ(o.scene, "scenes/a.json");
  EXPECT_EQ(o.level, 2);
  EXPECT_EQ(o.inputScript, "in.txt");
  EXPECT_EQ(o.screenshot, "s.png");
  // The value is split at the plus sign into an event name and a delay in seconds; without a plus,
  // the delay is 0.
  const Options at = ParseCommandLine({"--headless", "--report-on", "LevelWon+2.5"});
  EXPECT_EQ(at.reportOn, "LevelWon");
  EXPECT_EQ(at.reportOnDelay, 2.5);
  EXPECT_EQ(ParseCommandLine({"--report-on", "UpgradeBought"}).reportOnDelay, 0.0);
  EXPECT_EQ(ParseCommandLine({"prefs", "set", "k", "3", "--data-dir", "d"}).commandArgs,
            (std::vector<std::string>{"set", "k", "3"}));
  // A negative number starts with a dash like an option does, but after "prefs set k" it must be
  // kept as a value.
  EXPECT_EQ(ParseCommandLine({"prefs", "set", "k", "-3"}).commandArgs.back(), "-3");
  // The first element spells out std::pair so that the type of the braced list can be deduced; the
  // others follow it. Plain --autoplay behaves like expert.
  for (const auto& [flag, human] :
       {std::pair{"--autoplay", false}, {"--autoplay=expert", false}, {"--autoplay=human", true}}) {
    const Options bot = ParseCommandLine({"--headless", flag});
    EXPECT_TRUE(bot.autoplay) << flag;
    EXPECT_EQ(bot.autoplayHuman, human) << flag;
  }
}

TEST(CommandLine, BadFlagsNameWhatIsWrong) {
  // The messages are matched as substrings, so a row may give only the part that identifies the
  // fault.
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--frames", "0"}, "--frames expects a number above 0, got '0'"},
      {{"--frames", "ten"}, "--frames expects"},
      {{"--seconds", "-1"}, "--seconds"},
      {{"--seed", "-1"}, "--seed expects a number"},
      {{"--level"}, "--level needs a value"},
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--frames", "5", "--seconds", "1"}, "not both"},
      {{"--report-on", "+2"}, "--report-on expects EVENT or EVENT+SECONDS"},
      {{"--report-on", "LevelWon+soon"}, "--report-on expects a number"},
      {{"--report-on", "LevelWon+-1"}, "--report-on expects a number"},
      {{"--report-on", "LevelWon+4000"}, "at most 3600 seconds"},
      {{"--autoplay=novice"}, "--autoplay= expects expert or human, got 'novice'"},
  };
  for (const auto& c : cases) {
    try {
      ParseCommandLine(c.args);
      // Reached only when bad arguments were accepted. An exception of another type is not caught
      // here and fails the test as well.
      ADD_FAILURE() << "accepted " << c.args[0];
    } catch (const std::invalid_argument& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
  }
}

}  // namespace
}  // namespace delve::app
