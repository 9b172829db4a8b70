#pragma once
// Playing one clip on an object: time, events passed, and the pose of its curves. Shared by the
// Animator (one per state, two while blending) and the simple Animation player.
//
// Events: an event fires once each time playback passes its time, on every loop; one at time 0
// fires when the clip starts. A dispatch that stops the owner (disables it, changes its state)
// ends the pass: the rest of the frame's events are not fired.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/AnimationClip.h"
#include "engine/core/Ref.h"

namespace delve::engine {

class GameObject;
class Transform;

struct PoseValue {
  const AnimationCurve* curve = nullptr;
  Vec3 value{0};
};

class ClipPlayback {
 public:
  ClipPlayback() = default;
  explicit ClipPlayback(const AnimationClip* clip) : clip_(clip) {}

  const AnimationClip* clip() const { return clip_; }
  // Seconds since the start, loops included (a clip that does not loop stops at its length).
  float time() const { return time_; }
  // Loops completed plus the fraction of the current one; 1 for a clip of no length.
  float normalizedTime() const;
  // Time within the current loop.
  float localTime() const;
  bool finished() const;

  void SetNormalizedTime(float n);

  // `fire` returns false to end the pass.
  void Advance(float dt, const std::function<bool(const AnimationEvent&)>& fire);

  void SamplePose(std::vector<PoseValue>& out) const;

 private:
  const AnimationClip* clip_ = nullptr;
  float time_ = 0.0f;
  bool fresh_ = true;  // nothing advanced yet: an event at the start time is still due
};

// Finds and caches the transforms a clip's paths name under a root, and writes poses to them.
class PoseWriter {
 public:
  void Apply(GameObject& root, const std::vector<PoseValue>& pose);

 private:
  GameObject* Resolve(GameObject& root, const std::string& path);
  std::map<std::string, Ref<GameObject>> cache_;
};

// Offers an event to every IAnimationEventReceiver on `object`.
void DispatchAnimationEvent(GameObject& object, const AnimationEvent& event);

// Blends two poses: weight 0 gives `from`, 1 gives `to`; values only one side has are kept.
std::vector<PoseValue> BlendPoses(const std::vector<PoseValue>& from,
                                  const std::vector<PoseValue>& to, float weight);

}  // namespace delve::engine
