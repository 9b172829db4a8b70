/*
 * Searches an object's components in order, passing over destroyed ones, for the first whose alpha
 * can be reached, either through IAlphaTarget or through a probe.
 */
#include "engine/tween/TweenAlpha.h"

#include "engine/core/GameObject.h"

namespace delve::engine {

std::optional<AlphaAccessor> TweenAlpha::Find(GameObject& object) const {
  for (const auto& component : object.components()) {
    if (component->IsDestroyed()) continue;
    if (auto* target = dynamic_cast<IAlphaTarget*>(component.get())) {
      Ref<IAlphaTarget> ref(target);
      AlphaAccessor a;
      // Both closures test the reference on each call: an empty one reads as 0 and ignores writes.
      a.get = [ref] { return ref ? ref->GetAlpha() : 0.0f; };
      a.set = [ref](float v) {
        if (IAlphaTarget* live = ref.get()) live->SetAlpha(v);
      };
      a.owner = component.get();
      return a;
    }
    for (const Probe& probe : probes_) {
      if (auto found = probe(*component)) return found;
    }
  }
  return std::nullopt;
}

}  // namespace delve::engine
