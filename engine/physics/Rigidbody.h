#pragma once
#include "engine/core/Component.h"
#include "engine/math/MathUtil.h"

class btRigidBody;

namespace delve::engine {

class PhysicsSystem;

enum class ForceMode {
  kForce,           // acts over one physics step: dv = F / m x step
  kAcceleration,    // like kForce, ignoring mass
  kImpulse,         // dv = F / m
  kVelocityChange,  // dv = F
};

// Bit mask values of Rigidbody::constraints.
struct RigidbodyConstraints {
  static constexpr int kNone = 0;
  static constexpr int kFreezePositionX = 1 << 1;
  static constexpr int kFreezePositionY = 1 << 2;
  static constexpr int kFreezePositionZ = 1 << 3;
  static constexpr int kFreezeRotationX = 1 << 4;
  static constexpr int kFreezeRotationY = 1 << 5;
  static constexpr int kFreezeRotationZ = 1 << 6;
  static constexpr int kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ;
  static constexpr int kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ;
  static constexpr int kFreezeAll = kFreezePosition | kFreezeRotation;
};

// Makes the colliders of its own object a body. Dynamic bodies are moved by the simulation and
// write their pose to the transform after each physics step; kinematic bodies follow their
// transform (written by the game) and still report contacts and triggers. The first enabled
// solid collider of the object carries the mass; the object's other colliders follow it.
// A Rigidbody with no collider on its object is not simulated.
class Rigidbody : public Component {
 public:
  float mass = 1.0f;
  float drag = 0.0f;
  float angularDrag = 0.05f;
  bool useGravity = true;
  bool isKinematic = false;
  int constraints = RigidbodyConstraints::kNone;

  Vec3 velocity() const;
  void SetVelocity(Vec3 velocity);
  Vec3 angularVelocity() const;  // radians per second, world axes
  void SetAngularVelocity(Vec3 angularVelocity);

  // Applied at the next physics step (ignored on kinematic bodies).
  void AddForce(Vec3 force, ForceMode mode = ForceMode::kForce);
  // Also turns the body about its centre of mass.
  void AddForceAtPosition(Vec3 force, Vec3 position, ForceMode mode = ForceMode::kForce);
  void AddTorque(Vec3 torque, ForceMode mode = ForceMode::kForce);

  bool IsSleeping() const;
  void WakeUp();

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsSystem;
  btRigidBody* body_ = nullptr;  // set by the physics system while it simulates this body
  Vec3 velocity_{0, 0, 0};
  Vec3 angularVelocity_{0, 0, 0};
  Vec3 pendingForce_{0, 0, 0};
  Vec3 pendingDeltaV_{0, 0, 0};
  Vec3 pendingTorque_{0, 0, 0};
  Vec3 pendingTorqueImpulse_{0, 0, 0};
};

}  // namespace delve::engine
