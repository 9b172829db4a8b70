// Bullet bodies built from the colliders, kept in step with the transforms; the physics step.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsImpl.h"
#include "engine/physics/Rigidbody.h"

namespace delve::engine {

// Continuous collision for a simulated body, sized by its shape: it sweeps once it moves half its
// radius in a step.
void PhysicsSystem::Impl::SetCcdFromShape(Entry& e) {
  btVector3 sphereCenter;
  btScalar sphereRadius = 0;
  e.shape->getBoundingSphere(sphereCenter, sphereRadius);
  e.body->setCcdMotionThreshold(0.5f * sphereRadius);
  e.body->setCcdSweptSphereRadius(0.4f * sphereRadius);
}

btTransform PhysicsSystem::Impl::PoseOf(const Entry& e) const {
  const Transform& t = e.collider->transform();
  const Quat rotation = t.rotation();
  btTransform pose;
  pose.setOrigin(ToBt(t.position() + rotation * e.localCenter));
  pose.setRotation(e.controller ? btQuaternion::getIdentity() : ToBt(rotation));
  return pose;
}

uint64_t PhysicsSystem::Impl::HashOf(const Entry& e) const {
  const float values[6] = {e.collider->center.x,
                           e.collider->center.y,
                           e.collider->center.z,
                           e.scale.x,
                           e.scale.y,
                           e.scale.z};
  return HashFloats(e.collider->ShapeHash(), values, 6);
}

void PhysicsSystem::Impl::Unbuild(Entry& e) {
  if (e.body) {
    if (Rigidbody* rb = e.boundRigidbody.get(); rb != nullptr && rb->body_ == e.body.get()) {
      rb->velocity_ = ToVec(e.body->getLinearVelocity());
      rb->angularVelocity_ = ToVec(e.body->getAngularVelocity());
      rb->body_ = nullptr;
    }
    dynamics->removeRigidBody(e.body.get());
    e.body.reset();
  }
  e.boundRigidbody = nullptr;
  e.shape.reset();
  e.built = false;
}

void PhysicsSystem::Impl::ApplyBodySettings(Entry& e, const Rigidbody& rb) {
  btRigidBody& body = *e.body;
  const float mass = std::max(rb.mass, kMinMass);
  if (std::abs(body.getMass() - mass) > 1e-6f * mass) {
    btVector3 inertia(0, 0, 0);
    e.shape->calculateLocalInertia(mass, inertia);
    body.setMassProps(mass, inertia);
    body.updateInertiaTensor();
  }
  body.setGravity(rb.useGravity ? ToBt(owner.gravity_) : btVector3(0, 0, 0));
  // Bullet damps by (1 - d)^dt; this keeps a drag of k close to an exponential decay at rate k.
  body.setDamping(1.0f - std::exp(-std::max(0.0f, rb.drag)),
                  1.0f - std::exp(-std::max(0.0f, rb.angularDrag)));
  const int c = rb.constraints;
  body.setLinearFactor(btVector3(c & RigidbodyConstraints::kFreezePositionX ? 0 : 1,
                                 c & RigidbodyConstraints::kFreezePositionY ? 0 : 1,
                                 c & RigidbodyConstraints::kFreezePositionZ ? 0 : 1));
  body.setAngularFactor(btVector3(c & RigidbodyConstraints::kFreezeRotationX ? 0 : 1,
                                  c & RigidbodyConstraints::kFreezeRotationY ? 0 : 1,
                                  c & RigidbodyConstraints::kFreezeRotationZ ? 0 : 1));
}

void PhysicsSystem::Impl::Build(Entry& e, Role role, bool trigger, int layer) {
  Unbuild(e);
  e.built = true;
  e.role = role;
  e.trigger = trigger;
  e.layer = layer;
  e.filterVersion = filterVersion;
  e.reportable = role != Role::kStatic;
  e.localCenter = e.collider->center * e.scale;
  e.shapeHash = HashOf(e);
  e.shape = e.collider->CreateShape(e.scale);
  if (!e.shape) return;

  const bool dynamic = role == Role::kDynamic;
  Rigidbody* rb = e.rigidbody.get();
  const float mass = dynamic ? std::max(rb->mass, kMinMass) : 0.0f;
  btVector3 inertia(0, 0, 0);
  if (dynamic) e.shape->calculateLocalInertia(mass, inertia);
  btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, e.shape.get(), inertia);
  e.body = std::make_unique<btRigidBody>(info);
  e.body->setUserPointer(&e);
  const btTransform pose = PoseOf(e);
  e.body->setWorldTransform(pose);
  e.body->setInterpolationWorldTransform(pose);

  int flags = e.body->getCollisionFlags();
  // A mass-0 body is created static; kinematic ones (and statics the game moves) must lose
  // that flag and never sleep, or they make no contacts with static colliders.
  const bool kinematic = !dynamic && (role != Role::kStatic || e.movedStatic);
  if (kinematic) {
    flags &= ~btCollisionObject::CF_STATIC_OBJECT;
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  }
  if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  e.body->setCollisionFlags(flags);
  if (kinematic) e.body->setActivationState(DISABLE_DEACTIVATION);
  dynamics->addRigidBody(e.body.get(), kGroup, kMask);

  if (dynamic) {
    ApplyBodySettings(e, *rb);
    e.body->setLinearVelocity(ToBt(rb->velocity_));
    e.body->setAngularVelocity(ToBt(rb->angularVelocity_));
    rb->body_ = e.body.get();
    e.boundRigidbody = rb;
    SetCcdFromShape(e);
  }
  e.stepPose = pose;
  e.velocity = Vec3(0.0f);
}

bool PhysicsSystem::Impl::Reshape(Entry& e) {
  if (!e.body) return false;
  std::unique_ptr<btCollisionShape> shape = e.collider->CreateShape(e.scale);
  if (!shape) return false;
  e.localCenter = e.collider->center * e.scale;
  e.shapeHash = HashOf(e);
  e.body->setCollisionShape(shape.get());
  // The pairs' collision algorithms were made for the old shape.
  dynamics->getPairCache()->cleanProxyFromPairs(e.body->getBroadphaseHandle(), dispatcher.get());
  e.shape = std::move(shape);
  if (e.role == Role::kDynamic) {
    const float mass = e.body->getMass();
    btVector3 inertia(0, 0, 0);
    e.shape->calculateLocalInertia(mass, inertia);
    e.body->setMassProps(mass, inertia);
    e.body->updateInertiaTensor();
    SetCcdFromShape(e);
    e.body->activate(true);
  }
  // As after a build: placed where the transform is, and not swept from the old pose.
  const btTransform pose = PoseOf(e);
  e.body->setWorldTransform(pose);
  e.body->setInterpolationWorldTransform(pose);
  dynamics->updateSingleAabb(e.body.get());
  e.stepPose = pose;
  e.velocity = Vec3(0.0f);
  return true;
}

void PhysicsSystem::Impl::SyncAll(bool stepping) {
  ApplyRemovals();
  world.TakeMovedTransforms(watchSlot, [this](Transform& t) {
    auto it = byTransform.find(&t);
    if (it == byTransform.end()) return;
    const uint64_t chain = ChainVersion(t);
    const uint64_t parents = ParentsKey(t);
    for (Entry* e : it->second) {
      // The last step placed this body itself: neither it nor its parents changed since.
      if (e->built && chain == e->chainVersion) continue;
      // A new parent may bring another body; a move alone does not.
      if (parents != e->parentsKey) e->needsResolve = true;
      MarkDirty(*e);
    }
  });
  if (fullSyncDue) {
    fullSyncDue = false;
    for (auto& e : entries) {
      if (e->alive) MarkDirty(*e);
    }
  }
  for (Entry* e : moving) {
    // A trigger flag can move the mass to another collider of the object.
    if (e->alive && e->built && !e->controller && e->collider->isTrigger != e->trigger)
      MarkSubtree(*e->object);
  }
  // In registration order, as a sync of every entry would go: bodies join Bullet's world in the
  // same order, and with them its pairs.
  syncOrder.clear();
  for (Entry* e : dirtyEntries) {
    e->dirty = false;
    if (e->alive && !e->moving) syncOrder.push_back(e);
  }
  dirtyEntries.clear();
  for (Entry* e : moving) {
    if (e->alive) syncOrder.push_back(e);
  }
  std::sort(syncOrder.begin(), syncOrder.end(),
            [](const Entry* a, const Entry* b) { return a->id < b->id; });
  for (Entry* e : syncOrder) {
    if (e->alive) SyncEntry(*e, stepping);
  }
  if (movingChanged) RebuildMoving();
}

void PhysicsSystem::Impl::SyncEntry(Entry& e, bool stepping) {
  if (e.needsResolve) Resolve(e);
  Transform& t = e.collider->transform();
  const uint64_t chain = ChainVersion(t);
  const bool moved = chain != e.chainVersion;
  if (moved || !e.built) e.scale = t.lossyScale();
  const Role role = DesiredRole(e);
  const bool trigger = e.controller == nullptr && e.collider->isTrigger;
  const int layer = e.object->layer();
  // The first write to a static collider's transform turns it into a moving one.
  const bool movedStatic =
      role == Role::kStatic && (e.movedStatic || (e.built && e.role == Role::kStatic && moved));
  if (!e.built || role != e.role || trigger != e.trigger || layer != e.layer ||
      movedStatic != e.movedStatic || e.filterVersion != filterVersion) {
    e.movedStatic = movedStatic;
    Build(e, role, trigger, layer);
    e.chainVersion = chain;
  } else if (HashOf(e) != e.shapeHash) {
    // Only the size changed (a gem or a piece shrinking away does so every frame): a new shape
    // in the same body, which keeps its place in Bullet's world and its pairs.
    if (!Reshape(e)) Build(e, role, trigger, layer);
    e.chainVersion = chain;
  } else if (moved && e.body) {
    e.chainVersion = chain;
    const btTransform pose = PoseOf(e);
    e.body->setWorldTransform(pose);
    e.body->setInterpolationWorldTransform(pose);
    if (role == Role::kDynamic) e.body->activate(true);
    dynamics->updateSingleAabb(e.body.get());
  }
  const bool nowMoving = e.role != Role::kStatic || e.movedStatic;
  if (nowMoving != e.moving) {
    e.moving = nowMoving;
    movingChanged = true;
  }
  if (stepping && e.role == Role::kKinematic && e.body) SweepKinematic(e);
}

void PhysicsSystem::Impl::Step(float step) {
  sweepTouches.clear();
  SyncAll(true);
  // Statics that never moved have no forces, no velocity and the pose they were built with.
  for (Entry* e : moving) {
    if (!e->alive || e->role != Role::kDynamic || !e->body) continue;
    Rigidbody* rb = e->rigidbody.get();
    if (rb == nullptr) continue;
    ApplyBodySettings(*e, *rb);
    btRigidBody& body = *e->body;
    if (rb->pendingDeltaV_ != Vec3(0.0f)) {
      body.activate(true);
      body.applyCentralImpulse(ToBt(rb->pendingDeltaV_) * body.getMass());
    }
    if (rb->pendingForce_ != Vec3(0.0f)) {
      body.activate(true);
      body.applyCentralForce(ToBt(rb->pendingForce_));
    }
    if (rb->pendingTorque_ != Vec3(0.0f)) {
      body.activate(true);
      body.applyTorque(ToBt(rb->pendingTorque_));
    }
    if (rb->pendingTorqueImpulse_ != Vec3(0.0f)) {
      body.activate(true);
      body.applyTorqueImpulse(ToBt(rb->pendingTorqueImpulse_));
    }
  }
  for (Entry* e : moving) {
    Rigidbody* rb = e->rigidbody.get();
    if (rb == nullptr) continue;
    rb->pendingForce_ = rb->pendingDeltaV_ = Vec3(0.0f);
    rb->pendingTorque_ = rb->pendingTorqueImpulse_ = Vec3(0.0f);
  }

  dynamics->stepSimulation(step, 0);

  for (Entry* e : moving) {
    if (!e->alive || !e->body) continue;
    if (e->role == Role::kDynamic) {
      Rigidbody* rb = e->rigidbody.get();
      if (rb == nullptr || !e->body->isActive()) continue;
      const btTransform& pose = e->body->getWorldTransform();
      const Quat rotation = ToQuat(pose.getRotation());
      Transform& t = e->collider->transform();
      t.SetPositionAndRotation(ToVec(pose.getOrigin()) - rotation * e->localCenter, rotation);
      e->chainVersion = ChainVersion(t);
      rb->velocity_ = ToVec(e->body->getLinearVelocity());
      rb->angularVelocity_ = ToVec(e->body->getAngularVelocity());
    } else {
      const btVector3 delta = e->body->getWorldTransform().getOrigin() - e->stepPose.getOrigin();
      e->velocity = ToVec(delta) / step;
    }
  }

  std::vector<Event> events = std::move(pendingExits);
  pendingExits.clear();
  CollectEvents(events);
  for (Entry* e : moving) {
    if (e->body) e->stepPose = e->body->getWorldTransform();
  }
  Dispatch(events);
}

}  // namespace delve::engine
