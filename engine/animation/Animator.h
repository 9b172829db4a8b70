#pragma once
// Plays an AnimatorController on its object: parameters, the current state's clip, transitions,
// and the clip's events, which call named methods on this object's components
// (AnimationEventReceiver.h). Advanced by AnimationSystem in OnAnimate.
//
// Each frame: transitions are checked (so a trigger set in Update acts this frame), the current
// state's clip moves on by dt x speed x the state's speed, firing the events it passes, and the
// transitions are checked again (so an exit time reached now switches now). Any-state transitions
// are checked before those of the current state, each list in order; the first that holds wins.
// A trigger is used up by the transition it fires. A state change abandons the rest of the old
// clip: its later events never fire, also not while the two are blended.
// Unknown parameter or state names are ignored.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimatorController.h"
#include "engine/animation/ClipPlayback.h"
#include "engine/core/Component.h"

namespace delve::engine {

class Animator : public Component {
 public:
  std::shared_ptr<const AnimatorController> controller;
  float speed = 1.0f;

  // Replaces the controller at run time and enters its default state.
  void SetController(std::shared_ptr<const AnimatorController> c);

  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  void SetFloat(std::string_view name, float value);
  float GetFloat(std::string_view name) const;
  void SetInteger(std::string_view name, int value);
  int GetInteger(std::string_view name) const;
  // Set and not yet used up.
  bool IsTriggerSet(std::string_view name) const;

  // Jumps to a state at once (no blend).
  void Play(std::string_view stateName, float normalizedTime = 0.0f);

  // "" before the controller is bound.
  const std::string& currentStateName() const;
  bool IsInState(std::string_view stateName) const { return currentStateName() == stateName; }
  float normalizedTime() const {
    EnsureBound();
    return current_.normalizedTime();
  }
  bool IsInTransition() const { return blendFrom_.has_value(); }

  // One frame; called by AnimationSystem.
  void Advance(float dt);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  struct ParameterValue {
    std::string name;
    AnimatorParameterType type;
    float f = 0.0f;
    int i = 0;
    bool b = false;
  };
  void Bind();
  // Binds the controller set since the last bind (fields set after the component was added).
  void EnsureBound() const;
  ParameterValue* Find(std::string_view name);
  const ParameterValue* Find(std::string_view name) const;
  const AnimatorTransition* FindTransition() const;
  bool Holds(const AnimatorCondition& c) const;
  bool ExitTimeReached(const AnimatorTransition& t) const;
  void Take(const AnimatorTransition& t);
  void Enter(int state, float blend);
  void ApplyPose();

  std::shared_ptr<const AnimatorController> bound_;
  std::vector<ParameterValue> parameters_;
  int state_ = -1;
  ClipPlayback current_;
  std::optional<ClipPlayback> blendFrom_;
  float blendTime_ = 0.0f;
  float blendDuration_ = 0.0f;
  uint64_t stateSerial_ = 0;  // bumped on every state change, to stop a stale event pass
  PoseWriter writer_;
  std::vector<PoseValue> pose_;
};

}  // namespace delve::engine
