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

Vec3 PhysicsSystem::Impl::VelocityOf(const Entry& e) const {
  if (e.role == Role::kDynamic && e.body) return ToVec(e.body->getLinearVelocity());
  return e.velocity;
}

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

void PhysicsSystem::Impl::CollectEvents(std::vector<Event>& events) {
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
      emit(prev->second.trigger ? EventKind::kTriggerExit : EventKind::kCollisionExit, prev->first,
           {});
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

void PhysicsSystem::Impl::Deliver(const Event& event, const Side& self, const Side& other,
                                  bool flip) {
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
