// Registration of colliders and what each one is.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsImpl.h"
#include "engine/physics/Rigidbody.h"

namespace delve::engine {

// Keeps the list of collider entries and decides which body each one belongs to and what role it
// plays. Register and Unregister only record changes: they mark entries dirty or dead and leave
// the Bullet objects alone, apart from waking bodies. Entries around a change are flagged so that
// Resolve can pick the body and its mass carrier again. ApplyRemovals later frees the dead
// entries, and until then lookups by id still find them.
PhysicsSystem::Impl::Entry* PhysicsSystem::Impl::Find(uint64_t id) const {
  auto it = index.find(id);
  return it == index.end() ? nullptr : it->second;
}

void PhysicsSystem::Impl::Register(Collider& collider) {
  if (Entry* existing = Find(collider.physicsId_); existing != nullptr && existing->alive) return;
  auto entry = std::make_unique<Entry>();
  // Ids start at 1 and are not reused, so 0 can mean unregistered.
  entry->id = ++nextId;
  entry->collider = &collider;
  entry->controller = dynamic_cast<CharacterController*>(&collider);
  entry->object = &collider.gameObject();
  collider.physicsId_ = entry->id;
  index[entry->id] = entry.get();
  Transform& t = collider.transform();
  std::vector<Entry*>& following = byTransform[&t];
  // One watch serves all entries on a transform; Unregister drops it when the last of them leaves.
  if (following.empty()) world.WatchTransform(t, watchSlot);
  following.push_back(entry.get());
  Entry& added = *entry;
  entries.push_back(std::move(entry));
  MarkDirty(added);
  MarkSubtree(*added.object);
}

void PhysicsSystem::Impl::MarkDirty(Entry& e) {
  // The flag keeps an entry from being listed twice, as when Register marks it directly and again
  // through MarkSubtree.
  if (e.dirty) return;
  e.dirty = true;
  dirtyEntries.push_back(&e);
}

void PhysicsSystem::Impl::MarkSubtree(const GameObject& root) {
  if (auto it = byTransform.find(&root.transform()); it != byTransform.end()) {
    for (Entry* e : it->second) {
      e->needsResolve = true;
      MarkDirty(*e);
    }
  }
  for (const Transform* child : root.transform().children()) MarkSubtree(child->gameObject());
}

void PhysicsSystem::Impl::RebuildMoving() {
  movingChanged = false;
  moving.clear();
  // Walking entries rather than patching the list keeps moving in registration order.
  for (auto& e : entries) {
    if (e->alive && e->moving) moving.push_back(e.get());
  }
}

void PhysicsSystem::Impl::Unregister(Collider& collider) {
  Entry* e = Find(collider.physicsId_);
  // Clearing the id first makes a second call a no-op, since no entry has id 0.
  collider.physicsId_ = 0;
  if (e == nullptr || !e->alive) return;
  // The exits are sent at the next dispatch; the sides stay alive until then.
  std::erase_if(touching, [&](const Touch& touch) {
    if (touch.key.first != e->id && touch.key.second != e->id) return false;
    Entry* low = Find(touch.key.first);
    Entry* high = Find(touch.key.second);
    if (low != nullptr && high != nullptr) {
      // The sides are captured while the entry can still be found and its collider still exists.
      pendingExits.push_back({touch.trigger ? EventKind::kTriggerExit : EventKind::kCollisionExit,
                              MakeSide(*low),
                              MakeSide(*high),
                              {}});
      // A body asleep on this collider would stay in the air without it.
      Entry* other = low == e ? high : low;
      if (other->role == Role::kDynamic && other->body) other->body->activate(true);
    }
    return true;
  });
  // The entry is only marked dead here, because the body's user pointer and the work lists may
  // still refer to it.
  e->alive = false;
  removalsDue = true;
  const Transform& t = collider.transform();
  if (auto it = byTransform.find(&t); it != byTransform.end()) {
    // Taken out before MarkSubtree runs, so the dead entry is not queued again.
    std::erase(it->second, e);
    if (it->second.empty()) {
      byTransform.erase(it);
      world.UnwatchTransform(collider.transform(), watchSlot);
    }
  }
  // Its siblings and the colliders below may take over the body's mass.
  MarkSubtree(*e->object);
}

void PhysicsSystem::Impl::ApplyRemovals() {
  if (!removalsDue) return;
  removalsDue = false;
  // The raw pointers in both lists must go before the entries that own them are destroyed below.
  // The touching list needs no such pass, as it holds ids.
  std::erase_if(dirtyEntries, [](const Entry* e) { return !e->alive; });
  std::erase_if(moving, [](const Entry* e) { return !e->alive; });
  for (auto& e : entries) {
    if (e->alive) continue;
    Unbuild(*e);
    index.erase(e->id);
  }
  std::erase_if(entries, [](const auto& e) { return !e->alive; });
}

bool PhysicsSystem::Impl::ShouldPair(const Entry& a, const Entry& b) const {
  // Statics have a null bodyKey, which must not count as a shared body, hence the null test before
  // the comparison.
  return a.alive && b.alive && (a.reportable || b.reportable) && a.object != b.object &&
         (a.bodyKey == nullptr || a.bodyKey != b.bodyKey) && LayersCollide(a.layer, b.layer);
}

bool PhysicsSystem::Impl::LayersCollide(int a, int b) const {
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
  // Bit b of row a decides: a row of binary 1001 collides with layers 0 and 3. Only row a is read,
  // so both rows must agree for the order of arguments not to matter.
  return (layerRows[a] >> b) & 1u;
}

void PhysicsSystem::Impl::Resolve(Entry& e) {
  e.needsResolve = false;
  e.parentsKey = ParentsKey(e.collider->transform());
  e.primary = false;
  Rigidbody* rb = e.controller ? nullptr : e.collider->attachedRigidbody();
  e.rigidbody = rb;
  e.bodyKey = rb;
  // Without a rigidbody, a controller and the colliders below it share the controller as key, so
  // they do not pair with one another.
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
  // For a trigger A followed by solids B and C, B is primary; if all were triggers, A would be.
  // This leaves at most one mass carrier per body.
  e.primary = (firstSolid != nullptr ? firstSolid : first) == e.collider;
}

// Reads what Resolve last stored, so Resolve must have run first. Kinematic is tested before
// primary because it applies to every collider of the body, while a dynamic body has one primary
// and the rest follow it.
PhysicsSystem::Impl::Role PhysicsSystem::Impl::DesiredRole(const Entry& e) const {
  if (e.controller != nullptr) return Role::kController;
  Rigidbody* rb = e.rigidbody.get();
  if (rb == nullptr) return Role::kStatic;
  if (rb->isKinematic) return Role::kKinematic;
  return e.primary ? Role::kDynamic : Role::kFollower;
}

}  // namespace delve::engine
