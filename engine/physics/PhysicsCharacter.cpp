// The character controller's move.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsImpl.h"
#include "engine/physics/Rigidbody.h"

namespace delve::engine {

// Moves the character's capsule by collide and slide, then writes the new position to its
// transform. The order matters: bodies are synced first, overlaps are pushed out, the motion is
// swept and slid, overlaps are pushed out again, and ground is looked for last. The lambdas share
// position, flags and ground, so surfaces met while pushing out count in the result just as sweep
// hits do.
int PhysicsSystem::Impl::MoveController(CharacterController& cc, Vec3 motion, bool* grounded) {
  SyncAll(false);
  Transform& t = cc.transform();
  const Vec3 scale = t.lossyScale();
  float r = 0.0f;
  float cylinder = 0.0f;
  cc.CapsuleSize(scale, 0.0f, &r, &cylinder);
  btCapsuleShape capsule(r, cylinder);
  const Vec3 offset = t.rotation() * (cc.center * scale);
  Vec3 position = t.position() + offset;
  const float skin = std::max(1e-3f, cc.skinWidth);
  const float cosSlope = std::cos(glm::radians(std::clamp(cc.slopeLimit, 0.0f, 90.0f)));
  const int layer = cc.gameObject().layer();
  const GameObject* self = &cc.gameObject();
  // Dynamic bodies never stop the character. The bodyKey test skips colliders below the controller
  // that Resolve keyed to it.
  auto blocks = [&](const Entry& other) {
    return other.object != self && other.bodyKey != &cc && other.body && !other.trigger &&
           other.role != Role::kDynamic && LayersCollide(layer, other.layer);
  };
  int flags = 0;
  bool ground = false;
  auto classify = [&](const btVector3& n) {
    // With a slope limit of 45, cosSlope is about 0.707, so a normal with y 0.8 is ground, -0.8 a
    // ceiling and 0.3 a side.
    if (n.y() >= cosSlope) {
      flags |= CharacterController::kCollidedBelow;
      ground = true;
    } else if (n.y() <= -cosSlope) {
      flags |= CharacterController::kCollidedAbove;
    } else {
      flags |= CharacterController::kCollidedSides;
    }
  };
  auto sweep = [&](Vec3 from, Vec3 delta, SweepCallback::Hit* out) {
    SweepCallback cb;
    cb.motion = ToBt(delta);
    cb.closestOnly = true;
    cb.accept = blocks;
    btTransform a = btTransform::getIdentity();
    btTransform b = btTransform::getIdentity();
    a.setOrigin(ToBt(from));
    b.setOrigin(ToBt(from + delta));
    dynamics->convexSweepTest(&capsule, a, b, cb, 0);
    if (cb.hits.empty()) return false;
    *out = *std::min_element(cb.hits.begin(), cb.hits.end(),
                             [](const auto& x, const auto& y) { return x.fraction < y.fraction; });
    return true;
  };
  auto depenetrate = [&] {
    for (int i = 0; i < 4; ++i) {
      btCollisionObject probe;
      probe.setCollisionShape(&capsule);
      btTransform pose = btTransform::getIdentity();
      pose.setOrigin(ToBt(position));
      probe.setWorldTransform(pose);
      PenetrationCallback cb;
      cb.probe = &probe;
      cb.accept = blocks;
      dynamics->contactTest(&probe, cb);
      if (cb.depth <= kPenetrationTolerance) return;
      classify(cb.normal);
      // A depth of 0.02 moves the capsule 0.0205; the extra half tolerance keeps the same overlap
      // from being found again.
      position += ToVec(cb.normal) * (cb.depth + 0.5f * kPenetrationTolerance);
    }
  };

  depenetrate();
  Vec3 remaining = motion;
  for (int i = 0; i < 4; ++i) {
    const float length = glm::length(remaining);
    if (length < 1e-6f) break;
    const Vec3 dir = remaining / length;
    SweepCallback::Hit hit{};
    if (!sweep(position, remaining, &hit)) {
      position += remaining;
      break;
    }
    const Vec3 n = ToVec(hit.normal);
    classify(hit.normal);
    // Stop a skin short of the surface, measured along its normal.
    const float facing = std::max(-glm::dot(dir, n), 0.25f);
    // With length 1, fraction 0.5 and skin 0.08, a head-on hit travels 0.42, and one at facing 0.5
    // travels 0.34. The 0.25 floor caps the back-off at four skins.
    const float travel = std::max(0.0f, length * hit.fraction - skin / facing);
    position += dir * travel;
    Vec3 left = dir * (length - travel);
    left -= n * glm::dot(left, n);
    remaining = left;
  }
  depenetrate();
  if (!ground) {
    SweepCallback::Hit hit{};
    // Sweeps stop a skin above the floor, so a level move may hit nothing below; two skins down
    // reach across that gap. This sets ground but leaves flags alone.
    if (sweep(position, Vec3(0.0f, -2.0f * skin, 0.0f), &hit) && hit.normal.y() >= cosSlope) {
      ground = true;
    }
  }
  t.SetPosition(position - offset);
  *grounded = ground;
  return flags;
}

}  // namespace delve::engine
