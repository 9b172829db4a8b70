/*
 * Turns the scene's colliders into boxes for a NavGeometry and records each accepted collider with
 * its world bounds. A full collection replaces that record along with its layer mask. The region
 * query then walks the record instead of the scene and repeats the acceptance test, so colliders
 * disabled since drop out, while new ones stay unseen until the next full collection.
 */
#include "engine/navigation/ColliderNavGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/World.h"
#include "engine/navigation/NavGeometry.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/SphereCollider.h"

namespace delve::engine {

bool ColliderNavGeometry::Add(Collider& collider, uint32_t layer_mask, NavGeometry& out,
                              Collected* bounds) {
  if (!collider.IsActiveAndEnabled() || collider.isTrigger) return false;
  if (collider.attachedRigidbody() != nullptr) return false;
  if (dynamic_cast<CharacterController*>(&collider) != nullptr) return false;
  const GameObject& object = collider.gameObject();
  // Layer n is bit n of the mask, so the layer must lie in 0 to 31 for the shift to be defined.
  if ((layer_mask & (1u << static_cast<uint32_t>(object.layer()))) == 0) return false;
  const Transform& t = collider.transform();
  const Vec3 scale = glm::abs(t.lossyScale());
  Vec3 halfExtents(0.5f);
  if (auto* box = dynamic_cast<BoxCollider*>(&collider)) {
    halfExtents = box->size * 0.5f;
  } else if (auto* sphere = dynamic_cast<SphereCollider*>(&collider)) {
    halfExtents = Vec3(sphere->radius);
  } else if (auto* capsule = dynamic_cast<CapsuleCollider*>(&collider)) {
    halfExtents = Vec3(capsule->radius);
    // A capsule's half height never falls below its radius: radius 0.5 and height 2 give 1 along
    // the axis, height 0.6 gives 0.5.
    halfExtents[std::clamp(capsule->direction, 0, 2)] =
        std::max(capsule->radius, capsule->height * 0.5f);
  }
  const Vec3 centre = collider.worldCenter();
  const Quat rotation = t.rotation();
  out.AddBox(centre, halfExtents * scale, rotation);
  if (bounds != nullptr) {
    const glm::mat3 turn = glm::mat3_cast(rotation);
    const Vec3 half = halfExtents * scale;
    Vec3 reach;
    for (int axis = 0; axis < 3; ++axis) {
      // Each local half size adds its share along the world axis: half sizes (1, 1, 0) turned 45
      // degrees about z reach about 1.41 in x and y.
      reach[axis] = std::abs(turn[0][axis]) * half.x + std::abs(turn[1][axis]) * half.y +
                    std::abs(turn[2][axis]) * half.z;
    }
    bounds->collider = &collider;
    bounds->lo = centre - reach;
    bounds->hi = centre + reach;
  }
  return true;
}

void ColliderNavGeometry::CollectNavGeometry(uint32_t layer_mask, NavGeometry& out) {
  collected_.clear();
  collectedMask_ = layer_mask;
  hasCollected_ = true;
  const std::vector<Collider*> colliders = world_.FindObjectsOfType<Collider>();
  out.ReserveBoxes(colliders.size());
  collected_.reserve(colliders.size());
  for (Collider* collider : colliders) {
    Collected bounds;
    if (Add(*collider, layer_mask, out, &bounds)) collected_.push_back(std::move(bounds));
  }
}

std::string ColliderNavGeometry::OutermostObject() const {
  const Collider* outermost = nullptr;
  float reach = -1.0f;
  for (const Collected& c : collected_) {
    if (!c.collider) continue;
    float r = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
      r = std::max({r, std::abs(c.lo[axis]), std::abs(c.hi[axis])});
      // Comparisons with NaN are false, so max alone could miss a broken bound; infinity makes it
      // win.
      if (!std::isfinite(c.lo[axis]) || !std::isfinite(c.hi[axis]))
        r = std::numeric_limits<float>::infinity();
    }
    if (r > reach) {
      reach = r;
      outermost = c.collider.get();
    }
  }
  if (outermost == nullptr) return {};
  std::string path;
  for (const Transform* t = &outermost->transform(); t != nullptr; t = t->parent())
    path = t->gameObject().name() + (path.empty() ? "" : "/" + path);
  return path;
}

bool ColliderNavGeometry::CollectRemainingNavGeometryIn(uint32_t layer_mask, const glm::vec3& lo,
                                                        const glm::vec3& hi, NavGeometry& out) {
  if (!hasCollected_ || layer_mask != collectedMask_) return false;
  std::erase_if(collected_, [](const Collected& c) { return !c.collider; });
  for (const Collected& c : collected_) {
    // Height is ignored and touching edges count as overlap. The bounds date from the collection,
    // so this relies on the colliders not having moved since.
    if (c.hi.x < lo.x || c.lo.x > hi.x || c.hi.z < lo.z || c.lo.z > hi.z) continue;
    Add(*c.collider, layer_mask, out, nullptr);
  }
  return true;
}

}  // namespace delve::engine
