#include "game/pickaxes/PickaxeRelease.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/SphereCollider.h"

namespace delve::game {
namespace {
// Kept between the pickaxe and the wall so the first step does not start in contact.
constexpr float kClearance = 0.03f;
}  // namespace

engine::Vec3 ClearReleasePoint(engine::World& world, const engine::Collider& collider,
                               engine::Vec3 body, engine::Vec3 hand, int32_t layerMask) {
  const auto* sphere = dynamic_cast<const engine::SphereCollider*>(&collider);
  if (sphere == nullptr) return hand;
  const engine::Vec3 scale = collider.transform().lossyScale();
  const float radius =
      sphere->radius * std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)}) +
      kClearance;
  const engine::Vec3 offset = collider.transform().rotation() * (collider.center * scale);
  auto& physics = world.Get<engine::PhysicsSystem>();
  const auto mask = static_cast<uint32_t>(layerMask);
  auto blocked = [&](engine::Vec3 at) {
    return !physics.OverlapSphere(at + offset, radius, mask, false).empty();
  };
  if (!blocked(hand)) return hand;
  // Bisect for the clear point nearest the hand; the body end counts as clear.
  float clear = 0.0f;
  float hit = 1.0f;
  for (int i = 0; i < 10; ++i) {
    const float mid = 0.5f * (clear + hit);
    (blocked(body + (hand - body) * mid) ? hit : clear) = mid;
  }
  return body + (hand - body) * clear;
}

}  // namespace delve::game
