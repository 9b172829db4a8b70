/*
 * Holds the parts of Component that need the full GameObject and World types, mostly by forwarding
 * to them through the owning object.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace delve::engine {

Transform& Component::transform() const { return gameObject_->transform(); }
World& Component::world() const { return gameObject_->world(); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Without an object there is no world to tell, so only the flag changes.
  if (gameObject_ != nullptr) world().OnComponentEnabledChanged(*this);
}

bool Component::IsActiveAndEnabled() const {
  return enabled_ && awoken_ && !destroyed_ && gameObject_ != nullptr && !gameObject_->dormant_ &&
         gameObject_->activeInHierarchy();
}

// Running a base version proves there is no override, so its bit is set.
void Component::Update() { noCallbacks_ |= kNoUpdate; }
void Component::FixedUpdate() { noCallbacks_ |= kNoFixedUpdate; }
void Component::LateUpdate() { noCallbacks_ |= kNoLateUpdate; }

void Component::StartRoutine(Routine routine) { world().StartRoutine(*this, std::move(routine)); }
void Component::StopAllRoutines() { world().StopRoutines(*this); }

}  // namespace delve::engine
