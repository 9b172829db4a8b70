/*
 * Sets off the blast of a thrown explosive pickaxe. OnCollisionEnter checks that it is armed and
 * that the layer counts, then OnHitAction gathers the mineral blocks in the blast sphere, breaks
 * them by distance and raises ExtraPickaxeDestroyed. The exploded_ flag is set first and not
 * cleared again, so later contacts find the pickaxe disarmed.
 */
#include "game/pickaxes/TNTPickaxeManagerOnHit.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <memory>
#include <utility>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsSystem.h"
#include "game/core/Extensions.h"
#include "game/core/GameAction.h"
#include "game/mine/MeshDestroy.h"
#include "game/mine/MineralManager.h"
#include "game/mine/ShatterAfterFrames.h"
#include "game/mine/TemplateSpawn.h"

namespace delve::game {

using engine::Vec3;

namespace {
constexpr size_t kBlocksPerFrame = 5;
}  // namespace

const DataContainerAsset& TNTPickaxeManagerOnHit::Tuning() const {
  return TuningOrDefaults(dataContainerAsset, "TNTPickaxeManagerOnHit", gameObject().name());
}

bool TNTPickaxeManagerOnHit::IsArmed() const {
  if (exploded_) return false;
  // Without a thrower set, the pickaxe never arms.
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
  // This point only places the effect; the blast sphere is centred on the pickaxe. A collision
  // without contacts uses the pickaxe's position.
  const Vec3 point =
      collision.contacts.empty() ? transform().position() : collision.contacts.front().point;
  OnHitAction(point);
}

void TNTPickaxeManagerOnHit::OnHitAction(Vec3 collisionPoint) {
  exploded_ = true;
  world().Get<engine::AudioSystem>().Play("blast");
  const DataContainerAsset& data = Tuning();
  const Vec3 center = transform().position();
  struct Taken {
    float distance2;
    MineralManager* block;
    MeshDestroy* shatter;
    float rebuildDelay;
  };
  std::vector<Taken> taken;
  const std::vector<engine::Collider*> reached = world().Get<engine::PhysicsSystem>().OverlapSphere(
      center, data.TNTPickaxe_RadiusToDestroy, static_cast<uint32_t>(OnlyMineralsLayerMask));
  for (size_t i = 0; i < reached.size(); ++i) {
    engine::GameObject& block = reached[i]->gameObject();
    MineralManager* mineral = block.GetComponent<MineralManager>();
    if (mineral == nullptr || mineral->broken()) continue;
    // The delay follows the query's order, not the distance, and skipped colliders use up an
    // index: at 0.1 s per block, colliders 0, 1 and 3 get 0, 0.1 and 0.3 s when 2 is no mineral.
    const float rebuildDelay =
        data.TNTPickaxe_DelayBetweenDestroyingMinerals * static_cast<float>(i);
    MeshDestroy* shatter = block.GetComponent<MeshDestroy>();
    if (shatter == nullptr) {
      // A block that cannot shatter is broken right away and does not count toward the per-frame
      // limit.
      mineral->DestroyWithDelay(rebuildDelay);
      continue;
    }
    // The squared distance sorts in the same order as the distance and needs no square root.
    const Vec3 offset = block.transform().position() - center;
    taken.push_back({glm::dot(offset, offset), mineral, shatter, rebuildDelay});
  }
  // The nearest blocks break and fly apart in the blast's own frame, the others a few at a time
  // over the next frames (each stops blocking at once), so a big blast does not make every
  // block's gems, effect and pieces in one frame.
  std::stable_sort(taken.begin(), taken.end(),
                   [](const Taken& a, const Taken& b) { return a.distance2 < b.distance2; });
  for (size_t j = 0; j < taken.size(); ++j) {
    if (j < kBlocksPerFrame) {
      taken[j].block->DestroyWithDelay(taken[j].rebuildDelay);
      taken[j].shatter->DestroyMesh();
    } else {
      taken[j].block->Condemn();
      auto& later = taken[j].block->gameObject().AddComponent<ShatterAfterFrames>();
      // Whole-number division makes groups of five: entries 5 to 9 wait 1 frame, 10 to 14 wait 2.
      later.Frames = static_cast<int32_t>(j / kBlocksPerFrame);
      later.RebuildDelay = taken[j].rebuildDelay;
    }
  }
  if (ParticlesOnHitToSpawn) {
    engine::GameObject& effect = TemplateSpawn::At(world(), *ParticlesOnHitToSpawn, collisionPoint);
    if (auto* particles = effect.GetComponent<engine::ParticleSystem>()) particles->Play();
  }
  // Raised last, since a handler may take the pickaxe, and this component with it, out of the
  // world.
  GameAction::ExtraPickaxeDestroyed.Raise(extraPickaxeThrower.get());
}

}  // namespace delve::game
