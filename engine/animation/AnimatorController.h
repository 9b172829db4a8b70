#pragma once
// An animator's state machine as a data asset:
//   {"type": "AnimatorController", "name": "Miner",
//    "parameters": [{"name": "throw", "type": "Trigger"}, {"name": "run", "type": "Bool"}],
//    "clips": [ <AnimationClip>, ... ],
//    "states": [{"name": "Idle", "clip": "Idle"}, {"name": "Throw", "clip": "Throw"}],
//    "defaultState": "Idle",
//    "transitions": [
//      {"from": "Idle", "to": "Throw", "conditions": [{"parameter": "throw", "mode": "If"}]},
//      {"from": "Throw", "to": "Idle", "hasExitTime": true, "exitTime": 1.0, "duration": 0.1},
//      {"from": "Any State", "to": "Die", "conditions": [{"parameter": "die", "mode": "If"}]}]}
// A state's clip is one of `clips` by name, or a separate clip asset (`clipAsset`).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimationClip.h"

namespace delve::engine {

enum class AnimatorParameterType { kFloat, kInt, kBool, kTrigger };

struct AnimatorParameter {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::kBool;
  float defaultFloat = 0.0f;
  int defaultInt = 0;
  bool defaultBool = false;
};

enum class AnimatorConditionMode {
  kIf,        // bool true, or trigger set
  kIfNot,     // bool false
  kGreater,   // float or int above threshold
  kLess,      // float or int below threshold
  kEquals,    // int equals threshold
  kNotEqual,  // int differs from threshold
};

struct AnimatorCondition {
  std::string parameter;
  AnimatorConditionMode mode = AnimatorConditionMode::kIf;
  float threshold = 0.0f;
};

inline constexpr std::string_view kAnyState = "Any State";

struct AnimatorTransition {
  std::string from;  // a state name, or "Any State" (also "" or "*")
  std::string to;
  std::vector<AnimatorCondition> conditions;  // all must hold
  bool hasExitTime = false;
  float exitTime = 1.0f;  // normalised time of `from` after which the transition may happen
  float duration = 0.0f;  // seconds of blend; 0 cuts
  bool canTransitionToSelf = true;  // any-state transitions only

  bool FromAnyState() const { return from.empty() || from == "*" || from == kAnyState; }
};

struct AnimatorState {
  std::string name;
  std::string clip;                                // name of one of the controller's clips
  std::shared_ptr<const AnimationClip> clipAsset;  // or a clip asset of its own
  float speed = 1.0f;
};

struct AnimatorController {
  std::string name;
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimationClip> clips;
  std::vector<AnimatorState> states;
  std::string defaultState;  // first state when empty
  std::vector<AnimatorTransition> transitions;

  int FindState(std::string_view stateName) const;  // -1 when unknown
  const AnimationClip* ClipOf(const AnimatorState& state) const;
  // Every problem found (unknown states, clips or parameters, transitions that could never
  // wait for anything), one per line; "" when sound.
  std::string Problems() const;
};

}  // namespace delve::engine
