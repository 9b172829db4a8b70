#pragma once
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/MathUtil.h"
#include "engine/navigation/NavGeometrySource.h"

namespace delve::engine {

class Collider;
class World;

// The level geometry navigation is built from by default: every static (no rigidbody), enabled,
// solid collider on an active object of the chosen layers. Boxes go in as boxes; other shapes
// as their bounding boxes, which is all a flat mine needs.
class ColliderNavGeometry : public NavGeometrySource {
 public:
  explicit ColliderNavGeometry(World& world) : world_(world) {}
  void CollectNavGeometry(uint32_t layer_mask, NavGeometry& out) override;
  // From the colliders of the last full collection, without searching the scene: what a change
  // that only removes or switches off colliders (a broken block) leaves.
  bool CollectRemainingNavGeometryIn(uint32_t layer_mask, const glm::vec3& lo, const glm::vec3& hi,
                                     NavGeometry& out) override;
  // The object of the last collection whose collider reaches farthest from the origin (or is
  // not finite), as its path from the root ("Level/Floor"): the one to blame when the geometry
  // is out of range. Empty when nothing was collected.
  std::string OutermostObject() const;

 private:
  struct Collected {
    Ref<Collider> collider;
    Vec3 lo, hi;  // world bounds when collected
  };
  // Adds the collider's box when it counts as level geometry; false otherwise.
  static bool Add(Collider& collider, uint32_t layer_mask, NavGeometry& out, Collected* bounds);

  World& world_;
  std::vector<Collected> collected_;
  uint32_t collectedMask_ = 0;
  bool hasCollected_ = false;
};

}  // namespace delve::engine
