#pragma once
#include <cstdint>
#include <memory>

#include "engine/core/Component.h"
#include "engine/math/MathUtil.h"

class btCollisionShape;

namespace delve::engine {

class PhysicsSystem;
class Rigidbody;

// Base of every collider. The object's layer is its physics layer; the collider scales with the
// object's lossy scale. Without a Rigidbody on the same object a collider is static: writing its
// transform simply moves it. Enable and disable with SetEnabled; isTrigger may change at any time.
class Collider : public Component {
 public:
  bool isTrigger = false;
  Vec3 center{0, 0, 0};  // local, in the object's unscaled axes (scaled with the object)

  // The nearest enabled Rigidbody on this object or an ancestor, or null.
  Rigidbody* attachedRigidbody() const;
  // World position of the collider's centre.
  Vec3 worldCenter() const;

  void OnEnable() override;
  void OnDisable() override;

 protected:
  friend class PhysicsSystem;
  // A Bullet shape for this collider at the given absolute scale, centred on the collider's
  // centre; null when the collider has no extent.
  virtual std::unique_ptr<btCollisionShape> CreateShape(Vec3 scale) const = 0;
  // Changes whenever a parameter that CreateShape reads changes.
  virtual uint64_t ShapeHash() const = 0;

 private:
  uint64_t physicsId_ = 0;
};

// Hash helpers for ShapeHash implementations.
uint64_t HashFloats(uint64_t seed, const float* values, size_t count);

}  // namespace delve::engine
