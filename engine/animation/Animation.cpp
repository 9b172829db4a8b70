/*
 * Plays one clip at a time: Begin shows the first pose at once, and Advance then moves time on,
 * dispatches events and applies the new pose. Event handlers can stop, restart, disable or destroy
 * the component in the middle of Advance, and serial_ reveals a restart.
 */
#include "engine/animation/Animation.h"

#include "engine/animation/AnimationSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace delve::engine {

void Animation::OnEnable() {
  world().Get<AnimationSystem>().Add(*this);
  if (playAutomatically) Play();
}

void Animation::OnDisable() {
  playing_ = false;
  if (auto* system = world().Find<AnimationSystem>()) system->Remove(*this);
}

bool Animation::Begin(const AnimationClip* c) {
  // A null clip changes nothing, so whatever is playing goes on.
  if (c == nullptr) return false;
  ++serial_;
  playback_ = ClipPlayback(c);
  playing_ = true;
  playback_.SamplePose(pose_);
  writer_.Apply(gameObject(), pose_);
  return true;
}

bool Animation::Play() { return Begin(clip.get()); }

bool Animation::Play(std::string_view clipName) {
  if (clip && clip->name == clipName) return Begin(clip.get());
  for (const auto& c : clips) {
    if (c && c->name == clipName) return Begin(c.get());
  }
  return false;
}

void Animation::Stop() { playing_ = false; }

bool Animation::IsPlaying(std::string_view clipName) const {
  return playing_ && playback_.clip() != nullptr && playback_.clip()->name == clipName;
}

void Animation::Advance(float dt) {
  if (!playing_ || !IsActiveAndEnabled()) return;
  const uint64_t serial = serial_;
  Ref<Animation> self(this);
  playback_.Advance(dt, [&](const AnimationEvent& e) {
    DispatchAnimationEvent(gameObject(), e);
    return self && IsActiveAndEnabled() && playing_ && serial == serial_;
  });
  // self is tested first, because members must not be read once the component is gone. After a
  // restart, Begin has already applied the new clip's first pose.
  if (!self || serial != serial_ || !IsActiveAndEnabled()) return;
  playback_.SamplePose(pose_);
  writer_.Apply(gameObject(), pose_);
  if (playback_.finished()) playing_ = false;
}

}  // namespace delve::engine
