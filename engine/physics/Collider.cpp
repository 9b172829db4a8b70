/*
 * Registers colliders with the PhysicsSystem while they are enabled, and gives them their body
 * lookup, world centre and parameter hash.
 */
#include "engine/physics/Collider.h"

#include <cstring>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"

namespace delve::engine {

uint64_t HashFloats(uint64_t seed, const float* values, size_t count) {
  // FNV-1a over 32-bit words; the seed keeps shape types with equal values apart, or chains an
  // earlier hash.
  uint64_t h = seed ^ 0xcbf29ce484222325ull;
  for (size_t i = 0; i < count; ++i) {
    uint32_t bits = 0;
    std::memcpy(&bits, &values[i], sizeof bits);
    h ^= bits;
    h *= 0x100000001b3ull;
  }
  return h;
}

Rigidbody* Collider::attachedRigidbody() const {
  for (const Transform* t = &transform(); t != nullptr; t = t->parent()) {
    // A disabled body does not end the search; an enabled one further up can still be found.
    Rigidbody* body = t->gameObject().GetComponent<Rigidbody>();
    if (body != nullptr && body->IsActiveAndEnabled()) return body;
  }
  return nullptr;
}

Vec3 Collider::worldCenter() const {
  const Transform& t = transform();
  return t.position() + t.rotation() * (center * t.lossyScale());
}

void Collider::OnEnable() { world().Get<PhysicsSystem>().Register(*this); }

void Collider::OnDisable() {
  if (PhysicsSystem* system = world().Find<PhysicsSystem>()) system->Unregister(*this);
}

}  // namespace delve::engine
