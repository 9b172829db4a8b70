#include "engine/physics/PhysicsSystem.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <unordered_map>
#include <utility>

#include "engine/core/Check.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"

namespace delve::engine {
namespace {

btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
Vec3 ToVec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion ToBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
Quat ToQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

// Changes whenever the transform or one of its ancestors is written or re-parented.
uint64_t ChainVersion(const Transform& transform) {
  uint64_t h = 0x9e3779b97f4a7c15ull;
  for (const Transform* t = &transform; t != nullptr; t = t->parent()) {
    h ^= t->version() + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h ^= static_cast<uint64_t>(reinterpret_cast<uintptr_t>(t)) * 0xff51afd7ed558ccdull;
  }
  return h;
}

enum class Role { kStatic, kKinematic, kDynamic, kFollower, kController };

// Pairs are chosen by our overlap filter; the group and mask only have to let everything through.
constexpr int kGroup = btBroadphaseProxy::DefaultFilter;
constexpr int kMask = btBroadphaseProxy::AllFilter;
// Resting contact is not penetration: the controller leaves overlaps smaller than this alone.
constexpr float kPenetrationTolerance = 1e-3f;
// A kinematic body moved further than this in one physics step was teleported, not thrown: it
// is not swept (a pickaxe at 30 units/s covers 0.6 per step, a few steps in one slow frame).
constexpr float kTeleportDistance = 5.0f;
// Solid pairs touch within this distance: a resting body's points hover either side of zero.
// Triggers need a true overlap.
constexpr float kContactOffset = 0.01f;
// A sweep hit whose normal is within this of perpendicular to the motion does not block it.
constexpr float kGrazingCosine = 0.05f;

using PairKey = std::pair<uint64_t, uint64_t>;
PairKey MakeKey(uint64_t a, uint64_t b) { return a < b ? PairKey{a, b} : PairKey{b, a}; }

}  // namespace

struct PhysicsSystem::Impl {
  struct Entry {
    uint64_t id = 0;
    Collider* collider = nullptr;
    CharacterController* controller = nullptr;
    GameObject* object = nullptr;
    GameObject* bodyObject = nullptr;  // the rigidbody's object when it is an ancestor
    const void* bodyKey = nullptr;  // colliders of one body (or one controller) never pair
    bool alive = true;

    Ref<Rigidbody> rigidbody;       // as last resolved
    Ref<Rigidbody> boundRigidbody;  // the one whose body_ points at our body
    uint64_t resolvedStructure = 0;
    bool primary = false;

    bool built = false;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btRigidBody> body;
    Role role = Role::kStatic;
    bool trigger = false;
    bool movedStatic = false;
    bool reportable = false;
    int layer = 0;
    uint64_t shapeHash = 0;
    uint64_t filterVersion = 0;
    uint64_t chainVersion = 0;
    Vec3 scale{1, 1, 1};
    Vec3 localCenter{0, 0, 0};
    btTransform stepPose = btTransform::getIdentity();
    Vec3 velocity{0, 0, 0};  // of non-dynamic entries, from the last step's motion
  };

  struct Touch {
    bool trigger = false;
    std::vector<ContactPoint> contacts;  // normals toward the entry with the lower id
  };

  struct Side {
    std::shared_ptr<Collider> collider;
    std::shared_ptr<GameObject> object;
    std::shared_ptr<GameObject> bodyObject;  // also told, when the rigidbody is on an ancestor
    Vec3 velocity{0, 0, 0};
  };

  enum class EventKind { kCollisionEnter, kCollisionExit, kTriggerEnter, kTriggerStay, kTriggerExit };

  struct Event {
    EventKind kind;
    Side low;
    Side high;
    std::vector<ContactPoint> contacts;  // normals toward `low`
  };

  struct SweepTouch {
    uint64_t self = 0;
    uint64_t other = 0;
    bool trigger = false;
    ContactPoint contact;  // normal toward `self`
  };

  struct PairFilter : public btOverlapFilterCallback {
    const Impl* impl = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
      const auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
      const auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
      const auto* ea = static_cast<const Entry*>(a->getUserPointer());
      const auto* eb = static_cast<const Entry*>(b->getUserPointer());
      if (ea == nullptr || eb == nullptr) return true;
      return impl->ShouldPair(*ea, *eb);
    }
  };

  // Collects the hits of a convex sweep that move into something (not the ones it slides along).
  struct SweepCallback : public btCollisionWorld::ConvexResultCallback {
    struct Hit {
      Entry* entry;
      float fraction;
      btVector3 point;
      btVector3 normal;
    };
    std::function<bool(const Entry&)> accept;
    btVector3 motion{0, 0, 0};
    bool closestOnly = false;
    std::vector<Hit> hits;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
      const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      const auto* entry = static_cast<const Entry*>(object->getUserPointer());
      return entry != nullptr && entry->alive && accept(*entry);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result,
                             bool normalInWorldSpace) override {
      const btVector3 normal =
          normalInWorldSpace
              ? result.m_hitNormalLocal
              : result.m_hitCollisionObject->getWorldTransform().getBasis() *
                    result.m_hitNormalLocal;
      if (normal.dot(motion) > -kGrazingCosine * motion.length()) return m_closestHitFraction;
      auto* entry = static_cast<Entry*>(result.m_hitCollisionObject->getUserPointer());
      hits.push_back({entry, static_cast<float>(result.m_hitFraction), result.m_hitPointLocal,
                      normal.normalized()});
      if (closestOnly) m_closestHitFraction = std::min(m_closestHitFraction, result.m_hitFraction);
      return m_closestHitFraction;
    }
  };

  // The deepest penetration of a probe object.
  struct PenetrationCallback : public btCollisionWorld::ContactResultCallback {
    std::function<bool(const Entry&)> accept;
    const btCollisionObject* probe = nullptr;
    float depth = 0.0f;
    btVector3 normal{0, 0, 0};  // toward the probe
    std::vector<uint64_t> ids;   // every entry penetrated

    bool needsCollision(btBroadphaseProxy* proxy) const override {
      const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      const auto* entry = static_cast<const Entry*>(object->getUserPointer());
      return entry != nullptr && entry->alive && accept(*entry);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
      const float distance = cp.getDistance();
      if (distance >= 0.0f) return 0;
      const bool probeIsA = w0->getCollisionObject() == probe;
      const btCollisionObject* other = probeIsA ? w1->getCollisionObject() : w0->getCollisionObject();
      ids.push_back(static_cast<const Entry*>(other->getUserPointer())->id);
      if (-distance > depth) {
        depth = -distance;
        // m_normalWorldOnB points from B toward A.
        normal = probeIsA ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
      }
      return 0;
    }
  };

  Impl(PhysicsSystem& owner, World& world) : owner(owner), world(world) {
    collisionConfig = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(collisionConfig.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    dynamics = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(),
                                                         solver.get(), collisionConfig.get());
    dynamics->setGravity(ToBt(owner.gravity_));
    filter.impl = this;
    dynamics->getPairCache()->setOverlapFilterCallback(&filter);
    layerRows.fill(0xffffffffu);
  }

  ~Impl() {
    for (auto& e : entries) Unbuild(*e);
    pendingExits.clear();
  }

  // --- registration ---------------------------------------------------------------------------

  Entry* Find(uint64_t id) const {
    auto it = index.find(id);
    return it == index.end() ? nullptr : it->second;
  }

  void Register(Collider& collider) {
    if (Entry* existing = Find(collider.physicsId_); existing != nullptr && existing->alive) return;
    auto entry = std::make_unique<Entry>();
    entry->id = ++nextId;
    entry->collider = &collider;
    entry->controller = dynamic_cast<CharacterController*>(&collider);
    entry->object = &collider.gameObject();
    collider.physicsId_ = entry->id;
    index[entry->id] = entry.get();
    entries.push_back(std::move(entry));
    ++structureVersion;
  }

  void Unregister(Collider& collider) {
    Entry* e = Find(collider.physicsId_);
    collider.physicsId_ = 0;
    if (e == nullptr || !e->alive) return;
    // The exits are sent at the next dispatch; the sides stay alive until then.
    for (auto it = touching.begin(); it != touching.end();) {
      if (it->first.first != e->id && it->first.second != e->id) {
        ++it;
        continue;
      }
      Entry* low = Find(it->first.first);
      Entry* high = Find(it->first.second);
      if (low != nullptr && high != nullptr) {
        pendingExits.push_back(
            {it->second.trigger ? EventKind::kTriggerExit : EventKind::kCollisionExit,
             MakeSide(*low), MakeSide(*high), {}});
      }
      it = touching.erase(it);
    }
    e->alive = false;
    removalsDue = true;
    ++structureVersion;
  }

  void ApplyRemovals() {
    if (!removalsDue) return;
    removalsDue = false;
    for (auto& e : entries) {
      if (e->alive) continue;
      Unbuild(*e);
      index.erase(e->id);
    }
    std::erase_if(entries, [](const auto& e) { return !e->alive; });
  }

  // --- building -------------------------------------------------------------------------------

  bool ShouldPair(const Entry& a, const Entry& b) const {
    return a.alive && b.alive && (a.reportable || b.reportable) && a.object != b.object &&
           (a.bodyKey == nullptr || a.bodyKey != b.bodyKey) && LayersCollide(a.layer, b.layer);
  }

  bool LayersCollide(int a, int b) const {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
    return (layerRows[a] >> b) & 1u;
  }

  void Resolve(Entry& e) {
    e.resolvedStructure = structureVersion;
    e.primary = false;
    Rigidbody* rb = e.controller ? nullptr : e.collider->attachedRigidbody();
    e.rigidbody = rb;
    e.bodyKey = rb;
    if (rb == nullptr) e.bodyKey = e.collider->GetComponentInParent<CharacterController>();
    e.bodyObject = rb != nullptr && &rb->gameObject() != e.object ? &rb->gameObject() : nullptr;
    // Only colliders on the body's own object can carry its mass; those on children follow.
    if (rb == nullptr || e.bodyObject != nullptr) return;
    Collider* first = nullptr;
    Collider* firstSolid = nullptr;
    for (Collider* c : e.object->GetComponents<Collider>()) {
      if (dynamic_cast<CharacterController*>(c) != nullptr || !c->IsActiveAndEnabled()) continue;
      if (first == nullptr) first = c;
      if (firstSolid == nullptr && !c->isTrigger) firstSolid = c;
    }
    e.primary = (firstSolid != nullptr ? firstSolid : first) == e.collider;
  }

  Role DesiredRole(const Entry& e) const {
    if (e.controller != nullptr) return Role::kController;
    Rigidbody* rb = e.rigidbody.get();
    if (rb == nullptr) return Role::kStatic;
    if (rb->isKinematic) return Role::kKinematic;
    return e.primary ? Role::kDynamic : Role::kFollower;
  }

  btTransform PoseOf(const Entry& e) const {
    const Transform& t = e.collider->transform();
    const Quat rotation = t.rotation();
    btTransform pose;
    pose.setOrigin(ToBt(t.position() + rotation * e.localCenter));
    pose.setRotation(e.controller ? btQuaternion::getIdentity() : ToBt(rotation));
    return pose;
  }

  uint64_t HashOf(const Entry& e) const {
    const float values[6] = {e.collider->center.x, e.collider->center.y, e.collider->center.z,
                             e.scale.x, e.scale.y, e.scale.z};
    return HashFloats(e.collider->ShapeHash(), values, 6);
  }

  void Unbuild(Entry& e) {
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

  void ApplyBodySettings(Entry& e, const Rigidbody& rb) {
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

  void Build(Entry& e, Role role, bool trigger, int layer) {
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
      btVector3 sphereCenter;
      btScalar sphereRadius = 0;
      e.shape->getBoundingSphere(sphereCenter, sphereRadius);
      e.body->setCcdMotionThreshold(0.5f * sphereRadius);
      e.body->setCcdSweptSphereRadius(0.4f * sphereRadius);
    }
    e.stepPose = pose;
    e.velocity = Vec3(0.0f);
  }

  // --- synchronisation with the transforms -----------------------------------------------------

  void SyncAll(bool stepping) {
    ApplyRemovals();
    for (auto& e : entries) {
      if (e->alive && e->built && !e->controller && e->collider->isTrigger != e->trigger) {
        ++structureVersion;  // a trigger flag can move the mass to another collider
        break;
      }
    }
    for (size_t i = 0; i < entries.size(); ++i) {
      if (entries[i]->alive) SyncEntry(*entries[i], stepping);
    }
  }

  void SyncEntry(Entry& e, bool stepping) {
    if (e.resolvedStructure != structureVersion) Resolve(e);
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
        movedStatic != e.movedStatic || e.filterVersion != filterVersion ||
        HashOf(e) != e.shapeHash) {
      e.movedStatic = movedStatic;
      Build(e, role, trigger, layer);
      e.chainVersion = chain;
    } else if (moved && e.body) {
      e.chainVersion = chain;
      const btTransform pose = PoseOf(e);
      e.body->setWorldTransform(pose);
      e.body->setInterpolationWorldTransform(pose);
      if (role == Role::kDynamic) e.body->activate(true);
      dynamics->updateSingleAabb(e.body.get());
    }
    if (stepping && e.role == Role::kKinematic && e.body) SweepKinematic(e);
  }

  // A kinematic body that moved since the last step: sweep from there to here. The first solid
  // static or kinematic collider on the way stops it (its transform is moved back to the hit) and
  // makes a contact; triggers crossed before it are entered. Colliders it already touches are
  // left to the discrete test, so it can slide along or move out of them.
  void SweepKinematic(Entry& e) {
    if (!e.shape->isConvex()) return;
    btTransform to = e.body->getWorldTransform();
    btTransform from = e.stepPose;
    from.setRotation(to.getRotation());
    const btVector3 motion = to.getOrigin() - from.getOrigin();
    if (motion.length2() < 1e-10f || motion.length2() > kTeleportDistance * kTeleportDistance) {
      return;
    }
    SweepCallback cb;
    cb.motion = motion;
    cb.accept = [&](const Entry& other) {
      return &other != &e && other.body && other.role != Role::kDynamic && ShouldPair(e, other) &&
             touching.find(MakeKey(e.id, other.id)) == touching.end();
    };
    dynamics->convexSweepTest(static_cast<const btConvexShape*>(e.shape.get()), from, to, cb, 0);
    std::stable_sort(cb.hits.begin(), cb.hits.end(), [](const auto& a, const auto& b) {
      return a.fraction != b.fraction ? a.fraction < b.fraction : a.entry->id < b.entry->id;
    });
    for (const auto& hit : cb.hits) {
      const bool trigger = e.trigger || hit.entry->trigger;
      sweepTouches.push_back({e.id, hit.entry->id, trigger,
                              {ToVec(hit.point), ToVec(hit.normal), 0.0f}});
      if (trigger) continue;
      const btVector3 back = motion * (hit.fraction - 1.0f);
      to.setOrigin(to.getOrigin() + back);
      e.body->setWorldTransform(to);
      e.body->setInterpolationWorldTransform(to);
      dynamics->updateSingleAabb(e.body.get());
      // Move the body, not just this collider, when the collider sits on a child of it.
      Transform& moved = e.bodyObject ? e.bodyObject->transform() : e.collider->transform();
      moved.SetPosition(moved.position() + ToVec(back));
      e.chainVersion = ChainVersion(e.collider->transform());
      break;
    }
  }

  // --- the step --------------------------------------------------------------------------------

  void Step(float step) {
    sweepTouches.clear();
    SyncAll(true);
    for (auto& e : entries) {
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
    for (auto& e : entries) {
      Rigidbody* rb = e->rigidbody.get();
      if (rb == nullptr) continue;
      rb->pendingForce_ = rb->pendingDeltaV_ = Vec3(0.0f);
      rb->pendingTorque_ = rb->pendingTorqueImpulse_ = Vec3(0.0f);
    }

    dynamics->stepSimulation(step, 0);

    for (auto& e : entries) {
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
    for (auto& e : entries) {
      if (e->body) e->stepPose = e->body->getWorldTransform();
    }
    Dispatch(events);
  }

  Vec3 VelocityOf(const Entry& e) const {
    if (e.role == Role::kDynamic && e.body) return ToVec(e.body->getLinearVelocity());
    return e.velocity;
  }

  Side MakeSide(const Entry& e) const {
    Side side;
    side.collider = std::static_pointer_cast<Collider>(e.collider->shared_from_this());
    side.object = std::static_pointer_cast<GameObject>(e.object->shared_from_this());
    if (e.bodyObject != nullptr && !e.bodyObject->IsDestroyed()) {
      side.bodyObject = std::static_pointer_cast<GameObject>(e.bodyObject->shared_from_this());
    }
    side.velocity = VelocityOf(e);
    return side;
  }

  void CollectEvents(std::vector<Event>& events) {
    std::map<PairKey, Touch> now;
    btDispatcher* d = dynamics->getDispatcher();
    for (int i = 0; i < d->getNumManifolds(); ++i) {
      btPersistentManifold* m = d->getManifoldByIndexInternal(i);
      const auto* a = static_cast<const Entry*>(m->getBody0()->getUserPointer());
      const auto* b = static_cast<const Entry*>(m->getBody1()->getUserPointer());
      if (a == nullptr || b == nullptr || !a->alive || !b->alive) continue;
      const bool trigger = a->trigger || b->trigger;
      const float reach = trigger ? 0.0f : kContactOffset;
      Touch* touch = nullptr;
      for (int j = 0; j < m->getNumContacts(); ++j) {
        const btManifoldPoint& p = m->getContactPoint(j);
        if (p.getDistance() >= reach) continue;
        if (touch == nullptr) {
          touch = &now[MakeKey(a->id, b->id)];
          touch->trigger = trigger;
        }
        // m_normalWorldOnB points from b toward a.
        const Vec3 normal = ToVec(p.m_normalWorldOnB) * (a->id < b->id ? 1.0f : -1.0f);
        const Vec3 point = 0.5f * (ToVec(p.getPositionWorldOnA()) + ToVec(p.getPositionWorldOnB()));
        touch->contacts.push_back({point, normal, p.getDistance()});
      }
      // Persistent manifolds keep points for a while after separation; emptying trigger
      // manifolds makes every step test the overlap afresh. Sleeping pairs are not re-tested, so
      // theirs are kept.
      if (trigger && (m->getBody0()->isActive() || m->getBody1()->isActive())) m->clearManifold();
    }
    for (const SweepTouch& s : sweepTouches) {
      const Entry* self = Find(s.self);
      const Entry* other = Find(s.other);
      if (self == nullptr || other == nullptr || !self->alive || !other->alive) continue;
      Touch& touch = now[MakeKey(s.self, s.other)];
      touch.trigger = s.trigger;
      ContactPoint contact = s.contact;
      if (s.self > s.other) contact.normal = -contact.normal;
      touch.contacts.insert(touch.contacts.begin(), contact);
    }

    auto emit = [&](EventKind kind, const PairKey& key, std::vector<ContactPoint> contacts) {
      const Entry* low = Find(key.first);
      const Entry* high = Find(key.second);
      if (low == nullptr || high == nullptr) return;
      events.push_back({kind, MakeSide(*low), MakeSide(*high), std::move(contacts)});
    };
    auto prev = touching.begin();
    auto next = now.begin();
    while (prev != touching.end() || next != now.end()) {
      if (next == now.end() || (prev != touching.end() && prev->first < next->first)) {
        emit(prev->second.trigger ? EventKind::kTriggerExit : EventKind::kCollisionExit,
             prev->first, {});
        ++prev;
      } else if (prev == touching.end() || next->first < prev->first) {
        emit(next->second.trigger ? EventKind::kTriggerEnter : EventKind::kCollisionEnter,
             next->first, next->second.contacts);
        ++next;
      } else {
        if (prev->second.trigger != next->second.trigger) {
          emit(prev->second.trigger ? EventKind::kTriggerExit : EventKind::kCollisionExit,
               prev->first, {});
          emit(next->second.trigger ? EventKind::kTriggerEnter : EventKind::kCollisionEnter,
               next->first, next->second.contacts);
        } else if (next->second.trigger) {
          emit(EventKind::kTriggerStay, next->first, {});
        }
        ++prev;
        ++next;
      }
    }
    touching = std::move(now);
  }

  static void Deliver(const Event& event, const Side& self, const Side& other, bool flip) {
    Collision collision;
    const bool isCollision =
        event.kind == EventKind::kCollisionEnter || event.kind == EventKind::kCollisionExit;
    if (isCollision) {
      collision.collider = other.collider.get();
      collision.gameObject = other.object.get();
      collision.rigidbody =
          other.collider->IsDestroyed() ? nullptr : other.collider->attachedRigidbody();
      collision.relativeVelocity = self.velocity - other.velocity;
      collision.contacts = event.contacts;
      if (flip) {
        for (ContactPoint& c : collision.contacts) c.normal = -c.normal;
      }
    }
    std::vector<std::shared_ptr<Component>> components = self.object->components();
    if (self.bodyObject) {
      const auto& more = self.bodyObject->components();
      components.insert(components.end(), more.begin(), more.end());
    }
    for (const auto& c : components) {
      if (!c->IsActiveAndEnabled()) continue;
      switch (event.kind) {
        case EventKind::kCollisionEnter: c->OnCollisionEnter(collision); break;
        case EventKind::kCollisionExit: c->OnCollisionExit(collision); break;
        case EventKind::kTriggerEnter: c->OnTriggerEnter(*other.collider); break;
        case EventKind::kTriggerStay: c->OnTriggerStay(*other.collider); break;
        case EventKind::kTriggerExit: c->OnTriggerExit(*other.collider); break;
      }
    }
  }

  void Dispatch(const std::vector<Event>& events) {
    for (const Event& event : events) {
      Deliver(event, event.low, event.high, false);
      Deliver(event, event.high, event.low, true);
    }
  }

  // --- queries -----------------------------------------------------------------------------------

  std::vector<Collider*> OverlapSphere(Vec3 center, float radius, uint32_t mask, bool triggers) {
    std::vector<Collider*> out;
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
    std::sort(cb.ids.begin(), cb.ids.end());
    cb.ids.erase(std::unique(cb.ids.begin(), cb.ids.end()), cb.ids.end());
    for (uint64_t id : cb.ids) {
      if (Entry* e = Find(id); e != nullptr && e->alive) out.push_back(e->collider);
    }
    return out;
  }

  bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t mask, RaycastHit* hit,
               bool triggers) {
    const float length = glm::length(direction);
    if (!(length > 1e-8f) || !(maxDistance > 0.0f)) return false;
    SyncAll(false);
    const float reach = std::min(maxDistance, 1e5f);
    const btVector3 from = ToBt(origin);
    const btVector3 to = ToBt(origin + direction / length * reach);
    struct Callback : public btCollisionWorld::ClosestRayResultCallback {
      Callback(const btVector3& a, const btVector3& b) : ClosestRayResultCallback(a, b) {}
      std::function<bool(const Entry&)> accept;
      bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const auto* entry = static_cast<const Entry*>(object->getUserPointer());
        return entry != nullptr && entry->alive && accept(*entry);
      }
    } cb(from, to);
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
      hit->distance = cb.m_closestHitFraction * reach;
    }
    return true;
  }

  // --- the character controller --------------------------------------------------------------

  int MoveController(CharacterController& cc, Vec3 motion, bool* grounded) {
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
    auto blocks = [&](const Entry& other) {
      return other.object != self && other.bodyKey != &cc && other.body && !other.trigger &&
             other.role != Role::kDynamic && LayersCollide(layer, other.layer);
    };
    int flags = 0;
    bool ground = false;
    auto classify = [&](const btVector3& n) {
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
      const float travel = std::max(0.0f, length * hit.fraction - skin / facing);
      position += dir * travel;
      Vec3 left = dir * (length - travel);
      left -= n * glm::dot(left, n);
      remaining = left;
    }
    depenetrate();
    if (!ground) {
      SweepCallback::Hit hit{};
      if (sweep(position, Vec3(0.0f, -2.0f * skin, 0.0f), &hit) && hit.normal.y() >= cosSlope) {
        ground = true;
      }
    }
    t.SetPosition(position - offset);
    *grounded = ground;
    return flags;
  }

  PairFilter filter;  // outlives the world that calls it
  PhysicsSystem& owner;
  World& world;
  std::unique_ptr<btDefaultCollisionConfiguration> collisionConfig;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btDbvtBroadphase> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<btDiscreteDynamicsWorld> dynamics;

  std::vector<std::unique_ptr<Entry>> entries;  // registration order
  std::unordered_map<uint64_t, Entry*> index;
  uint64_t nextId = 0;
  uint64_t structureVersion = 1;
  uint64_t filterVersion = 1;
  bool removalsDue = false;
  std::array<uint32_t, kLayerCount> layerRows{};
  std::map<PairKey, Touch> touching;
  std::vector<Event> pendingExits;
  std::vector<SweepTouch> sweepTouches;
};

PhysicsSystem::PhysicsSystem(World& world)
    : Subsystem(world), impl_(std::make_unique<Impl>(*this, world)) {}

PhysicsSystem::~PhysicsSystem() = default;

void PhysicsSystem::OnFixedStep(float step) { impl_->Step(step); }

void PhysicsSystem::SetGravity(Vec3 gravity) {
  gravity_ = gravity;
  impl_->dynamics->setGravity(ToBt(gravity));
}

void PhysicsSystem::SetLayerCollision(int a, int b, bool collide) {
  if (!DELVE_CHECK(a >= 0 && a < kLayerCount && b >= 0 && b < kLayerCount,
                   "SetLayerCollision(" + std::to_string(a) + ", " + std::to_string(b) +
                       "): layers are 0 to 31"))
    return;
  if (impl_->LayersCollide(a, b) == collide) return;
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
void PhysicsSystem::OnBodiesChanged() { ++impl_->structureVersion; }

int PhysicsSystem::MoveController(CharacterController& controller, Vec3 motion, bool* grounded) {
  return impl_->MoveController(controller, motion, grounded);
}

}  // namespace delve::engine
