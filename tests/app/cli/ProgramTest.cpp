// Runs the real program, as a player or a tester would.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/app/support/RunDelve.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

using delve::testing_support::Result;
using delve::testing_support::RunDelve;

// Gives each test its own temporary folder with a data folder inside, which DataFlag passes to the
// program so that runs within one test share a save. temp_ must stay declared before dir_, because
// members are initialized in declaration order and dir_ takes its path from temp_.
class Program : public testing::Test {
 protected:
  // The data folder exists before the program starts, so a test can place a save file in it first.
  void SetUp() override { fs::create_directories(dir_ / "data"); }
  std::string DataFlag() const { return "--data-dir " + (dir_ / "data").string(); }
  delve::test_support::TempDir temp_{"program"};
  std::filesystem::path dir_ = temp_.path();
};

TEST_F(Program, HelpListsCommandsAndFlags) {
  const Result r = RunDelve("--help");
  EXPECT_EQ(r.exitCode, 0);
  for (const char* word : {"--headless", "--frames", "--seed", "--data-dir", "--input", "prefs",
                           "check-level", "sounds", "--dev"})
    EXPECT_THAT(r.output, HasSubstr(word));
}

// Each command is a separate process, so the value 2 can only reach the get through the data
// folder. After the reset the same get must fail with code 1, which tells a missing key from a
// stored one.
TEST_F(Program, HeadlessRunOfTheBootSceneAndPrefsRoundTrip) {
  EXPECT_EQ(RunDelve("--headless --frames 60 " + DataFlag()).exitCode, 0);
  EXPECT_EQ(RunDelve("prefs set current_level_index 2 " + DataFlag()).exitCode, 0);
  const Result get = RunDelve("prefs get current_level_index " + DataFlag());
  EXPECT_EQ(get.exitCode, 0);
  EXPECT_THAT(get.output, HasSubstr("2"));
  EXPECT_EQ(RunDelve("prefs reset " + DataFlag()).exitCode, 0);
  EXPECT_EQ(RunDelve("prefs get current_level_index " + DataFlag()).exitCode, 1);
}

TEST_F(Program, SoundsAreWrittenAsWavFiles) {
  const Result r = RunDelve("sounds " + (dir_ / "sounds").string());
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // A sample of the sounds is enough here; the names must match the files the program writes,
  // without the extension.
  for (const char* name : {"throw", "block_break", "gem_1", "gem_8", "win", "music"}) {
    const fs::path wav = dir_ / "sounds" / (std::string(name) + ".wav");
    ASSERT_TRUE(fs::exists(wav)) << wav;
    std::ifstream in(wav, std::ios::binary);
    char riff[4] = {};
    in.read(riff, 4);
    // The four bytes have no terminating zero, so the length is passed explicitly. "RIFF" is the
    // tag that opens a WAV file, and the size check below rules out a file with little more than a
    // header.
    EXPECT_EQ(std::string(riff, 4), "RIFF");
    EXPECT_GT(fs::file_size(wav), 1000u) << name;
  }
  // The output folder is a required argument.
  EXPECT_NE(RunDelve("sounds").exitCode, 0);
}

TEST_F(Program, ABrokenAssetIsRefusedByNameAndTheSaveIsUntouched) {
  // A copy of the assets with a broken scene.
  fs::copy(DELVE_ASSETS_DIR, dir_ / "assets", fs::copy_options::recursive);
  std::ofstream(dir_ / "assets/scenes/broken.json") << "{\"objects\": [{\"name\": \"Boot\",, }]}";
  // The save is written before the failing run, so reading 120 back afterwards shows that the
  // refused start left it alone.
  ASSERT_EQ(RunDelve("prefs set player_gems_collected 120 " + DataFlag()).exitCode, 0);
  const Result r = RunDelve("--headless --frames 10 --scene scenes/broken.json --assets " +
                            (dir_ / "assets").string() + " " + DataFlag());
  EXPECT_NE(r.exitCode, 0);
  EXPECT_THAT(r.output, HasSubstr("scenes/broken.json"));
  EXPECT_THAT(r.output, HasSubstr("line 1, column"));
  EXPECT_THAT(RunDelve("prefs get player_gems_collected " + DataFlag()).output, HasSubstr("120"));
}

TEST_F(Program, ACorruptedSaveIsKeptAsideAndTheGameStarts) {
  // Plain text in place of a database: the program has to recognize that it cannot open it as a
  // store.
  std::ofstream(dir_ / "data/prefs.sqlite") << "this is not a database";
  const Result r = RunDelve("--headless --frames 10 " + DataFlag());
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_THAT(r.output, HasSubstr("prefs.sqlite"));
  // The old file must survive under the new name byte for byte, so that nothing the player had is
  // thrown away. The code 0 above shows that the run went on regardless.
  std::ifstream kept(dir_ / "data/prefs.sqlite.corrupt-1");
  std::string bytes((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, "this is not a database");
}

TEST_F(Program, BadFlagsExitWithUsageErrors) {
  const Result r = RunDelve("--headless --frames nope");
  // Code 2 marks a usage error, unlike the code 1 expected below for a run that started but did
  // not reach its event.
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_THAT(r.output, HasSubstr("--frames expects a number"));
}

// A run asked to end at an event fails when the name is unknown or the event never comes.
TEST_F(Program, ReportOnAnEventThatDoesNotComeFails) {
  // The extra "n" makes the name unknown. The error must also list the valid events, beginning
  // with OnLevelStarted.
  const Result unknown = RunDelve("--headless --report-on LevelWonn");
  EXPECT_NE(unknown.exitCode, 0);
  EXPECT_THAT(unknown.output, HasSubstr("no game event 'LevelWonn' (events: OnLevelStarted"));
  // The name is valid this time, but no level is won within 5 frames, so the run ends by its frame
  // limit without the event.
  const Result never = RunDelve("--headless --frames 5 --report-on LevelWon");
  EXPECT_EQ(never.exitCode, 1);
  EXPECT_THAT(never.output, HasSubstr("--report-on LevelWon: the event did not happen"));
}

// The autopilot stopped by an event ends well: the event came, so the levels it did not win yet
// are no failure, and the screenshot of that moment is written.
TEST_F(Program, AutoplayEndsAtTheEventWithItsScreenshot) {
  const fs::path shot = dir_ / "at_event.png", report = dir_ / "report.json";
  // The screenshot opens GL: no leak reports from Mesa's driver under ASan.
  const Result r = RunDelve("--headless --autoplay --report-on JoystickReleased --screenshot " +
                                shot.string() + " --report " + report.string(),
                            "ASAN_OPTIONS=detect_leaks=0");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(fs::exists(shot));
  std::ifstream in(report);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The quotes are part of the search, so the report must hold the event name as a complete JSON
  // string.
  EXPECT_THAT(text, HasSubstr("\"JoystickReleased\""));
}

}  // namespace
