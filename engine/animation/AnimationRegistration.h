#pragma once

namespace delve::engine {

class ComponentRegistry;

// Animator and Animation; the data assets AnimatorController and AnimationClip with their records
// and enumerations.
void RegisterAnimationComponents(ComponentRegistry& registry);

}  // namespace delve::engine
