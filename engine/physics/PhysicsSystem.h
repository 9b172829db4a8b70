#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Subsystem.h"
#include "engine/math/MathUtil.h"

namespace delve::engine {

class CharacterController;
class GameObject;
class Collider;

inline constexpr uint32_t kAllLayers = 0xffffffffu;

struct RaycastHit {
  Collider* collider = nullptr;
  Vec3 point{0, 0, 0};
  Vec3 normal{0, 0, 0};
  float distance = 0.0f;
};

// The world's physics, backed by Bullet: one simulation step per fixed step, then contact and
// trigger messages to the components of both objects of each pair.
//
// Messages: OnCollisionEnter/Exit for solid pairs, OnTriggerEnter/Stay/Exit when either collider
// is a trigger; Stay every physics step while inside, Exit also when the other collider is
// disabled, destroyed or deactivated. A pair reports only when at least one side has a Rigidbody
// or is a CharacterController, its layers collide, and the two colliders are on different objects.
// Kinematic bodies are swept from their pose at the last step to their new one, so a fast body
// stops at (and reports) the first solid static or kinematic collider on the way instead of
// passing through it; triggers it crosses are entered. A move of more than 5 units in one step
// counts as a teleport and is not swept. Messages go to the collider's object, and also to its
// rigidbody's object when that is an ancestor.
//
// Objects created, moved, enabled, disabled or destroyed inside a message take effect after the
// dispatch: the pointers a message hands out stay valid during the call.
class PhysicsSystem : public Subsystem {
 public:
  static constexpr float kMinMass = 1e-4f;

  explicit PhysicsSystem(World& world);
  ~PhysicsSystem() override;

  void OnFixedStep(float step) override;

  Vec3 gravity() const { return gravity_; }
  void SetGravity(Vec3 gravity);

  // Layers 0..31; every pair collides until told otherwise.
  void SetLayerCollision(int a, int b, bool collide);
  bool LayersCollide(int a, int b) const;

  // Colliders on a layer of `layerMask` that reach into the sphere (touching its surface is not
  // enough), each once, in registration order. Triggers are included unless asked otherwise.
  std::vector<Collider*> OverlapSphere(Vec3 center, float radius, uint32_t layerMask = kAllLayers,
                                       bool includeTriggers = true);
  // The nearest collider along the ray within maxDistance; `direction` need not be unit length.
  bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask = kAllLayers,
               RaycastHit* hit = nullptr, bool includeTriggers = true);

  // Brings Bullet up to date with transforms written since the last step (queries do this).
  void SyncTransforms();

  // Number of colliders present in the simulation.
  size_t BodyCount() const;

  // Called by the components.
  void Register(Collider& collider);
  void Unregister(Collider& collider);
  // A rigidbody on `object` was enabled or disabled: the colliders there and below re-attach.
  void OnBodiesChanged(const GameObject& object);
  int MoveController(CharacterController& controller, Vec3 motion, bool* grounded);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  Vec3 gravity_{0.0f, -9.81f, 0.0f};
};

}  // namespace delve::engine
