/*
 * Sets up the Bullet world behind PhysicsSystem and forwards the public calls to Impl, which holds
 * the simulation state. DynamicsWorld replaces two of Bullet's per-step passes with narrower ones
 * that skip bodies at rest. Layer rules live in one bit row per layer, and changing them marks a
 * full sync as due instead of touching existing pairs at once.
 */
#include "engine/physics/PhysicsSystem.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <string>

#include "engine/core/Check.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsImpl.h"

namespace delve::engine {

PhysicsSystem::Impl::Impl(PhysicsSystem& owner, World& world) : owner(owner), world(world) {
  collisionConfig = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher = std::make_unique<btCollisionDispatcher>(collisionConfig.get());
  broadphase = std::make_unique<btDbvtBroadphase>();
  solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  // The world keeps raw pointers to the four parts built above, so they have to exist first and
  // stay alive as long as it does.
  dynamics = std::make_unique<DynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                             collisionConfig.get());
  dynamics->setGravity(ToBt(owner.gravity_));
  // Only active bodies get their bounds refreshed each step: statics never move (the first write
  // to one rebuilds it as kinematic) and a sleeping body does not move unless its transform is
  // written, which SyncEntry turns into an activation and a bounds refresh before any query.
  dynamics->setForceUpdateAllAabbs(false);
  // The back pointer is set before the filter is installed, since the pair cache consults the
  // filter for new overlaps.
  filter.impl = this;
  dynamics->getPairCache()->setOverlapFilterCallback(&filter);
  // All bits set means that each layer starts out colliding with all 32.
  layerRows.fill(0xffffffffu);
  watchSlot = world.OpenTransformWatch();
}

// Refreshes the bounds of active non-static bodies only, unless the force flag asks for Bullet's
// full pass.
void PhysicsSystem::Impl::DynamicsWorld::updateAabbs() {
  if (m_forceUpdateAllAabbs) {
    btDiscreteDynamicsWorld::updateAabbs();
    return;
  }
  active_.clear();
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    if (m_nonStaticRigidBodies[i]->isActive()) active_.push_back(m_nonStaticRigidBodies[i]);
  }
  // Sorting by world index refreshes the bounds in the order of Bullet's own pass over its object
  // array; the non-static list may be ordered differently.
  std::sort(active_.begin(), active_.end(),
            [](const btCollisionObject* a, const btCollisionObject* b) {
              return a->getWorldArrayIndex() < b->getWorldArrayIndex();
            });
  for (btCollisionObject* object : active_) updateSingleAabb(object);
}

// Lets Bullet derive velocities for kinematic bodies from their change of pose. Bullet counts
// kinematic bodies as non-static, so this list includes them; sleeping ones are skipped.
void PhysicsSystem::Impl::DynamicsWorld::saveKinematicState(btScalar timeStep) {
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject())
      body->saveKinematicState(timeStep);
  }
}

// The entries are unbuilt in the destructor body because the Bullet world still exists there;
// members are destroyed only afterwards. Exits still queued are dropped.
PhysicsSystem::Impl::~Impl() {
  for (auto& e : entries) Unbuild(*e);
  pendingExits.clear();
}

PhysicsSystem::PhysicsSystem(World& world)
    : Subsystem(world), impl_(std::make_unique<Impl>(*this, world)) {}

// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
PhysicsSystem::~PhysicsSystem() = default;

void PhysicsSystem::OnFixedStep(float step) { impl_->Step(step); }

void PhysicsSystem::SetGravity(Vec3 gravity) {
  gravity_ = gravity;
  impl_->dynamics->setGravity(Impl::ToBt(gravity));
}

void PhysicsSystem::SetLayerCollision(int a, int b, bool collide) {
  if (!DELVE_CHECK(a >= 0 && a < kLayerCount && b >= 0 && b < kLayerCount,
                   "SetLayerCollision(" + std::to_string(a) + ", " + std::to_string(b) +
                       "): layers are 0 to 31"))
    return;
  // Setting a pair to the value it already has returns early and so avoids a needless full sync.
  if (impl_->LayersCollide(a, b) == collide) return;
  // Called for both orders to keep the matrix symmetric: turning off layers 2 and 5 clears bit 5
  // of row 2 and bit 2 of row 5.
  auto set = [&](int row, int column) {
    if (collide) {
      impl_->layerRows[row] |= 1u << column;
    } else {
      impl_->layerRows[row] &= ~(1u << column);
    }
  };
  set(a, b);
  set(b, a);
  // Existing pairs were admitted under the old matrix: rebuild everything at the next sync.
  ++impl_->filterVersion;
  impl_->fullSyncDue = true;
}

bool PhysicsSystem::LayersCollide(int a, int b) const { return impl_->LayersCollide(a, b); }

std::vector<Collider*> PhysicsSystem::OverlapSphere(Vec3 center, float radius, uint32_t layerMask,
                                                    bool includeTriggers) {
  return impl_->OverlapSphere(center, radius, layerMask, includeTriggers);
}

bool PhysicsSystem::Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                            RaycastHit* hit, bool includeTriggers) {
  return impl_->Raycast(origin, direction, maxDistance, layerMask, hit, includeTriggers);
}

void PhysicsSystem::SyncTransforms() { impl_->SyncAll(false); }

size_t PhysicsSystem::BodyCount() const {
  return static_cast<size_t>(impl_->dynamics->getNumCollisionObjects());
}

void PhysicsSystem::Register(Collider& collider) { impl_->Register(collider); }
void PhysicsSystem::Unregister(Collider& collider) { impl_->Unregister(collider); }
void PhysicsSystem::OnBodiesChanged(const GameObject& object) { impl_->MarkSubtree(object); }

int PhysicsSystem::MoveController(CharacterController& controller, Vec3 motion, bool* grounded) {
  return impl_->MoveController(controller, motion, grounded);
}

}  // namespace delve::engine
