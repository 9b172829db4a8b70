/*
 * Keeps the lists of running animators and animations and moves each list on by the frame's time
 * step.
 */
#include "engine/animation/AnimationSystem.h"

#include <algorithm>

#include "engine/animation/Animation.h"
#include "engine/animation/Animator.h"

namespace delve::engine {
namespace {

template <class T>
void AdvanceAll(RefList<T>& list, float dt) {
  // Event handlers may enable or disable animators: walk a copy.
  const std::vector<Ref<T>> snapshot = list.Items();
  for (const Ref<T>& r : snapshot) {
    // The reference is null if an earlier handler destroyed the object. One merely disabled is
    // still in the copy, and Animator::Advance turns it away itself.
    if (T* live = r.get()) live->Advance(dt);
  }
  list.Prune();
}

}  // namespace

void AnimationSystem::Add(Animator& animator) { animators_.Add(animator); }
void AnimationSystem::Remove(Animator& animator) { animators_.Remove(animator); }
void AnimationSystem::Add(Animation& animation) { animations_.Add(animation); }
void AnimationSystem::Remove(Animation& animation) { animations_.Remove(animation); }

void AnimationSystem::OnAnimate(float dt) {
  AdvanceAll(animators_, dt);
  AdvanceAll(animations_, dt);
}

}  // namespace delve::engine
