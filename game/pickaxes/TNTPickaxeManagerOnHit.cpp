#include "game/pickaxes/TNTPickaxeManagerOnHit.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsSystem.h"
#include "game/core/Extensions.h"
#include "game/core/GameAction.h"
#include "game/levels/MeshDestroy.h"
#include "game/levels/MineralManager.h"
#include "game/levels/TemplateSpawn.h"

namespace delve::game {

using engine::Vec3;

const DataContainerAsset& TNTPickaxeManagerOnHit::Tuning() const {
  static const DataContainerAsset kDefaults;
  return dataContainerAsset ? *dataContainerAsset : kDefaults;
}

bool TNTPickaxeManagerOnHit::IsArmed() const {
  if (exploded_) return false;
  const ExtraPickaxeThrower* thrower = extraPickaxeThrower.get();
  return thrower != nullptr &&
         thrower->PickaxeState == ExtraPickaxeThrower::EPickaxeState::THROWING;
}

void TNTPickaxeManagerOnHit::OnCollisionEnter(const engine::Collision& collision) {
  // Inert in the hand; and one blast only, though one step may bring several contacts.
  if (!IsArmed()) return;
  if (collision.gameObject == nullptr ||
      !Extensions::IsObjectIn(LayersThatReflects, *collision.gameObject)) {
    return;
  }
  const Vec3 point =
      collision.contacts.empty() ? transform().position() : collision.contacts.front().point;
  OnHitAction(point);
}

void TNTPickaxeManagerOnHit::OnHitAction(Vec3 collisionPoint) {
  exploded_ = true;
  const DataContainerAsset& data = Tuning();
  const Vec3 center = transform().position();
  const std::vector<engine::Collider*> reached = world().Get<engine::PhysicsSystem>().OverlapSphere(
      center, data.TNTPickaxe_RadiusToDestroy, static_cast<uint32_t>(OnlyMineralsLayerMask));
  for (size_t i = 0; i < reached.size(); ++i) {
    engine::GameObject& block = reached[i]->gameObject();
    MineralManager* mineral = block.GetComponent<MineralManager>();
    if (mineral == nullptr || mineral->broken()) continue;
    mineral->DestroyWithDelay(data.TNTPickaxe_DelayBetweenDestroyingMinerals *
                              static_cast<float>(i));
    if (MeshDestroy* shatter = block.GetComponent<MeshDestroy>()) shatter->DestroyMesh();
  }
  if (ParticlesOnHitToSpawn) {
    engine::GameObject& effect = TemplateSpawn::At(world(), *ParticlesOnHitToSpawn, collisionPoint);
    if (auto* particles = effect.GetComponent<engine::ParticleSystem>()) particles->Play();
  }
  if (GameAction::ExtraPickaxeDestroyed.HasSubscribers())
    GameAction::ExtraPickaxeDestroyed.Raise(extraPickaxeThrower.get());
}

}  // namespace delve::game
