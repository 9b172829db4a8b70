// Sphere overlaps and ray casts.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsImpl.h"
#include "engine/physics/Rigidbody.h"

namespace delve::engine {

// Tests a temporary sphere object against the Bullet world, gathers the ids of the entries it
// touches, then turns those ids into colliders.
std::vector<Collider*> PhysicsSystem::Impl::OverlapSphere(Vec3 center, float radius, uint32_t mask,
                                                          bool triggers) {
  std::vector<Collider*> out;
  // Written as a negation so that a NaN radius is refused along with zero and negative ones.
  if (!(radius > 0.0f)) return out;
  SyncAll(false);
  btSphereShape sphere(radius);
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  btTransform pose = btTransform::getIdentity();
  pose.setOrigin(ToBt(center));
  probe.setWorldTransform(pose);
  PenetrationCallback cb;
  cb.probe = &probe;
  cb.accept = [&](const Entry& e) {
    return ((mask >> e.layer) & 1u) != 0 && (triggers || !e.trigger);
  };
  dynamics->contactTest(&probe, cb);
  // One entry can be reported several times, so sorting and removing repeats leaves each id once
  // in ascending order: 7, 3, 7 becomes 3, 7.
  std::sort(cb.ids.begin(), cb.ids.end());
  cb.ids.erase(std::unique(cb.ids.begin(), cb.ids.end()), cb.ids.end());
  for (uint64_t id : cb.ids) {
    if (Entry* e = Find(id); e != nullptr && e->alive) out.push_back(e->collider);
  }
  return out;
}

bool PhysicsSystem::Impl::Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t mask,
                                  RaycastHit* hit, bool triggers) {
  const float length = glm::length(direction);
  // The length is a divisor below, so near-zero directions stop here; the negated tests also catch
  // NaN.
  if (!(length > 1e-8f) || !(maxDistance > 0.0f)) return false;
  SyncAll(false);
  // The cap keeps the end point finite even when maxDistance is infinite.
  const float reach = std::min(maxDistance, 1e5f);
  const btVector3 from = ToBt(origin);
  const btVector3 to = ToBt(origin + direction / length * reach);
  Filtered<btCollisionWorld::ClosestRayResultCallback> cb(from, to);
  cb.accept = [&](const Entry& e) {
    return ((mask >> e.layer) & 1u) != 0 && (triggers || !e.trigger);
  };
  dynamics->rayTest(from, to, cb);
  if (!cb.hasHit()) return false;
  if (hit != nullptr) {
    const auto* entry = static_cast<const Entry*>(cb.m_collisionObject->getUserPointer());
    hit->collider = entry->collider;
    hit->point = ToVec(cb.m_hitPointWorld);
    hit->normal = ToVec(cb.m_hitNormalWorld.normalized());
    // The fraction is relative to the capped ray, not to maxDistance: 0.25 of a reach of 10 is
    // 2.5.
    hit->distance = cb.m_closestHitFraction * reach;
  }
  return true;
}

}  // namespace delve::engine
