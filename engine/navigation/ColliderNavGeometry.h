#pragma once
#include "engine/navigation/NavGeometrySource.h"

namespace delve::engine {

class World;

// The level geometry navigation is built from by default: every static (no rigidbody), enabled,
// solid collider on an active object of the chosen layers. Boxes go in as boxes; other shapes
// as their bounding boxes, which is all a flat mine needs.
class ColliderNavGeometry : public NavGeometrySource {
 public:
  explicit ColliderNavGeometry(World& world) : world_(world) {}
  void CollectNavGeometry(uint32_t layer_mask, NavGeometry& out) override;

 private:
  World& world_;
};

}  // namespace delve::engine
