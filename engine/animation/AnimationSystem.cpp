#include "engine/animation/AnimationSystem.h"

#include <algorithm>

#include "engine/animation/Animation.h"
#include "engine/animation/Animator.h"
#include "engine/core/RefList.h"

namespace delve::engine {
namespace {

template <class T>
void AdvanceAll(std::vector<Ref<T>>& list, float dt) {
  // Event handlers may enable or disable animators: walk a copy.
  const std::vector<Ref<T>> snapshot = list;
  for (const Ref<T>& r : snapshot) {
    if (T* live = r.get()) live->Advance(dt);
  }
  std::erase_if(list, [](const Ref<T>& r) { return !r; });
}

}  // namespace

void AnimationSystem::Add(Animator& animator) { AddOnce(animators_, animator); }
void AnimationSystem::Remove(Animator& animator) { RemoveFrom(animators_, animator); }
void AnimationSystem::Add(Animation& animation) { AddOnce(animations_, animation); }
void AnimationSystem::Remove(Animation& animation) { RemoveFrom(animations_, animation); }

void AnimationSystem::OnAnimate(float dt) {
  AdvanceAll(animators_, dt);
  AdvanceAll(animations_, dt);
}

}  // namespace delve::engine
