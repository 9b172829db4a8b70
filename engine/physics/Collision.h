#pragma once
#include <cstddef>
#include <vector>

#include "engine/math/MathUtil.h"

namespace delve::engine {

class Collider;
class GameObject;
class Rigidbody;

// One point of a contact, seen from the receiving object.
struct ContactPoint {
  Vec3 point{0, 0, 0};
  // Unit normal pointing away from the other collider, toward the receiver.
  Vec3 normal{0, 0, 0};
  float separation = 0.0f;  // negative while penetrating
};

// What OnCollisionEnter / OnCollisionExit receive. The pointers stay valid during the call only.
struct Collision {
  Collider* collider = nullptr;      // the other collider
  GameObject* gameObject = nullptr;  // the other collider's object
  Rigidbody* rigidbody = nullptr;    // the other collider's rigidbody, if any
  // The receiver's velocity minus the other's, in the physics step that raised the event.
  Vec3 relativeVelocity{0, 0, 0};
  // Empty on exit.
  std::vector<ContactPoint> contacts;

  size_t contactCount() const { return contacts.size(); }
  const ContactPoint& GetContact(size_t index) const { return contacts.at(index); }
};

}  // namespace delve::engine
