#pragma once

namespace delve::engine {

class ComponentRegistry;

// TweenAnimation and the enumerations Ease, LoopType and TweenAnimationType.
void RegisterTweenComponents(ComponentRegistry& registry);

}  // namespace delve::engine
