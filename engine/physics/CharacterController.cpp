#include "engine/physics/CharacterController.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/physics/PhysicsSystem.h"

namespace delve::engine {

void CharacterController::CapsuleSize(Vec3 scale, float grow, float* radiusOut,
                                      float* cylinderOut) const {
  const Vec3 s = glm::abs(scale);
  const float r = std::max(1e-3f, std::abs(radius) * std::max(s.x, s.z));
  *radiusOut = r + grow;
  *cylinderOut = std::max(0.0f, std::abs(height) * s.y - 2.0f * r);
}

std::unique_ptr<btCollisionShape> CharacterController::CreateShape(Vec3 scale) const {
  // The capsule kept in the world is grown by the skin: the controller stops a skin short of
  // what it walks into, and still has to touch it and its triggers.
  float r = 0.0f;
  float cylinder = 0.0f;
  CapsuleSize(scale, std::max(0.0f, skinWidth), &r, &cylinder);
  return std::make_unique<btCapsuleShape>(r, cylinder);
}

uint64_t CharacterController::ShapeHash() const {
  const float values[3] = {radius, height, skinWidth};
  return HashFloats(5, values, 3);
}

int CharacterController::Move(Vec3 motion) {
  if (!IsActiveAndEnabled()) return 0;
  const Vec3 before = transform().position();
  flags_ = world().Get<PhysicsSystem>().MoveController(*this, motion, &grounded_);
  const float dt = world().time().deltaTime;
  velocity_ = dt > 0.0f ? (transform().position() - before) / dt : Vec3(0.0f);
  return flags_;
}

}  // namespace delve::engine
