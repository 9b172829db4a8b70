#pragma once
// A tween set up in a template: what it animates, to what value, how long, how it eases and loops.
// It is made when the component starts (paused unless autoPlay) and is never removed when it
// completes unless autoKill is set, so it can be played backwards and restarted any number of
// times (doors, pads, props).
//
// The methods without an id act on this component's tween. Those taking an id act on every
// TweenAnimation of the same object whose `id` equals it (this one included).
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/MathUtil.h"
#include "engine/tween/TweenSystem.h"

namespace delve::engine {

enum class TweenAnimationType {
  kPosition,  // world position
  kLocalPosition,
  kRotation,  // world Euler angles, the short way
  kLocalRotation,
  kScale,  // local scale
  kAlpha,  // opacity of the target's alpha component; endValue.x
};

class TweenAnimation : public Component {
 public:
  std::string id;
  TweenAnimationType type = TweenAnimationType::kLocalPosition;
  Ref<GameObject> target;  // the object animated; this object when unset
  Vec3 endValue{0, 0, 0};
  float duration = 1.0f;
  Ease ease = kDefaultEase;
  int loops = 1;  // -1: forever
  LoopType loopType = LoopType::kRestart;
  bool isRelative = false;
  bool isFrom = false;
  float delay = 0.0f;
  bool autoPlay = true;
  bool autoKill = false;

  void DOPlay();
  void DOPause();
  void DOPlayForward();
  void DOPlayBackwards();
  void DORestart();
  void DOComplete();
  void DOKill();

  void DOPlay(std::string_view matchingId);
  void DOPause(std::string_view matchingId);
  void DOPlayForward(std::string_view matchingId);
  void DOPlayBackwards(std::string_view matchingId);
  void DORestart(std::string_view matchingId);

  // The live tween (made on first use if the component has not started yet); null once killed
  // or when the target has nothing to animate.
  Tween* tween();

  void Start() override;
  void OnDestroy() override;

 private:
  TweenSystem::Handle Create();
  template <class Fn>
  void ForMatching(std::string_view matchingId, Fn fn);

  TweenSystem::Handle tween_;
  bool created_ = false;
};

}  // namespace delve::engine
