/*
 * Tests touch scripts from text to touches: parsing and its error messages, playback through the
 * world's input, and recording back to script text. PlayAndLog is the common path: it plays a
 * script in a fresh world, steps it with a fixed time step and turns the touches of each frame
 * into lines. Comparing those lines shows both the exact timing of a gesture and whether two runs,
 * or a run and its recording, agree.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputRecorder.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputScriptPlayer.h"
#include "tests/support/TempDir.h"

namespace delve::engine {
namespace {

using ::testing::HasSubstr;

// Every touch of every frame, as text, for comparing runs.
std::vector<std::string> PlayAndLog(const InputScript& script, int frames, float dt,
                                    std::string* recording = nullptr) {
  // A new world with a fixed seed for each run, so no state carries over from one run to the next.
  World world(WorldOptions{.seed = 1, .headless = true});
  InputRecorder* recorder = nullptr;
  if (recording != nullptr) {
    recorder = &world.Get<InputRecorder>();
    // Recording is on before the first step, so touches from frame 0 are included.
    recorder->Start("");
  }
  world.Get<InputScriptPlayer>().Play(script);
  const Input& input = world.Get<Input>();
  std::vector<std::string> log;
  for (int f = 0; f < frames; ++f) {
    world.Step(dt);
    for (const Touch& t : input.touches()) {
      char line[128];
      // Frames count from 0, and a command at time T shows in frame T/dt: with dt 0.1, one at 0.2
      // s appears in frame 2. Positions are compared to four decimals.
      std::snprintf(line, sizeof line, "%d %lld %s %.4f %.4f", f,
                    static_cast<long long>(t.fingerId), TouchPhaseName(t.phase), t.position.x,
                    t.position.y);
      log.push_back(line);
    }
  }
  // Copied out here because the recorder comes from the local world, which ends with this
  // function.
  if (recording != nullptr) *recording = recorder->text();
  return log;
}

TEST(InputScriptTest, ParseErrorsNameFileAndLine) {
  struct Case {
    const char* text;
    const char* problem;
  };
  // Numbers can be well formed and still be refused: nan, inf, and values such as 1e300 or 1e39
  // that exceed the largest float, about 3.4e38.
  const Case cases[] = {
      {"0 down 1 10 10\n# fine\n0.5 jump 1 2 3\n", "unknown command 'jump'"},
      {"\n\nabc down 1 10 10\n", "for the time"},
      {"0 down 1 10\n\n\n", "<finger> <x> <y>"},
      {"0 down x 10 10\n\n\n", "integer finger id"},
      {"0 up 1 10 1O%\n\n\n", "coordinate"},
      {"0 drag 1 2 3 4\n\n\n", "<duration> [hold]"},
      {"0 drag 1 2 3 4 1 forever\n\n\n", "<duration> [hold]"},
      {"-1 down 1 1 1\n\n\n", "must not be negative"},
      {"nan down 1 1 1\n\n\n", "the time nan is out of range"},
      {"0 drag 1 2 3 4 inf\n\n\n", "the duration inf is out of range"},
      {"0 down 1 1e300 1\n\n\n", "the x coordinate 1e300 is out of range"},
      {"0 move 1 1 -1e39%\n\n\n", "the y coordinate -1e39% is out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ParseInputScript(c.text, "touches.txt");
      ADD_FAILURE() << "no error";
    } catch (const InputScriptError& e) {
      const std::string line = std::string(c.text).find("\n\n\n") != std::string::npos ? "1" : "3";
      EXPECT_THAT(e.what(), HasSubstr("touches.txt:" + line + ": "));
      EXPECT_THAT(e.what(), HasSubstr(c.problem));
    }
  }
  EXPECT_THROW(LoadInputScript("/nonexistent/touches.txt"), InputScriptError);
}

TEST(InputScriptTest, PercentCoordinatesFollowTheScreen) {
  const InputScript script = ParseInputScript("0 down 1 50% 25%  # lower middle\n", "s");
  ASSERT_EQ(script.commands.size(), 1u);
  // Percentages stay unresolved in the parsed script, so one script fits different screens: 50% of
  // 540 is 270 and 25% of 960 is 240.
  EXPECT_EQ(script.commands[0].point.Resolve({540, 960}), Vec2(270, 240));
  EXPECT_EQ(script.commands[0].point.Resolve({1080, 2400}), Vec2(540, 600));
}

TEST(InputScriptTest, DragMovesEvenlyOverItsDurationThenLifts) {
  const std::vector<std::string> log =
      PlayAndLog(ParseInputScript("0.2 drag 0 0 100 50 1\n", "drag.txt"), 16, 0.1f);
  // One second is ten steps of 0.1 s, so each moves the touch by (10, 5). The first frame sits on
  // the start point, and the last reports the end point as ended, not moved. The frames after it
  // must log nothing.
  const std::vector<std::string> expected = {
      "2 0 began 0.0000 0.0000",    "3 0 moved 10.0000 5.0000",    "4 0 moved 20.0000 10.0000",
      "5 0 moved 30.0000 15.0000",  "6 0 moved 40.0000 20.0000",   "7 0 moved 50.0000 25.0000",
      "8 0 moved 60.0000 30.0000",  "9 0 moved 70.0000 35.0000",   "10 0 moved 80.0000 40.0000",
      "11 0 moved 90.0000 45.0000", "12 0 ended 100.0000 50.0000",
  };
  EXPECT_EQ(log, expected);
}

TEST(InputScriptTest, HeldDragStaysDownUntilLifted) {
  const std::vector<std::string> log = PlayAndLog(
      ParseInputScript("0 drag 0 0 10 0 0.1 hold\n0.5 up 0 10 0\n", "hold.txt"), 8, 0.1f);
  // The drag reaches x = 10 after 0.1 s. With hold the finger then rests there, and the separate
  // up command for finger 0, the one a drag uses, ends it in frame 5.
  EXPECT_THAT(log, ::testing::Contains("4 0 stationary 10.0000 0.0000"));
  EXPECT_EQ(log.back(), "5 0 ended 10.0000 0.0000");
}

TEST(InputScriptTest, ReplayIsIdenticalAndRecordingReplaysTheSame) {
  const InputScript script = ParseInputScript(
      "0 drag 50% 20% 70% 10% 0.5 hold\n"
      "0.2 down 1 400 800\n"
      "0.25 up 1 400 800\n"
      "0.9 move 0 60% 15%\n"
      "1.1 up 0 60% 15%\n",
      "replay.txt");
  std::string recording;
  const std::vector<std::string> first = PlayAndLog(script, 90, 1.0f / 60, &recording);
  const std::vector<std::string> second = PlayAndLog(script, 90, 1.0f / 60);
  // Finger 0 is down from 0 to 1.1 s, about 66 frames at 60 per second. The check keeps the
  // comparisons below from passing on empty or cut-off logs.
  EXPECT_GT(first.size(), 60u);
  EXPECT_EQ(first, second);
  const std::vector<std::string> replayed =
      PlayAndLog(ParseInputScript(recording, "recorded.txt"), 90, 1.0f / 60);
  // The recorded text has to parse as a script and, at the same time step, give the same touches.
  EXPECT_EQ(first, replayed);
}

TEST(InputScriptTest, RecorderSavesToItsFile) {
  const delve::test_support::TempDir dir("input-recorder");
  const std::filesystem::path path = dir.path() / "recorded.txt";
  {
    World world(WorldOptions{.seed = 1, .headless = true});
    world.Get<InputRecorder>().Start(path.string());
    world.Get<Input>().InjectTouch(4, TouchAction::kDown, {1.5f, 2});
    world.Step(0.02f);
  }  // saved on the way out
  const InputScript saved = LoadInputScript(path.string());
  // The finger is never lifted, and the world's end adds no up command to the file.
  ASSERT_EQ(saved.commands.size(), 1u);
  EXPECT_EQ(saved.commands[0].fingerId, 4);
  EXPECT_EQ(saved.commands[0].point.Resolve({540, 960}), Vec2(1.5f, 2));
  std::filesystem::remove(path);

  World world(WorldOptions{.seed = 1, .headless = true});
  auto& recorder = world.Get<InputRecorder>();
  // Start accepts the path without opening trouble; the failure is expected from Save, with the
  // path in its message.
  recorder.Start("/nonexistent-dir/rec.txt");
  try {
    recorder.Save();
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), HasSubstr("/nonexistent-dir/rec.txt"));
  }
}

}  // namespace
}  // namespace delve::engine
