#pragma once
// Inside PhysicsSystem (not for other facilities): one Entry per registered collider, the Bullet
// objects built for it, and the pieces of the step, each defined in the file of its concern:
//   PhysicsSystem.cpp     the public interface and the Bullet world
//   PhysicsEntries.cpp    registration and what each collider is (static, kinematic, dynamic...)
//   PhysicsBodies.cpp     building Bullet bodies and keeping them in sync with the transforms; the
//   step PhysicsSweep.cpp      sweeps of kinematic bodies between steps PhysicsContacts.cpp contact
//   and trigger tracking and the messages (rules below) PhysicsQueries.cpp    sphere overlaps and
//   ray casts PhysicsCharacter.cpp  the character controller's move
//
// Contact tracking. After each step the touching pairs are collected: solid pairs whose manifold
// has a point closer than kContactOffset, trigger pairs (either side a trigger) with a true
// overlap, plus the contacts found by this step's kinematic sweeps. Compared with the previous
// step's set, a new pair gets Enter (with its contacts), a pair gone gets Exit, a trigger pair
// still there gets Stay (solid pairs have no Stay), and a pair that turned from solid to trigger
// or back gets the old kind's Exit then the new kind's Enter. A collider unregistered (disabled,
// destroyed, deactivated) ends its pairs at once; their Exits are sent with the next step's
// messages. Only pairs ShouldPair admits are ever collected. All messages are gathered first and
// delivered after the step, in pair order, to the lower entry's side and then the higher's; each
// side holds its objects alive until delivery ends, so a handler may destroy or move anything.
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsSystem.h"

namespace delve::engine {

class Rigidbody;

struct PhysicsSystem::Impl {
  static btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
  static Vec3 ToVec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
  static btQuaternion ToBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
  static Quat ToQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

  // Changes whenever the transform or one of its ancestors is written or re-parented.
  static uint64_t ChainVersion(const Transform& transform) {
    uint64_t h = 0x9e3779b97f4a7c15ull;
    for (const Transform* t = &transform; t != nullptr; t = t->parent()) {
      h ^= t->version() + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
      h ^= static_cast<uint64_t>(reinterpret_cast<uintptr_t>(t)) * 0xff51afd7ed558ccdull;
    }
    return h;
  }

  // Who the transform's ancestors are, not where they are: only a change of them can bring
  // another body to follow.
  static uint64_t ParentsKey(const Transform& transform) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (const Transform* t = transform.parent(); t != nullptr; t = t->parent())
      h = (h ^ static_cast<uint64_t>(reinterpret_cast<uintptr_t>(t))) * 0x100000001b3ull;
    return h;
  }

  enum class Role { kStatic, kKinematic, kDynamic, kFollower, kController };

  // Pairs are chosen by our overlap filter; the group and mask only have to let everything through.
  static constexpr int kGroup = btBroadphaseProxy::DefaultFilter;
  static constexpr int kMask = btBroadphaseProxy::AllFilter;
  // Resting contact is not penetration: the controller leaves overlaps smaller than this alone.
  static constexpr float kPenetrationTolerance = 1e-3f;
  // A kinematic body moved further than this in one physics step was teleported, not thrown: it
  // is not swept (a pickaxe at 30 units/s covers 0.6 per step, a few steps in one slow frame).
  static constexpr float kTeleportDistance = 5.0f;
  // Solid pairs touch within this distance: a resting body's points hover either side of zero.
  // Triggers need a true overlap.
  static constexpr float kContactOffset = 0.01f;
  // A sweep hit whose normal is within this of perpendicular to the motion does not block it.
  static constexpr float kGrazingCosine = 0.05f;

  using PairKey = std::pair<uint64_t, uint64_t>;
  static PairKey MakeKey(uint64_t a, uint64_t b) { return a < b ? PairKey{a, b} : PairKey{b, a}; }

  struct Entry {
    uint64_t id = 0;
    Collider* collider = nullptr;
    CharacterController* controller = nullptr;
    GameObject* object = nullptr;
    GameObject* bodyObject = nullptr;  // the rigidbody's object when it is an ancestor
    const void* bodyKey = nullptr;     // colliders of one body (or one controller) never pair
    bool alive = true;

    Ref<Rigidbody> rigidbody;       // as last resolved
    Ref<Rigidbody> boundRigidbody;  // the one whose body_ points at our body
    bool needsResolve = true;
    uint64_t parentsKey = 0;  // ParentsKey when last resolved
    bool primary = false;
    bool dirty = false;   // listed in dirtyEntries
    bool moving = false;  // listed in `moving`: anything but a static that never moved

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

  // A pair touching after the last step.
  struct Touch {
    PairKey key;
    bool trigger = false;
  };
  // One manifold's (or one sweep's) contacts with a pair, while a step's touches are collected.
  struct FoundTouch {
    PairKey key;
    bool trigger = false;
    int64_t order = 0;  // sweeps first, the last found first; then manifolds as Bullet lists them
    uint32_t first = 0, count = 0;  // in foundContacts
  };

  struct Side {
    std::shared_ptr<Collider> collider;
    std::shared_ptr<GameObject> object;
    std::shared_ptr<GameObject> bodyObject;  // also told, when the rigidbody is on an ancestor
    Vec3 velocity{0, 0, 0};
  };

  enum class EventKind {
    kCollisionEnter,
    kCollisionExit,
    kTriggerEnter,
    kTriggerStay,
    kTriggerExit
  };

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

  // The one filter of every query and sweep: live entries that `accept` lets through. Bullet's
  // own group/mask test is replaced, not added to (pairs are chosen by ShouldPair).
  template <class Callback>
  struct Filtered : public Callback {
    using Callback::Callback;
    std::function<bool(const Entry&)> accept;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      const auto* entry = static_cast<const Entry*>(object->getUserPointer());
      return entry != nullptr && entry->alive && accept(*entry);
    }
  };

  // Collects the hits of a convex sweep that move into something (not the ones it slides along).
  struct SweepCallback : public Filtered<btCollisionWorld::ConvexResultCallback> {
    struct Hit {
      Entry* entry;
      float fraction;
      btVector3 point;
      btVector3 normal;
    };
    btVector3 motion{0, 0, 0};
    bool closestOnly = false;
    std::vector<Hit> hits;

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result,
                             bool normalInWorldSpace) override {
      const btVector3 normal = normalInWorldSpace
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
  struct PenetrationCallback : public Filtered<btCollisionWorld::ContactResultCallback> {
    const btCollisionObject* probe = nullptr;
    float depth = 0.0f;
    btVector3 normal{0, 0, 0};  // toward the probe
    std::vector<uint64_t> ids;  // every entry penetrated

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
      const float distance = cp.getDistance();
      if (distance >= 0.0f) return 0;
      const bool probeIsA = w0->getCollisionObject() == probe;
      const btCollisionObject* other =
          probeIsA ? w1->getCollisionObject() : w0->getCollisionObject();
      ids.push_back(static_cast<const Entry*>(other->getUserPointer())->id);
      if (-distance > depth) {
        depth = -distance;
        // m_normalWorldOnB points from B toward A.
        normal = probeIsA ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
      }
      return 0;
    }
  };

  // Bullet's world, with the per-step passes that walk every collision object cut down to the
  // bodies that can move: a level's thousands of static blocks and floor tiles are added asleep
  // and stay so, yet each step looked at every one of them twice.
  class DynamicsWorld : public btDiscreteDynamicsWorld {
   public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    // Static bodies are never active (and forceUpdateAllAabbs is off): the active moving ones,
    // in the world's own order, as the full pass would take them.
    void updateAabbs() override;

   protected:
    // Only kinematic bodies keep a state, and our flags are set before a body is added.
    void saveKinematicState(btScalar timeStep) override;

   private:
    std::vector<btCollisionObject*> active_;  // scratch of updateAabbs
  };

  Impl(PhysicsSystem& owner, World& world);
  ~Impl();

  // --- registration ---------------------------------------------------------------------------

  Entry* Find(uint64_t id) const;

  void Register(Collider& collider);

  void Unregister(Collider& collider);

  void ApplyRemovals();

  // Queues an entry for the next sync.
  void MarkDirty(Entry& e);
  // Entries on `root` and below resolve their body again at the next sync (a rigidbody or a
  // sibling collider came or went there).
  void MarkSubtree(const GameObject& root);
  void RebuildMoving();

  // --- building -------------------------------------------------------------------------------

  bool ShouldPair(const Entry& a, const Entry& b) const;

  bool LayersCollide(int a, int b) const;

  void Resolve(Entry& e);

  Role DesiredRole(const Entry& e) const;

  btTransform PoseOf(const Entry& e) const;

  uint64_t HashOf(const Entry& e) const;

  void Unbuild(Entry& e);

  void ApplyBodySettings(Entry& e, const Rigidbody& rb);

  void Build(Entry& e, Role role, bool trigger, int layer);
  // Gives a built body the collider's current shape; false when it has none to give.
  bool Reshape(Entry& e);
  static void SetCcdFromShape(Entry& e);

  // --- synchronisation with the transforms -----------------------------------------------------

  // Brings the bodies up to date with the colliders before a step or a query. Only entries that
  // can have changed are visited: every moving one, and statics that were just registered, whose
  // transform was written, or whose object gained or lost a body; a static collider's own fields
  // (trigger flag, shape, layer) are read when it is synced, not polled.
  void SyncAll(bool stepping);

  void SyncEntry(Entry& e, bool stepping);

  // A kinematic body that moved since the last step: sweep from there to here. The first solid
  // static or kinematic collider on the way stops it (its transform is moved back to the hit) and
  // makes a contact; triggers crossed before it are entered. Colliders it already touches are
  // left to the discrete test, so it can slide along or move out of them.
  void SweepKinematic(Entry& e);

  // --- the step --------------------------------------------------------------------------------

  void Step(float step);

  Vec3 VelocityOf(const Entry& e) const;

  Side MakeSide(const Entry& e) const;

  void CollectEvents(std::vector<Event>& events);

  static void Deliver(const Event& event, const Side& self, const Side& other, bool flip);

  void Dispatch(const std::vector<Event>& events);

  // --- queries -----------------------------------------------------------------------------------

  std::vector<Collider*> OverlapSphere(Vec3 center, float radius, uint32_t mask, bool triggers);

  bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t mask, RaycastHit* hit,
               bool triggers);

  // --- the character controller --------------------------------------------------------------

  int MoveController(CharacterController& cc, Vec3 motion, bool* grounded);

  PairFilter filter;  // outlives the world that calls it
  PhysicsSystem& owner;
  World& world;
  std::unique_ptr<btDefaultCollisionConfiguration> collisionConfig;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btDbvtBroadphase> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<DynamicsWorld> dynamics;

  std::vector<std::unique_ptr<Entry>> entries;  // registration order
  std::unordered_map<uint64_t, Entry*> index;
  // Entries by the transform they follow, which the world watches for writes (watchSlot).
  std::unordered_map<const Transform*, std::vector<Entry*>> byTransform;
  int watchSlot = 0;
  std::vector<Entry*> dirtyEntries;
  std::vector<Entry*> moving;  // registration order
  bool movingChanged = false;
  bool fullSyncDue = false;
  std::vector<Entry*> syncOrder;  // scratch of SyncAll
  uint64_t nextId = 0;
  uint64_t filterVersion = 1;
  bool removalsDue = false;
  std::array<uint32_t, kLayerCount> layerRows{};
  std::vector<Touch> touching;  // sorted by key
  bool IsTouching(const PairKey& key) const;
  // Scratch of CollectEvents, kept so that a step allocates nothing when no pair changes.
  std::vector<FoundTouch> found;
  std::vector<ContactPoint> foundContacts;  // normals toward the entry with the lower id
  std::vector<Touch> nowTouching;
  std::vector<Event> pendingExits;
  std::vector<SweepTouch> sweepTouches;
};

}  // namespace delve::engine
