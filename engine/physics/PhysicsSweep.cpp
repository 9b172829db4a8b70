// Kinematic bodies swept from their last pose to their new one.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsImpl.h"
#include "engine/physics/Rigidbody.h"

namespace delve::engine {

void PhysicsSystem::Impl::SweepKinematic(Entry& e) {
  // The sweep test accepts convex shapes only, and the static_cast below relies on this check.
  if (!e.shape->isConvex()) return;
  btTransform to = e.body->getWorldTransform();
  btTransform from = e.stepPose;
  // Both ends use the new rotation, so the sweep is a pure translation and turning during the step
  // is not swept.
  from.setRotation(to.getRotation());
  const btVector3 motion = to.getOrigin() - from.getOrigin();
  if (motion.length2() < 1e-10f || motion.length2() > kTeleportDistance * kTeleportDistance) {
    return;
  }
  SweepCallback cb;
  cb.motion = motion;
  cb.accept = [&](const Entry& other) {
    return &other != &e && other.body && other.role != Role::kDynamic && ShouldPair(e, other) &&
           !IsTouching(MakeKey(e.id, other.id));
  };
  dynamics->convexSweepTest(static_cast<const btConvexShape*>(e.shape.get()), from, to, cb, 0);
  // Hits at equal fractions are ordered by id, so the outcome does not depend on the order in
  // which Bullet reports them.
  std::stable_sort(cb.hits.begin(), cb.hits.end(), [](const auto& a, const auto& b) {
    return a.fraction != b.fraction ? a.fraction < b.fraction : a.entry->id < b.entry->id;
  });
  // Triggers nearer than the first solid hit are recorded and passed; that solid hit ends the
  // loop, so nothing behind it is recorded.
  for (const auto& hit : cb.hits) {
    const bool trigger = e.trigger || hit.entry->trigger;
    sweepTouches.push_back(
        {e.id, hit.entry->id, trigger, {ToVec(hit.point), ToVec(hit.normal), 0.0f}});
    if (trigger) continue;
    // Points backwards: a motion of 4 units hit at fraction 0.25 gives -3, leaving the body 1 unit
    // from its start.
    const btVector3 back = motion * (hit.fraction - 1.0f);
    to.setOrigin(to.getOrigin() + back);
    e.body->setWorldTransform(to);
    e.body->setInterpolationWorldTransform(to);
    dynamics->updateSingleAabb(e.body.get());
    // Move the body, not just this collider, when the collider sits on a child of it.
    Transform& moved = e.bodyObject ? e.bodyObject->transform() : e.collider->transform();
    moved.SetPosition(moved.position() + ToVec(back));
    // Read again after the write above, so the stored version matches the corrected transform.
    e.chainVersion = ChainVersion(e.collider->transform());
    break;
  }
}

}  // namespace delve::engine
