#pragma once
// A simple clip player: plays one clip at a time on its object, with the clip's curves and events
// (AnimationEventReceiver.h). With playAutomatically the default clip starts whenever the
// component is enabled. A clip that does not loop stops at its end, holding its last pose.
#include <memory>
#include <string_view>
#include <vector>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/ClipPlayback.h"
#include "engine/core/Component.h"

namespace delve::engine {

class Animation : public Component {
 public:
  std::shared_ptr<const AnimationClip> clip;                // the default clip
  std::vector<std::shared_ptr<const AnimationClip>> clips;  // others, by their name
  bool playAutomatically = true;

  // Plays the default clip from its start; false when there is none.
  bool Play();
  // Plays the clip of that name (the default clip or one of `clips`); false when unknown.
  bool Play(std::string_view clipName);
  void Stop();
  bool IsPlaying() const { return playing_; }
  bool IsPlaying(std::string_view clipName) const;

  // One frame; called by AnimationSystem.
  void Advance(float dt);

  void OnEnable() override;
  void OnDisable() override;

 private:
  bool Begin(const AnimationClip* c);

  ClipPlayback playback_;
  bool playing_ = false;
  uint64_t serial_ = 0;
  PoseWriter writer_;
  std::vector<PoseValue> pose_;
};

}  // namespace delve::engine
