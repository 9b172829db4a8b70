/*
 * Keeps a clip's clock, reports the events the clock passes and turns curves into poses. Advance
 * moves the time, SamplePose reads the curves at that time, BlendPoses can mix two such poses, and
 * PoseWriter sets the result on the objects named by the curves' paths. Poses point to curves
 * inside the clip, so the clip must outlive them.
 */
#include "engine/animation/ClipPlayback.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/AnimationEventReceiver.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/tween/TweenAlpha.h"

namespace delve::engine {

float ClipPlayback::normalizedTime() const {
  // A clip with no length counts as played through, which also lets exit times pass.
  if (clip_ == nullptr || clip_->length <= 0.0f) return 1.0f;
  return time_ / clip_->length;
}

float ClipPlayback::localTime() const {
  if (clip_ == nullptr || clip_->length <= 0.0f) return 0.0f;
  if (!clip_->loop) return std::min(time_, clip_->length);
  // With a length of 2, time 5 gives 1, and exactly 2 gives 0: the end of a loop samples as its
  // start.
  return std::fmod(time_, clip_->length);
}

bool ClipPlayback::finished() const {
  if (clip_ == nullptr) return true;
  return !clip_->loop && time_ >= clip_->length;
}

void ClipPlayback::SetNormalizedTime(float n) {
  time_ = clip_ == nullptr ? 0.0f : std::max(0.0f, n) * clip_->length;
  if (clip_ != nullptr && !clip_->loop) time_ = std::min(time_, clip_->length);
  // Makes an event lying exactly at the new time due in the next Advance.
  fresh_ = true;
}

void ClipPlayback::Advance(float dt, const std::function<bool(const AnimationEvent&)>& fire) {
  if (clip_ == nullptr) return;
  const float length = clip_->length;
  const float prev = time_;
  float cur = prev + std::max(0.0f, dt);
  if (!clip_->loop) cur = std::min(cur, length);
  const bool includePrev = fresh_;
  fresh_ = false;
  // Stored before any event fires, because a handler can replace this very playback through
  // Animator::Enter; writing it afterwards would spoil the new clip's time.
  time_ = cur;

  // The range leaves out prev and includes cur, so an event exactly on a frame boundary fires in
  // one frame and not again in the next. A fresh playback includes prev as well, for events at the
  // start.
  auto due = [&](float t) { return (t > prev || (includePrev && t == prev)) && t <= cur; };
  if (!clip_->loop || length <= 0.0f) {
    for (const AnimationEvent& e : clip_->events) {
      if (due(e.time) && !fire(e)) return;
    }
    return;
  }
  // Loops passed this frame, each with its own events; bounded against absurd frame times.
  const int firstLoop = static_cast<int>(std::floor(prev / length));
  // With length 1, going from 0.9 to 2.1 covers loops 0 to 2. An event at 0.5 is tested at 0.5,
  // 1.5 and 2.5, and fires once, for 1.5.
  const int lastLoop = std::min(static_cast<int>(std::floor(cur / length)), firstLoop + 64);
  for (int loop = firstLoop; loop <= lastLoop; ++loop) {
    const float base = static_cast<float>(loop) * length;
    for (const AnimationEvent& e : clip_->events) {
      if (due(base + e.time) && !fire(e)) return;
    }
  }
}

void ClipPlayback::SamplePose(std::vector<PoseValue>& out) const {
  out.clear();
  if (clip_ == nullptr) return;
  const float t = localTime();
  for (const AnimationCurve& curve : clip_->curves) out.push_back({&curve, curve.Sample(t)});
}

GameObject* PoseWriter::Resolve(GameObject& root, const std::string& path) {
  if (path.empty() || path == ".") return &root;
  auto it = cache_.find(path);
  // An empty reference, from a child that was destroyed or not found, is searched for again, so a
  // child added later is picked up.
  if (it != cache_.end() && it->second) return it->second.get();
  GameObject* found = root.FindChild(path);
  cache_[path] = Ref<GameObject>(found);
  return found;
}

void PoseWriter::Apply(GameObject& root, const std::vector<PoseValue>& pose) {
  for (const PoseValue& p : pose) {
    GameObject* target = Resolve(root, p.curve->path);
    if (target == nullptr) continue;  // a path the model does not have animates nothing
    Transform& t = target->transform();
    switch (p.curve->property) {
      case AnimatedProperty::kLocalPosition:
        t.SetLocalPosition(p.value);
        break;
      case AnimatedProperty::kLocalEulerAngles:
        t.SetLocalEulerAngles(p.value);
        break;
      case AnimatedProperty::kLocalScale:
        t.SetLocalScale(p.value);
        break;
      case AnimatedProperty::kAlpha:
        // Alpha is a single number, carried in x; an object for which nothing is found is left
        // alone.
        if (auto alpha = target->world().Get<TweenAlpha>().Find(*target)) alpha->set(p.value.x);
        break;
    }
  }
}

void DispatchAnimationEvent(GameObject& object, const AnimationEvent& event) {
  // Collected as references first, since one receiver may destroy another before its turn.
  std::vector<Ref<IAnimationEventReceiver>> receivers;
  for (IAnimationEventReceiver* r : object.GetComponents<IAnimationEventReceiver>())
    receivers.emplace_back(r);
  const AnimationEventArgs args{event.stringParameter, event.floatParameter, event.intParameter};
  for (const Ref<IAnimationEventReceiver>& r : receivers) {
    if (IAnimationEventReceiver* live = r.get()) live->OnAnimationEvent(event.functionName, args);
  }
}

std::vector<PoseValue> BlendPoses(const std::vector<PoseValue>& from,
                                  const std::vector<PoseValue>& to, float weight) {
  std::vector<PoseValue> out = to;
  for (PoseValue& p : out) {
    for (const PoseValue& f : from) {
      if (f.curve->path == p.curve->path && f.curve->property == p.curve->property) {
        // From 2 to 6 at weight 0.25 gives 3.
        p.value = f.value + (p.value - f.value) * weight;
        break;
      }
    }
  }
  for (const PoseValue& f : from) {
    const bool shared = std::any_of(out.begin(), out.end(), [&](const PoseValue& p) {
      return p.curve->path == f.curve->path && p.curve->property == f.curve->property;
    });
    // A value that only the old pose has is added at full strength, whatever the weight.
    if (!shared) out.push_back(f);
  }
  return out;
}

}  // namespace delve::engine
