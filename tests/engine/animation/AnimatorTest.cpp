/*
 * Tests the Animator, which runs a controller's state machine: it plays the current state's clip
 * and changes state on triggers, bools, floats and exit times. Most tests share a fixture with a
 * four-state controller, step the world in quarter-second frames, and then read the state name,
 * the logged events or the transforms the curves moved. The animator holds the fixture's
 * controller by shared pointer, so a test can edit its clips and transitions before the first
 * step. The last test loads a controller from JSON and plays it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AnimationTestKit.h"
#include "engine/animation/AnimationRegistration.h"
#include "engine/animation/Animator.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/AssetError.h"
#include "engine/core/World.h"
#include "tests/support/TempDir.h"

namespace delve::engine {
namespace {

using testkit::Clip;
using testkit::EventLog;
using testkit::If;
using Mode = AnimatorConditionMode;
// Event times and clip lengths in these tests are multiples of this frame, so each falls exactly
// on the end of a step.
constexpr float kFrame = 0.25f;

// A miner-like machine: Idle (looping) <-> Run on a bool, Throw on a trigger with an event and an
// exit back to Idle, Die from any state.
std::shared_ptr<AnimatorController> Miner() {
  // Each call builds a new controller, so a test that damages one does not affect another.
  auto c = std::make_shared<AnimatorController>();
  c->name = "Miner";
  c->parameters = {{"throw", AnimatorParameterType::kTrigger},
                   {"die", AnimatorParameterType::kTrigger},
                   {"run", AnimatorParameterType::kBool},
                   {"speed", AnimatorParameterType::kFloat}};
  // The path starts below the animator's object: Model holds Miner, which holds ArmR. The arm
  // turns 90 degrees in a second, which makes -45 the value at 0.5.
  AnimationCurve arm{
      "Miner/ArmR", AnimatedProperty::kLocalEulerAngles, {{0.0f, {0, 0, 0}}, {1.0f, {-90, 0, 0}}}};
  // Tests change clips by position: 0 is Idle and 1 is Run. Keep that order when adding clips.
  c->clips = {Clip("Idle", 1.0f, true, {{0.0f, "IdleStart"}, {0.5f, "IdleHalf"}}),
              Clip("Run", 1.0f, true),
              Clip("Throw", 1.0f, false, {{0.5f, "ThrowPickaxeEvent", "axe", 2.5f, 7}}, {arm}),
              Clip("Die", 0.5f, false, {{0.5f, "InvokeDestroy"}})};
  c->states = {{"Idle", "Idle"}, {"Run", "Run"}, {"Throw", "Throw"}, {"Die", "Die"}};
  c->defaultState = "Idle";
  AnimatorTransition toThrow{"Idle", "Throw", {If("throw")}};
  // Has no condition, so the exit time alone takes Throw back to Idle.
  AnimatorTransition back{"Throw", "Idle"};
  back.hasExitTime = true;
  AnimatorTransition toRun{"Idle", "Run", {If("run")}};
  // Both conditions must hold: "run" is off and "speed" is below 0.1.
  AnimatorTransition stop{"Run", "Idle", {{"run", Mode::kIfNot, 0}, {"speed", Mode::kLess, 0.1f}}};
  // Starts above 0.5, while stopping needs less than 0.1. A speed between them, such as 0.3,
  // leaves the state as it is.
  AnimatorTransition sprint{"Idle", "Run", {{"speed", Mode::kGreater, 0.5f}}};
  AnimatorTransition die{"Any State", "Die", {If("die")}};
  // Tests pick transitions by position, die being 0 and the one from Idle to Run on "run" being 3,
  // so new ones belong at the end.
  c->transitions = {die, toThrow, back, toRun, stop, sprint};
  return c;
}

class AnimatorTest : public ::testing::Test {
 protected:
  AnimatorTest() {
    arm = &world.CreateObject("ArmR", &world.CreateObject("Miner", &model));
    log = &model.AddComponent<EventLog>();
    animator = &model.AddComponent<Animator>();
    animator->controller = controller;
  }
  // A length that is no multiple of the frame is rounded up: Run(0.3f) makes two steps.
  void Run(float seconds) {
    for (float t = 0; t < seconds - 1e-4f; t += kFrame) world.Step(kFrame);
  }

  // Declared ahead of model, whose initialiser creates an object in this world.
  World world{WorldOptions{.seed = 1, .headless = true}};
  std::shared_ptr<AnimatorController> controller = Miner();
  GameObject& model = world.CreateObject("Model");
  GameObject* arm = nullptr;
  EventLog* log = nullptr;
  Animator* animator = nullptr;
};

TEST_F(AnimatorTest, TriggerFiresItsTransitionOnceAndExitTimeReturns) {
  EXPECT_EQ(animator->currentStateName(), "Idle");
  animator->SetTrigger("throw");
  // The step that takes the trigger also advances the new clip, so Throw is already at 0.25. The
  // next 0.5 seconds pass its event at 0.5 and stop at 0.75.
  Run(kFrame);
  EXPECT_EQ(animator->currentStateName(), "Throw");
  EXPECT_FALSE(animator->IsTriggerSet("throw"));  // used up
  Run(0.5f);
  EXPECT_EQ(log->Count("ThrowPickaxeEvent"), 1);
  EXPECT_EQ(log->lastString, "axe");
  EXPECT_FLOAT_EQ(log->lastFloat, 2.5f);
  EXPECT_EQ(log->lastInt, 7);
  EXPECT_EQ(animator->currentStateName(), "Throw");
  Run(kFrame);  // the clip ends here: the exit-time transition goes at once
  EXPECT_EQ(animator->currentStateName(), "Idle");
  Run(1.0f);
  EXPECT_EQ(log->Count("ThrowPickaxeEvent"), 1);
}

TEST_F(AnimatorTest, UnusedTriggerStaysSetUntilResetOrUsed) {
  animator->SetTrigger("die");
  // Set and reset between two steps, so the state machine does not get to act on it.
  animator->ResetTrigger("die");
  Run(kFrame);
  EXPECT_EQ(animator->currentStateName(), "Idle");
  animator->SetBool("run", true);
  Run(kFrame);
  animator->SetTrigger("throw");  // no transition from Run on "throw"
  Run(0.5f);
  EXPECT_EQ(animator->currentStateName(), "Run");
  // A trigger is used up by a transition that is taken, not by time passing.
  EXPECT_TRUE(animator->IsTriggerSet("throw"));
}

TEST_F(AnimatorTest, BoolsAndFloatsDriveTransitions) {
  struct Step {
    const char* what;
    std::function<void(Animator&)> set;
    const char* state;
  };
  // The rows build on one another and must stay in order: "slowing" expects Run because "fast" led
  // there, and 0.3 is not low enough to leave it.
  const Step steps[] = {
      {"run on", [](Animator& a) { a.SetBool("run", true); }, "Run"},
      {"run off", [](Animator& a) { a.SetBool("run", false); }, "Idle"},
      {"fast", [](Animator& a) { a.SetFloat("speed", 0.8f); }, "Run"},
      {"slowing", [](Animator& a) { a.SetFloat("speed", 0.3f); }, "Run"},
      {"stopped", [](Animator& a) { a.SetFloat("speed", 0.0f); }, "Idle"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.set(*animator);
    Run(kFrame);
    EXPECT_EQ(animator->currentStateName(), s.state);
  }
  EXPECT_FALSE(animator->GetBool("run"));
  EXPECT_FLOAT_EQ(animator->GetFloat("speed"), 0.0f);
  animator->SetBool("unknown", true);  // ignored
  EXPECT_FALSE(animator->GetBool("unknown"));
}

TEST_F(AnimatorTest, LoopingClipFiresItsEventsOnEveryPass) {
  Run(3.0f);  // passes 0, 1, 2, 3 and 0.5, 1.5, 2.5
  EXPECT_EQ(log->Count("IdleStart"), 4);
  EXPECT_EQ(log->Count("IdleHalf"), 3);
  // The step from 3 to 5 wraps the one-second clip twice, and events must fire once per pass
  // rather than once per frame: 3 + 2 halves and 4 + 2 starts.
  world.Step(2.0f);  // one long frame passes 3.5 and 4.5, and the loop starts at 4 and 5
  EXPECT_EQ(log->Count("IdleHalf"), 5);
  EXPECT_EQ(log->Count("IdleStart"), 6);
}

TEST_F(AnimatorTest, StateChangeSkipsTheRestOfTheOldClipsEvents) {
  animator->SetTrigger("throw");
  Run(kFrame);  // Throw at 0.25, its event at 0.5 not reached yet
  animator->SetTrigger("die");
  // Die lasts 0.5 seconds and its event sits at that very end, so an event at the clip's full
  // length must still fire, and just once in the time left over.
  Run(1.0f);
  EXPECT_EQ(animator->currentStateName(), "Die");
  EXPECT_EQ(log->Count("ThrowPickaxeEvent"), 0);
  EXPECT_EQ(log->Count("InvokeDestroy"), 1);
  // Any-state transitions may re-enter their own state: the clip plays again.
  animator->SetTrigger("die");
  Run(1.0f);
  EXPECT_EQ(log->Count("InvokeDestroy"), 2);
}

TEST_F(AnimatorTest, AnyStateTransitionCanRefuseItsOwnState) {
  // Position 0 is the transition from any state to Die.
  controller->transitions[0].canTransitionToSelf = false;
  animator->SetTrigger("die");
  Run(1.0f);
  animator->SetTrigger("die");
  Run(1.0f);
  EXPECT_EQ(log->Count("InvokeDestroy"), 1);
  // A refused transition leaves the trigger set.
  EXPECT_TRUE(animator->IsTriggerSet("die"));
}

TEST_F(AnimatorTest, CurvesMoveChildTransformsByPath) {
  animator->Play("Throw");
  EXPECT_EQ(animator->currentStateName(), "Throw");
  Run(0.5f);
  // Compares rotations by the angle between them, since different Euler angles can describe the
  // same rotation.
  EXPECT_NEAR(AngleBetween(arm->transform().localRotation(), EulerToQuat({-45, 0, 0})), 0.0f,
              0.01f);
  // Play with a start time applies the pose itself, before any step: 0.75 of the way to -90 is
  // -67.5.
  animator->Play("Throw", 0.75f);
  EXPECT_NEAR(AngleBetween(arm->transform().localRotation(), EulerToQuat({-67.5f, 0, 0})), 0.0f,
              0.01f);
  animator->Play("Nowhere");  // unknown: stays
  EXPECT_EQ(animator->currentStateName(), "Throw");
}

TEST_F(AnimatorTest, BlendedTransitionMixesThePoses) {
  // Both curves are constant, 0 for Idle and 4 for Run, so the height depends on the blend weight
  // alone.
  AnimationCurve up{"", AnimatedProperty::kLocalPosition, {{0, {0, 0, 0}}, {1, {0, 0, 0}}}};
  AnimationCurve high{"", AnimatedProperty::kLocalPosition, {{0, {0, 4, 0}}, {1, {0, 4, 0}}}};
  controller->clips[0].curves = {up};
  controller->clips[1].curves = {high};
  controller->transitions[3].duration = 1.0f;  // Idle -> Run on "run"
  Run(kFrame);
  animator->SetBool("run", true);
  // Two quarter-second steps are half of the one-second blend: 0.5 * 4 gives 2. The step that
  // takes the transition counts towards it.
  Run(0.5f);
  EXPECT_TRUE(animator->IsInTransition());
  EXPECT_FLOAT_EQ(model.transform().localPosition().y, 2.0f);
  Run(0.5f);
  EXPECT_FALSE(animator->IsInTransition());
  EXPECT_FLOAT_EQ(model.transform().localPosition().y, 4.0f);
}

TEST_F(AnimatorTest, SpeedScalesTime) {
  animator->speed = 2.0f;
  // At double speed one second covers two passes of Idle, with the half-way event at 0.5 and 1.5.
  Run(1.0f);
  EXPECT_EQ(log->Count("IdleHalf"), 2);
  animator->speed = 0.0f;
  Run(2.0f);
  EXPECT_EQ(log->Count("IdleHalf"), 2);
}

TEST_F(AnimatorTest, DisabledAnimatorStandsStill) {
  animator->SetEnabled(false);
  Run(2.0f);
  EXPECT_TRUE(log->calls.empty());
  animator->SetEnabled(true);
  // The two disabled seconds were not saved up: the clip begins at its start, so "IdleStart" fires
  // once and no later pass is made up for.
  Run(kFrame);
  EXPECT_EQ(log->Count("IdleStart"), 1);
}

TEST_F(AnimatorTest, BrokenControllerIsRefusedWithEveryProblem) {
  auto broken = Miner();
  broken->states[1].clip = "Sprint";
  // One transition with two faults, an unknown target and an unknown parameter. Both must be
  // reported.
  broken->transitions.push_back({"Idle", "Fly", {If("jump")}});
  broken->transitions.push_back({"Idle", "Run"});
  // The problems come back together in one string, not just the first one found.
  const std::string problems = broken->Problems();
  EXPECT_NE(problems.find("unknown clip 'Sprint'"), std::string::npos) << problems;
  EXPECT_NE(problems.find("'Fly' is not a state"), std::string::npos) << problems;
  EXPECT_NE(problems.find("unknown parameter 'jump'"), std::string::npos) << problems;
  EXPECT_NE(problems.find("needs a condition or an exit time"), std::string::npos) << problems;
  EXPECT_EQ(Miner()->Problems(), "");
  animator->controller = broken;
  // The assignment itself raises nothing; the refusal comes with the next call that needs the
  // controller.
  EXPECT_THROW(animator->SetTrigger("throw"), AssetError);
}

class TempAssets {
 public:
  void Write(const std::string& name, const std::string& text) {
    // The temporary stream is closed at the end of the statement, so the text is on disk before a
    // loader opens the file.
    std::ofstream(dir_.path() / name) << text;
  }
  const std::filesystem::path& root() const { return dir_.path(); }

 private:
  delve::test_support::TempDir dir_{"anim-assets"};
};

TEST(AnimatorControllerAssetTest, LoadsFromJsonWithClipsInsideAndApart) {
  ComponentRegistry registry;
  // The asset types have to be registered before the database reads files that name them.
  RegisterAnimationComponents(registry);
  TempAssets files;
  // This clip lives in its own file, while Idle is written inside the controller, so both ways of
  // giving a clip are covered.
  files.Write("wave.json", R"({"type": "AnimationClip", "name": "Wave", "length": 0.5,
    "events": [{"time": 0.25, "functionName": "Waved", "intParameter": 3}]})");
  files.Write("miner.json", R"({"type": "AnimatorController", "name": "Miner",
    "parameters": [{"name": "wave", "type": "Trigger"}],
    "clips": [{"name": "Idle", "length": 1, "loop": true,
               "curves": [{"path": "Arm", "property": "localScale",
                           "keys": [{"time": 0, "value": [1, 1, 1]}]}]}],
    "states": [{"name": "Idle", "clip": "Idle"}, {"name": "Wave", "clipAsset": "wave.json"}],
    "transitions": [{"from": "Any State", "to": "Wave", "canTransitionToSelf": false,
                     "conditions": [{"parameter": "wave", "mode": "If"}]},
                    {"from": "Wave", "to": "Idle", "hasExitTime": true, "exitTime": 1}]})");
  AssetDatabase db(files.root(), registry);
  auto controller = db.LoadDataAsset<AnimatorController>("miner.json");
  ASSERT_EQ(controller->states.size(), 2u);
  EXPECT_EQ(controller->Problems(), "");
  ASSERT_NE(controller->ClipOf(controller->states[1]), nullptr);
  // The parameter 3 appears in wave.json alone, so it proves that ClipOf followed the state's
  // "clipAsset" to that file.
  EXPECT_EQ(controller->ClipOf(controller->states[1])->events[0].intParameter, 3);
  EXPECT_EQ(controller->clips[0].curves[0].property, AnimatedProperty::kLocalScale);

  World world{WorldOptions{.seed = 1, .headless = true}};
  GameObject& model = world.CreateObject("Model");
  auto& log = model.AddComponent<EventLog>();
  auto& animator = model.AddComponent<Animator>();
  animator.controller = controller;
  animator.SetTrigger("wave");
  // Wave passes its event at 0.25 in the first step and ends at 0.5 in the second, where the exit
  // time sends it back to Idle. The remaining steps must not start it again.
  for (int i = 0; i < 4; ++i) world.Step(kFrame);
  EXPECT_EQ(log.Count("Waved"), 1);
  EXPECT_EQ(animator.currentStateName(), "Idle");

  // A name has to be a string, so the 5 makes the load fail.
  files.Write("bad.json", R"({"type": "AnimatorController", "states": [{"name": 5}]})");
  try {
    db.LoadDataAsset<AnimatorController>("bad.json");
    FAIL() << "expected an error";
  } catch (const AssetError& e) {
    EXPECT_NE(std::string(e.what()).find("bad.json"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace delve::engine
