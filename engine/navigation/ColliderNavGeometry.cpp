#include "engine/navigation/ColliderNavGeometry.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/navigation/NavGeometry.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/SphereCollider.h"

namespace delve::engine {

void ColliderNavGeometry::CollectNavGeometry(uint32_t layer_mask, NavGeometry& out) {
  for (Collider* collider : world_.FindObjectsOfType<Collider>()) {
    if (!collider->IsActiveAndEnabled() || collider->isTrigger) continue;
    if (collider->attachedRigidbody() != nullptr) continue;
    if (dynamic_cast<CharacterController*>(collider) != nullptr) continue;
    const GameObject& object = collider->gameObject();
    if ((layer_mask & (1u << static_cast<uint32_t>(object.layer()))) == 0) continue;
    const Transform& t = collider->transform();
    const Vec3 scale = glm::abs(t.lossyScale());
    Vec3 halfExtents(0.5f);
    if (auto* box = dynamic_cast<BoxCollider*>(collider)) {
      halfExtents = box->size * 0.5f;
    } else if (auto* sphere = dynamic_cast<SphereCollider*>(collider)) {
      halfExtents = Vec3(sphere->radius);
    } else if (auto* capsule = dynamic_cast<CapsuleCollider*>(collider)) {
      halfExtents = Vec3(capsule->radius);
      halfExtents[std::clamp(capsule->direction, 0, 2)] = std::max(capsule->radius, capsule->height * 0.5f);
    }
    out.AddBox(collider->worldCenter(), halfExtents * scale, t.rotation());
  }
}

}  // namespace delve::engine
