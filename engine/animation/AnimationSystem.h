#pragma once
// Advances every enabled Animator, then every enabled Animation, in the order they were enabled,
// once per frame (OnAnimate).
#include <vector>

#include "engine/core/RefList.h"
#include "engine/core/Subsystem.h"

namespace delve::engine {

class Animation;
class Animator;

class AnimationSystem : public Subsystem {
 public:
  using Subsystem::Subsystem;

  void Add(Animator& animator);
  void Remove(Animator& animator);
  void Add(Animation& animation);
  void Remove(Animation& animation);

  void OnAnimate(float dt) override;

 private:
  RefList<Animator> animators_;
  RefList<Animation> animations_;
};

}  // namespace delve::engine
