#pragma once
#include "engine/physics/Collider.h"

namespace delve::engine {

// An upright capsule moved by Move with collide-and-slide: it stops a skin short of static and
// kinematic colliders and slides along them; it is not blocked by triggers or by dynamic bodies
// (it pushes those). It enters triggers like any body, and makes contacts with what it touches
// within its skin. isTrigger is ignored. Disable it (SetEnabled(false)) to teleport by writing
// the transform; the next Move starts from wherever the transform is.
class CharacterController : public Collider {
 public:
  static constexpr int kCollidedSides = 1;
  static constexpr int kCollidedAbove = 2;
  static constexpr int kCollidedBelow = 4;

  float radius = 0.5f;
  float height = 2.0f;  // including both caps
  float skinWidth = 0.08f;
  float slopeLimit = 45.0f;  // degrees; steeper surfaces are walls, not ground

  // Moves by `motion` (world units) this call; returns the kCollided* flags of what it hit.
  int Move(Vec3 motion);
  bool isGrounded() const { return grounded_; }
  int collisionFlags() const { return flags_; }
  // Displacement of the last Move divided by the frame time.
  Vec3 velocity() const { return velocity_; }

 protected:
  std::unique_ptr<btCollisionShape> CreateShape(Vec3 scale) const override;
  uint64_t ShapeHash() const override;

 private:
  friend class PhysicsSystem;
  // The capsule at an absolute scale, grown by `grow` all round.
  void CapsuleSize(Vec3 scale, float grow, float* radiusOut, float* cylinderOut) const;
  bool grounded_ = false;
  int flags_ = 0;
  Vec3 velocity_{0, 0, 0};
};

}  // namespace delve::engine
