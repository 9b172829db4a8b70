#pragma once
// Clip data: curves that move child transforms (by a path relative to the animated object) and
// events that call named methods on the animated object's components.
//   {"name": "Throw", "length": 0.6, "loop": false,
//    "curves": [{"path": "Miner/ArmR", "property": "localEulerAngles",
//                "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 0.3, "value": [-90, 0, 0]}]}],
//    "events": [{"time": 0.35, "functionName": "ThrowPickaxeEvent"}]}
#include <string>
#include <vector>

#include "engine/math/MathUtil.h"

namespace delve::engine {

enum class AnimatedProperty {
  kLocalPosition,
  kLocalEulerAngles,  // interpolated as angles, so a key may turn past 180 degrees
  kLocalScale,
  kAlpha,  // value.x, written to the target's alpha (engine/tween/TweenAlpha.h)
};

struct AnimationKeyframe {
  float time = 0.0f;
  Vec3 value{0, 0, 0};
};

struct AnimationCurve {
  std::string path;  // "" for the animated object itself
  AnimatedProperty property = AnimatedProperty::kLocalPosition;
  std::vector<AnimationKeyframe> keys;  // by time; linear between keys, held outside them

  Vec3 Sample(float time) const;
};

struct AnimationEvent {
  float time = 0.0f;
  std::string functionName;
  std::string stringParameter;
  float floatParameter = 0.0f;
  int intParameter = 0;
};

struct AnimationClip {
  std::string name;
  float length = 1.0f;
  bool loop = false;
  std::vector<AnimationCurve> curves;
  std::vector<AnimationEvent> events;

  // What is wrong with the clip, or "" (negative length, keys or events out of order).
  std::string Problem() const;
};

}  // namespace delve::engine
