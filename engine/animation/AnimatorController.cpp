/*
 * Answers lookups on the controller's data and checks it as a whole. Animator refuses a controller
 * for which Problems returns text, and afterwards uses the indices and clips found here while it
 * plays. The controller is not changed by any of this.
 */
#include "engine/animation/AnimatorController.h"

namespace delve::engine {

// The search is linear and the first match wins, so a second state with the same name cannot be
// reached by name.
int AnimatorController::FindState(std::string_view stateName) const {
  for (size_t i = 0; i < states.size(); ++i) {
    if (states[i].name == stateName) return static_cast<int>(i);
  }
  return -1;
}

const AnimationClip* AnimatorController::ClipOf(const AnimatorState& state) const {
  // A clip asset takes precedence over the name. Null means the state has no clip; a pointer into
  // clips lasts only as long as that vector is left alone.
  if (state.clipAsset) return state.clipAsset.get();
  if (state.clip.empty()) return nullptr;
  for (const AnimationClip& c : clips) {
    if (c.name == state.clip) return &c;
  }
  return nullptr;
}

std::string AnimatorController::Problems() const {
  std::string out;
  auto add = [&](const std::string& p) { out += (out.empty() ? "" : "\n") + p; };
  const std::string who = "animator controller '" + name + "'";
  if (states.empty()) add(who + ": no states");
  if (!defaultState.empty() && FindState(defaultState) < 0)
    add(who + ": defaultState '" + defaultState + "' is not a state");
  for (const AnimationClip& c : clips) {
    if (std::string p = c.Problem(); !p.empty()) add(who + ": " + p);
  }
  for (const AnimatorState& s : states) {
    if (!s.clip.empty() && !s.clipAsset && ClipOf(s) == nullptr)
      add(who + ": state '" + s.name + "' names unknown clip '" + s.clip + "'");
    if (s.clipAsset) {
      if (std::string p = s.clipAsset->Problem(); !p.empty()) add(who + ": " + p);
    }
  }
  auto findParameter = [&](const std::string& p) -> const AnimatorParameter* {
    for (const AnimatorParameter& a : parameters) {
      if (a.name == p) return &a;
    }
    return nullptr;
  };
  for (size_t i = 0; i < transitions.size(); ++i) {
    const AnimatorTransition& t = transitions[i];
    const std::string where = who + ": transition " + std::to_string(i);
    if (!t.FromAnyState() && FindState(t.from) < 0)
      add(where + ": from '" + t.from + "' is not a state");
    if (FindState(t.to) < 0) add(where + ": to '" + t.to + "' is not a state");
    // With neither, the transition would be taken as soon as it was looked at.
    if (t.conditions.empty() && !t.hasExitTime) add(where + ": needs a condition or an exit time");
    for (const AnimatorCondition& c : t.conditions) {
      const AnimatorParameter* p = findParameter(c.parameter);
      if (p == nullptr) {
        add(where + ": unknown parameter '" + c.parameter + "'");
        // Without the parameter there is no type to compare the mode with.
        continue;
      }
      const bool flag =
          p->type == AnimatorParameterType::kBool || p->type == AnimatorParameterType::kTrigger;
      const bool flagMode =
          c.mode == AnimatorConditionMode::kIf || c.mode == AnimatorConditionMode::kIfNot;
      // If and IfNot go with bools and triggers, the other modes with floats and ints. A Trigger
      // tested with Greater gives flag true and flagMode false, and is reported.
      if (flag != flagMode)
        add(where + ": condition on '" + c.parameter + "' does not suit its type");
    }
  }
  return out;
}

}  // namespace delve::engine
