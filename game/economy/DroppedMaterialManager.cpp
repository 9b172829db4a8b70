#include "game/economy/DroppedMaterialManager.h"

#include "engine/core/World.h"

namespace delve::game {

void DroppedMaterialManager::Start() {
  rigidbody = GetComponent<engine::Rigidbody>();
  looseSince_ = world().time().time;
}

void DroppedMaterialManager::FixedUpdate() {
  engine::Rigidbody* body = rigidbody.get();
  // A picked-up gem is kinematic and placed by its arc alone; speeding up a body that the
  // simulation no longer moves would only pile up a meaningless velocity.
  if (body == nullptr || body->isKinematic) return;
  const float step = world().time().deltaTime;
  body->SetVelocity(body->velocity() + engine::Vec3(0.0f, 1.0f, 0.0f) * customGravity * step);
}

}  // namespace delve::game
