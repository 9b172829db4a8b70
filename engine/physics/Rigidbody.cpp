/*
 * Keeps a Rigidbody's velocities and pending forces, and talks to its Bullet body while one is
 * attached. Velocity setters write the local copy and then the body, if there is one; getters
 * prefer the body. Forces and torques are only summed here, and wait in their accumulators for the
 * physics step.
 */
#include "engine/physics/Rigidbody.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsSystem.h"

namespace delve::engine {
namespace {

Vec3 ToVec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }

}  // namespace

Vec3 Rigidbody::velocity() const { return body_ ? ToVec(body_->getLinearVelocity()) : velocity_; }

void Rigidbody::SetVelocity(Vec3 velocity) {
  velocity_ = velocity;
  if (body_ == nullptr) return;
  // Wakes the body first, since Bullet does not move a sleeping one.
  body_->activate(true);
  body_->setLinearVelocity(ToBt(velocity));
}

Vec3 Rigidbody::angularVelocity() const {
  return body_ ? ToVec(body_->getAngularVelocity()) : angularVelocity_;
}

void Rigidbody::SetAngularVelocity(Vec3 angularVelocity) {
  angularVelocity_ = angularVelocity;
  if (body_ == nullptr) return;
  body_->activate(true);
  body_->setAngularVelocity(ToBt(angularVelocity));
}

void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
  // The lower bound keeps the division for impulses away from zero and negative masses.
  const float m = std::max(mass, PhysicsSystem::kMinMass);
  switch (mode) {
    case ForceMode::kForce:
      pendingForce_ += force;
      break;
    case ForceMode::kAcceleration:
      // Scaling by mass cancels the later division by it: an acceleration of 3 on mass 2 is stored
      // as force 6.
      pendingForce_ += force * m;
      break;
    case ForceMode::kImpulse:
      pendingDeltaV_ += force / m;
      break;
    case ForceMode::kVelocityChange:
      pendingDeltaV_ += force;
      break;
  }
}

// Splits the push into a force and the torque of its lever arm: (0, 10, 0) applied 1 unit along +x
// from the centre adds torque (0, 0, 10). Without a body, the transform's position stands for the
// centre of mass.
void Rigidbody::AddForceAtPosition(Vec3 force, Vec3 position, ForceMode mode) {
  AddForce(force, mode);
  const Vec3 centerOfMass =
      body_ ? ToVec(body_->getCenterOfMassPosition()) : transform().position();
  AddTorque(glm::cross(position - centerOfMass, force), mode);
}

void Rigidbody::AddTorque(Vec3 torque, ForceMode mode) {
  const float m = std::max(mass, PhysicsSystem::kMinMass);
  switch (mode) {
    case ForceMode::kForce:
      pendingTorque_ += torque;
      break;
    case ForceMode::kAcceleration:
      pendingTorque_ += torque * m;
      break;
    case ForceMode::kImpulse:
      pendingTorqueImpulse_ += torque;
      break;
    case ForceMode::kVelocityChange:
      pendingTorqueImpulse_ += torque * m;
      break;
  }
}

bool Rigidbody::IsSleeping() const { return body_ != nullptr && !body_->isActive(); }

void Rigidbody::WakeUp() {
  if (body_ != nullptr) body_->activate(true);
}

void Rigidbody::OnEnable() { world().Get<PhysicsSystem>().OnBodiesChanged(gameObject()); }

void Rigidbody::OnDisable() {
  // Find may return null, and then there are no colliders to re-attach.
  if (PhysicsSystem* system = world().Find<PhysicsSystem>()) system->OnBodiesChanged(gameObject());
}

}  // namespace delve::engine
