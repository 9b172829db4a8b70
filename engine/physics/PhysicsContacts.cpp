// Contact and trigger tracking and delivery (rules in PhysicsImpl.h).
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsImpl.h"
#include "engine/physics/Rigidbody.h"

namespace delve::engine {

// Turns Bullet's contact points and the kinematic sweep hits into enter, stay and exit events, and
// hands them to components. CollectEvents gathers this step's contacts, sorts them by pair and
// merges the result with the sorted touching list from the step before. MakeSide captures owners
// and velocities at that moment, so Dispatch can run later without looking entries up again.
// Dispatch then calls Deliver twice per event, once for each side.
Vec3 PhysicsSystem::Impl::VelocityOf(const Entry& e) const {
  if (e.role == Role::kDynamic && e.body) return ToVec(e.body->getLinearVelocity());
  return e.velocity;
}

// Both the collider and its object must still be owned by a shared_ptr here, since
// shared_from_this needs a living owner. The velocity is stored now because a handler run earlier
// in the dispatch could change it.
PhysicsSystem::Impl::Side PhysicsSystem::Impl::MakeSide(const Entry& e) const {
  Side side;
  side.collider = std::static_pointer_cast<Collider>(e.collider->shared_from_this());
  side.object = std::static_pointer_cast<GameObject>(e.object->shared_from_this());
  if (e.bodyObject != nullptr && !e.bodyObject->IsDestroyed()) {
    side.bodyObject = std::static_pointer_cast<GameObject>(e.bodyObject->shared_from_this());
  }
  side.velocity = VelocityOf(e);
  return side;
}

bool PhysicsSystem::Impl::IsTouching(const PairKey& key) const {
  // The binary search relies on touching being sorted by key, which CollectEvents ensures by
  // building it from sorted contacts.
  const auto it = std::lower_bound(touching.begin(), touching.end(), key,
                                   [](const Touch& t, const PairKey& k) { return t.key < k; });
  return it != touching.end() && it->key == key;
}

void PhysicsSystem::Impl::CollectEvents(std::vector<Event>& events) {
  found.clear();
  foundContacts.clear();
  btDispatcher* d = dynamics->getDispatcher();
  for (int i = 0; i < d->getNumManifolds(); ++i) {
    btPersistentManifold* m = d->getManifoldByIndexInternal(i);
    const auto* a = static_cast<const Entry*>(m->getBody0()->getUserPointer());
    const auto* b = static_cast<const Entry*>(m->getBody1()->getUserPointer());
    if (a == nullptr || b == nullptr || !a->alive || !b->alive) continue;
    const bool trigger = a->trigger || b->trigger;
    // A gap of 0.004 counts as touching for a solid pair but not for a trigger pair, whose
    // distance must be below zero.
    const float reach = trigger ? 0.0f : kContactOffset;
    // Contacts are referred to by start and count, not by pointer, because foundContacts may
    // reallocate as it grows.
    const auto first = static_cast<uint32_t>(foundContacts.size());
    for (int j = 0; j < m->getNumContacts(); ++j) {
      const btManifoldPoint& p = m->getContactPoint(j);
      if (p.getDistance() >= reach) continue;
      // m_normalWorldOnB points from b toward a.
      const Vec3 normal = ToVec(p.m_normalWorldOnB) * (a->id < b->id ? 1.0f : -1.0f);
      const Vec3 point = 0.5f * (ToVec(p.getPositionWorldOnA()) + ToVec(p.getPositionWorldOnB()));
      foundContacts.push_back({point, normal, p.getDistance()});
    }
    const auto count = static_cast<uint32_t>(foundContacts.size()) - first;
    if (count > 0) found.push_back({MakeKey(a->id, b->id), trigger, i, first, count});
    // Persistent manifolds keep points for a while after separation; emptying trigger
    // manifolds makes every step test the overlap afresh. Sleeping pairs are not re-tested, so
    // theirs are kept.
    if (trigger && (m->getBody0()->isActive() || m->getBody1()->isActive())) m->clearManifold();
  }
  for (size_t i = 0; i < sweepTouches.size(); ++i) {
    const SweepTouch& s = sweepTouches[i];
    const Entry* self = Find(s.self);
    const Entry* other = Find(s.other);
    if (self == nullptr || other == nullptr || !self->alive || !other->alive) continue;
    ContactPoint contact = s.contact;
    // The sweep stored its normal toward self; the shared list wants it toward the lower id, so it
    // is turned when self has the higher one.
    if (s.self > s.other) contact.normal = -contact.normal;
    // Sweep 0 gets order -1 and sweep 1 gets -2, while manifolds count up from 0, so within a pair
    // the sweep contacts sort ahead of the manifold ones.
    found.push_back({MakeKey(s.self, s.other), s.trigger, -static_cast<int64_t>(i) - 1,
                     static_cast<uint32_t>(foundContacts.size()), 1});
    foundContacts.push_back(contact);
  }
  std::sort(found.begin(), found.end(), [](const FoundTouch& x, const FoundTouch& y) {
    return x.key != y.key ? x.key < y.key : x.order < y.order;
  });
  // One touch per pair (its parts agree on the kind: both come from the same two entries).
  nowTouching.clear();
  for (const FoundTouch& f : found) {
    // Sorting has put equal keys side by side, so comparing with the last one added is enough to
    // drop duplicates.
    if (nowTouching.empty() || nowTouching.back().key != f.key)
      nowTouching.push_back({f.key, f.trigger});
  }

  auto contactsOf = [&](const PairKey& key) {
    std::vector<ContactPoint> contacts;
    auto it = std::lower_bound(found.begin(), found.end(), key,
                               [](const FoundTouch& f, const PairKey& k) { return f.key < k; });
    for (; it != found.end() && it->key == key; ++it) {
      contacts.insert(contacts.end(), foundContacts.begin() + it->first,
                      foundContacts.begin() + it->first + it->count);
    }
    return contacts;
  };
  auto emit = [&](EventKind kind, const PairKey& key, std::vector<ContactPoint> contacts) {
    const Entry* low = Find(key.first);
    const Entry* high = Find(key.second);
    if (low == nullptr || high == nullptr) return;
    events.push_back({kind, MakeSide(*low), MakeSide(*high), std::move(contacts)});
  };
  auto prev = touching.begin();
  auto next = nowTouching.begin();
  // Both lists are walked in key order. With (1,2) and (1,3) before and (1,3) and (2,5) now, (1,2)
  // exits, (1,3) is matched and (2,5) enters.
  while (prev != touching.end() || next != nowTouching.end()) {
    if (next == nowTouching.end() || (prev != touching.end() && prev->key < next->key)) {
      emit(prev->trigger ? EventKind::kTriggerExit : EventKind::kCollisionExit, prev->key, {});
      ++prev;
    } else if (prev == touching.end() || next->key < prev->key) {
      emit(next->trigger ? EventKind::kTriggerEnter : EventKind::kCollisionEnter, next->key,
           contactsOf(next->key));
      ++next;
    } else {
      if (prev->trigger != next->trigger) {
        emit(prev->trigger ? EventKind::kTriggerExit : EventKind::kCollisionExit, prev->key, {});
        emit(next->trigger ? EventKind::kTriggerEnter : EventKind::kCollisionEnter, next->key,
             contactsOf(next->key));
      } else if (next->trigger) {
        emit(EventKind::kTriggerStay, next->key, {});
      }
      ++prev;
      ++next;
    }
  }
  // Swapping keeps the old list's storage for the next step and makes the current set the one to
  // compare against.
  touching.swap(nowTouching);
}

void PhysicsSystem::Impl::Deliver(const Event& event, const Side& self, const Side& other,
                                  bool flip) {
  Collision collision;
  const bool isCollision =
      event.kind == EventKind::kCollisionEnter || event.kind == EventKind::kCollisionExit;
  if (isCollision) {
    collision.collider = other.collider.get();
    collision.gameObject = other.object.get();
    // A destroyed collider is not asked for its rigidbody; the receiver gets null instead.
    collision.rigidbody =
        other.collider->IsDestroyed() ? nullptr : other.collider->attachedRigidbody();
    // Seen from the receiver: if it moves at 3 and the other at 1 along an axis, the result is 2
    // there, and the other side is told -2.
    collision.relativeVelocity = self.velocity - other.velocity;
    collision.contacts = event.contacts;
    if (flip) {
      // Stored normals point toward the low side, so the high side gets them negated and each
      // receiver sees normals pointing toward itself.
      for (ContactPoint& c : collision.contacts) c.normal = -c.normal;
    }
  }
  // The loop runs over its own copy, so a handler that adds or removes components does not disturb
  // it, and the shared pointers keep the components alive until it ends.
  std::vector<std::shared_ptr<Component>> components = self.object->components();
  if (self.bodyObject) {
    const auto& more = self.bodyObject->components();
    components.insert(components.end(), more.begin(), more.end());
  }
  for (const auto& c : components) {
    // Tested right before each call, because an earlier handler may have disabled this component.
    if (!c->IsActiveAndEnabled()) continue;
    switch (event.kind) {
      case EventKind::kCollisionEnter:
        c->OnCollisionEnter(collision);
        break;
      case EventKind::kCollisionExit:
        c->OnCollisionExit(collision);
        break;
      case EventKind::kTriggerEnter:
        c->OnTriggerEnter(*other.collider);
        break;
      case EventKind::kTriggerStay:
        c->OnTriggerStay(*other.collider);
        break;
      case EventKind::kTriggerExit:
        c->OnTriggerExit(*other.collider);
        break;
    }
  }
}

void PhysicsSystem::Impl::Dispatch(const std::vector<Event>& events) {
  for (const Event& event : events) {
    Deliver(event, event.low, event.high, false);
    Deliver(event, event.high, event.low, true);
  }
}

}  // namespace delve::engine
