/*
 * Runs the state machine of a controller and writes the resulting pose to the object. Bind checks
 * the controller, copies its parameter defaults and enters the first state; after that Advance
 * picks transitions, moves the clip on, fires events and applies the pose. Enter is the step that
 * Bind, Play and Take share for changing state. Event handlers can call back into this class in
 * the middle of Advance, so the code there checks again what it relies on after each event.
 */
#include "engine/animation/Animator.h"

#include <cmath>

#include "engine/animation/AnimationSystem.h"
#include "engine/assets/AssetError.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace delve::engine {

namespace {
const std::string kNoState;
}

void Animator::Awake() { Bind(); }

void Animator::OnEnable() {
  // Binding resets state and parameters, so it is skipped when the controller is unchanged: an
  // animator that is disabled and enabled again carries on where it was.
  if (bound_ != controller) Bind();
  world().Get<AnimationSystem>().Add(*this);
}

void Animator::OnDisable() {
  // Find may give null, so disabling also works when the world has no AnimationSystem.
  if (auto* system = world().Find<AnimationSystem>()) system->Remove(*this);
}

void Animator::SetController(std::shared_ptr<const AnimatorController> c) {
  controller = std::move(c);
  Bind();
}

void Animator::Bind() {
  // Sharing ownership here keeps alive the clips that current_ and blendFrom_ point to, even after
  // the public controller field is replaced. It is set before the check below, so a refused
  // controller throws once; EnsureBound then sees no change, and Advance does nothing while state_
  // is -1.
  bound_ = controller;
  parameters_.clear();
  state_ = -1;
  current_ = ClipPlayback();
  blendFrom_.reset();
  writer_ = PoseWriter();
  if (!controller) return;
  // A broken controller would play wrongly without a word: refuse it with everything wrong.
  if (std::string problems = controller->Problems(); !problems.empty())
    throw AssetError("on '" + gameObject().name() + "': " + problems);
  for (const AnimatorParameter& p : controller->parameters)
    parameters_.push_back({p.name, p.type, p.defaultFloat, p.defaultInt, p.defaultBool});
  // Problems has already refused an empty state list and an unknown defaultState, so this index is
  // valid.
  const int first =
      controller->defaultState.empty() ? 0 : controller->FindState(controller->defaultState);
  Enter(first, 0.0f);
}

// A change is noticed by comparing pointers. The cast lets const getters bind late, so they can
// reset the state and can throw as Bind does.
void Animator::EnsureBound() const {
  if (bound_ != controller) const_cast<Animator*>(this)->Bind();
}

Animator::ParameterValue* Animator::Find(std::string_view name) {
  // Bind before the search: otherwise a value set just after assigning a new controller would be
  // wiped by the later bind.
  EnsureBound();
  for (ParameterValue& p : parameters_) {
    if (p.name == name) return &p;
  }
  return nullptr;
}
const Animator::ParameterValue* Animator::Find(std::string_view name) const {
  return const_cast<Animator*>(this)->Find(name);
}

void Animator::SetTrigger(std::string_view name) {
  // Triggers and bools share the field b, and the setters do not look at the type; IsTriggerSet
  // does, so it is false for a bool that is true.
  if (ParameterValue* p = Find(name)) p->b = true;
}
void Animator::ResetTrigger(std::string_view name) {
  if (ParameterValue* p = Find(name)) p->b = false;
}
bool Animator::IsTriggerSet(std::string_view name) const {
  const ParameterValue* p = Find(name);
  return p != nullptr && p->type == AnimatorParameterType::kTrigger && p->b;
}
void Animator::SetBool(std::string_view name, bool value) {
  if (ParameterValue* p = Find(name)) p->b = value;
}
bool Animator::GetBool(std::string_view name) const {
  const ParameterValue* p = Find(name);
  return p != nullptr && p->b;
}
void Animator::SetFloat(std::string_view name, float value) {
  if (ParameterValue* p = Find(name)) p->f = value;
}
float Animator::GetFloat(std::string_view name) const {
  const ParameterValue* p = Find(name);
  return p != nullptr ? p->f : 0.0f;
}
void Animator::SetInteger(std::string_view name, int value) {
  if (ParameterValue* p = Find(name)) p->i = value;
}
int Animator::GetInteger(std::string_view name) const {
  const ParameterValue* p = Find(name);
  return p != nullptr ? p->i : 0;
}

const std::string& Animator::currentStateName() const {
  EnsureBound();
  if (!bound_ || state_ < 0) return kNoState;
  return bound_->states[static_cast<size_t>(state_)].name;
}

void Animator::Play(std::string_view stateName, float normalizedTime) {
  EnsureBound();
  if (!bound_) return;
  const int s = bound_->FindState(stateName);
  if (s < 0) return;
  Enter(s, 0.0f);
  // Comes after Enter, which replaces current_ and would lose the time. The pose is applied at
  // once instead of waiting for the next Advance.
  current_.SetNormalizedTime(normalizedTime);
  ApplyPose();
}

void Animator::Enter(int state, float blend) {
  ++stateSerial_;
  // A blend needs a state to leave. If one is already running, its older source is dropped and the
  // new blend starts from the clip of the state being left.
  if (blend > 0.0f && state_ >= 0) {
    blendFrom_ = current_;
    blendTime_ = 0.0f;
    blendDuration_ = blend;
  } else {
    blendFrom_.reset();
  }
  state_ = state;
  current_ = ClipPlayback(state < 0 ? nullptr
                                    : bound_->ClipOf(bound_->states[static_cast<size_t>(state)]));
}

bool Animator::Holds(const AnimatorCondition& c) const {
  const ParameterValue* p = Find(c.parameter);
  if (p == nullptr) return false;
  // An int is compared as a float, since threshold is a float: 3 against a threshold of 2.5 is
  // Greater.
  const float value = p->type == AnimatorParameterType::kInt ? static_cast<float>(p->i) : p->f;
  switch (c.mode) {
    case AnimatorConditionMode::kIf:
      return p->b;
    case AnimatorConditionMode::kIfNot:
      return !p->b;
    case AnimatorConditionMode::kGreater:
      return value > c.threshold;
    case AnimatorConditionMode::kLess:
      return value < c.threshold;
    case AnimatorConditionMode::kEquals:
      return value == c.threshold;
    case AnimatorConditionMode::kNotEqual:
      return value != c.threshold;
  }
  return false;
}

bool Animator::ExitTimeReached(const AnimatorTransition& t) const {
  // A state without a clip reports 1 here, so the default exitTime of 1 is reached at once.
  const float n = current_.normalizedTime();
  const AnimationClip* clip = current_.clip();
  // On a looping clip an exit time below 1 comes round again in every loop.
  if (clip != nullptr && clip->loop && t.exitTime < 1.0f) return n - std::floor(n) >= t.exitTime;
  return n >= t.exitTime;
}

const AnimatorTransition* Animator::FindTransition() const {
  if (!bound_ || state_ < 0) return nullptr;
  const std::string& current = currentStateName();
  auto usable = [&](const AnimatorTransition& t) {
    if (t.hasExitTime && !ExitTimeReached(t)) return false;
    for (const AnimatorCondition& c : t.conditions) {
      if (!Holds(c)) return false;
    }
    return true;
  };
  for (const AnimatorTransition& t : bound_->transitions) {
    if (!t.FromAnyState()) continue;
    if (t.to == current && !t.canTransitionToSelf) continue;
    if (usable(t)) return &t;
  }
  for (const AnimatorTransition& t : bound_->transitions) {
    if (t.FromAnyState() || t.from != current) continue;
    if (usable(t)) return &t;
  }
  return nullptr;
}

void Animator::Take(const AnimatorTransition& t) {
  // Just the triggers this transition names are used up; others stay set for a later transition.
  for (const AnimatorCondition& c : t.conditions) {
    ParameterValue* p = Find(c.parameter);
    if (p != nullptr && p->type == AnimatorParameterType::kTrigger) p->b = false;
  }
  Enter(bound_->FindState(t.to), t.duration);
}

void Animator::Advance(float dt) {
  EnsureBound();
  if (!bound_ || state_ < 0 || !IsActiveAndEnabled()) return;
  dt *= speed;
  if (const AnimatorTransition* t = FindTransition()) Take(*t);

  // Read after the first transition, so a difference later on means that an event handler changed
  // the state.
  const uint64_t serial = stateSerial_;
  const float stateSpeed = bound_->states[static_cast<size_t>(state_)].speed;
  // A handler may destroy this animator, so self is tested before members are touched again.
  Ref<Animator> self(this);
  current_.Advance(dt * stateSpeed, [&](const AnimationEvent& e) {
    DispatchAnimationEvent(gameObject(), e);
    // A handler may have disabled or destroyed us, or changed the state.
    return self && IsActiveAndEnabled() && serial == stateSerial_;
  });
  if (!self || !IsActiveAndEnabled()) return;
  if (blendFrom_) {
    blendFrom_->Advance(dt, [](const AnimationEvent&) { return true; });
    blendTime_ += dt;
    if (blendTime_ >= blendDuration_) blendFrom_.reset();
  }
  // If a handler has already switched the state, the new one is kept for this frame and not tested
  // for leaving straight away.
  if (serial == stateSerial_) {
    if (const AnimatorTransition* t = FindTransition()) Take(*t);
  }
  ApplyPose();
}

void Animator::ApplyPose() {
  current_.SamplePose(pose_);
  if (blendFrom_) {
    std::vector<PoseValue> from;
    blendFrom_->SamplePose(from);
    // With a blend of 0.1 s and 0.025 s gone, the weight is 0.25: a quarter of the new pose.
    pose_ = BlendPoses(from, pose_, blendDuration_ > 0 ? blendTime_ / blendDuration_ : 1.0f);
  }
  writer_.Apply(gameObject(), pose_);
}

}  // namespace delve::engine
