#pragma once

#include <cstdint>

#include "engine/navigation/NavGeometry.h"

namespace delve::engine {

// Supplies the level's static geometry for navigation-mesh builds. The physics facility
// registers one on the world's NavSystem (static, enabled, non-trigger colliders); tests and
// tools may register their own.
class NavGeometrySource {
 public:
  virtual ~NavGeometrySource() = default;
  // Appends the geometry of objects on layers in layer_mask (bit i = layer i).
  virtual void CollectNavGeometry(uint32_t layer_mask, NavGeometry& out) = 0;
  // Appends, in the order CollectNavGeometry gives them, the geometry that was there at the last
  // CollectNavGeometry and still is, where it may touch the box [lo, hi]. False when the source
  // cannot (the caller then collects everything).
  virtual bool CollectRemainingNavGeometryIn(uint32_t /*layer_mask*/, const glm::vec3& /*lo*/,
                                             const glm::vec3& /*hi*/, NavGeometry& /*out*/) {
    return false;
  }
};

}  // namespace delve::engine
