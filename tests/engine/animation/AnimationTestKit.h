/*
 * Helpers for the animation tests: a component that records the events offered to its object, and
 * short builders for clips and conditions.
 */
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/AnimationEventReceiver.h"
#include "engine/animation/AnimatorController.h"
#include "engine/core/Component.h"

namespace delve::engine::testkit {

// Records every event offered to it, and answers to the names in `known`.
class EventLog : public Component, public IAnimationEventReceiver {
 public:
  // Returns true for whatever name it is offered, so it claims them all. The calls add up, while
  // the last* fields hold the arguments of the latest event alone.
  bool OnAnimationEvent(std::string_view function, const AnimationEventArgs& args) override {
    calls.emplace_back(function);
    lastString = std::string(args.stringParameter);
    lastFloat = args.floatParameter;
    lastInt = args.intParameter;
    return true;
  }
  int Count(std::string_view name) const {
    int n = 0;
    for (const auto& c : calls) n += c == name ? 1 : 0;
    return n;
  }
  std::vector<std::string> calls;
  std::string lastString;
  float lastFloat = 0;
  int lastInt = 0;
};

// Events and curves may be left out, which gives a clip that just takes time.
inline AnimationClip Clip(std::string name, float length, bool loop,
                          std::vector<AnimationEvent> events = {},
                          std::vector<AnimationCurve> curves = {}) {
  AnimationClip c;
  c.name = std::move(name);
  c.length = length;
  c.loop = loop;
  c.events = std::move(events);
  c.curves = std::move(curves);
  return c;
}

// Serves triggers and bools alike. The trailing 0 fills the slot where float conditions put the
// value they compare with.
inline AnimatorCondition If(std::string p) { return {std::move(p), AnimatorConditionMode::kIf, 0}; }

}  // namespace delve::engine::testkit
