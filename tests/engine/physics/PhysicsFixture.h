/*
 * Builds small physics scenes and records what happens in them, for tests to check afterwards. The
 * object helpers put colliders into a World, Frames advances it, and Recorder and StepCounter
 * gather messages and steps through the component callbacks. References they return point to
 * objects the World created, so use them only while it and the object live.
 */
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace delve::engine::testing {

// Counts every physics message its object receives and keeps the first contacts.
class Recorder : public Component {
 public:
  int collisionEnters = 0;
  int collisionExits = 0;
  int triggerEnters = 0;
  int triggerStays = 0;
  int triggerExits = 0;
  std::vector<ContactPoint> firstContacts;
  // Stays are only counted, not logged, so an exact comparison of the log does not depend on the
  // number of steps.
  std::vector<std::string> log;  // "enter:Other", "exit:Other", "tenter:Other", "texit:Other"
  std::function<void(const Collision&)> onCollisionEnter;
  std::function<void(Collider&)> onTriggerEnter;

  void OnCollisionEnter(const Collision& c) override {
    // The post-increment lets only the first enter copy its contacts; later ones leave them
    // unchanged.
    if (collisionEnters++ == 0) firstContacts = c.contacts;
    log.push_back("enter:" + c.gameObject->name());
    // Runs last, so the callback already sees this message counted and logged.
    if (onCollisionEnter) onCollisionEnter(c);
  }
  void OnCollisionExit(const Collision& c) override {
    ++collisionExits;
    log.push_back("exit:" + c.gameObject->name());
  }
  void OnTriggerEnter(Collider& other) override {
    ++triggerEnters;
    log.push_back("tenter:" + other.gameObject().name());
    if (onTriggerEnter) onTriggerEnter(other);
  }
  void OnTriggerStay(Collider&) override { ++triggerStays; }
  void OnTriggerExit(Collider& other) override {
    ++triggerExits;
    log.push_back("texit:" + other.gameObject().name());
  }
};

// Counts physics steps.
class StepCounter : public Component {
 public:
  int steps = 0;
  void FixedUpdate() override { ++steps; }
};

inline constexpr float kFrame = 1.0f / 60.0f;

// Adds no Rigidbody: the box is static unless the caller adds one. The size is in full edge
// lengths, not half extents.
inline GameObject& Box(World& world, const std::string& name, Vec3 position, Vec3 size,
                       int layer = 0) {
  GameObject& o = world.CreateObject(name);
  o.SetLayer(layer);
  o.transform().SetPosition(position);
  o.AddComponent<BoxCollider>().size = size;
  return o;
}
// The floor: top face at y = 0.
inline GameObject& Floor(World& world, int layer = 0) {
  // Centre -0.5 plus half the height of 1 puts the top at 0.
  return Box(world, "Floor", {0, -0.5f, 0}, {40, 1, 40}, layer);
}
inline GameObject& Ball(World& world, const std::string& name, Vec3 position, float radius,
                        bool gravity = true) {
  GameObject& o = world.CreateObject(name);
  o.transform().SetPosition(position);
  o.AddComponent<SphereCollider>().radius = radius;
  // Without gravity the body is still dynamic, not kinematic.
  o.AddComponent<Rigidbody>().useGravity = gravity;
  return o;
}
inline void Frames(World& world, int count) {
  for (int i = 0; i < count; ++i) world.Step(kFrame);
}
inline bool Near(Vec3 a, Vec3 b, float tolerance = 1e-3f) {
  // Compares the distance between the points, not each axis; a NaN fails.
  return glm::length(a - b) <= tolerance;
}

}  // namespace delve::engine::testing
