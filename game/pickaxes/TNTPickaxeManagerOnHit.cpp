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
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "game/core/Extensions.h"
#include "game/core/GameAction.h"
#include "game/mine/MeshDestroy.h"
#include "game/mine/MineralManager.h"
#include "game/mine/ShatterAfterFrames.h"
#include "game/mine/TemplateSpawn.h"

namespace delve::game {

using engine::Vec3;

namespace {
constexpr size_t kShattersPerFrame = 5;
}  // namespace

const DataContainerAsset& TNTPickaxeManagerOnHit::Tuning() const {
  return TuningOrDefaults(dataContainerAsset, "TNTPickaxeManagerOnHit", gameObject().name());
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

void TNTPickaxeManagerOnHit::ShatterLater(MeshDestroy& shatter, int32_t frames) {
  engine::GameObject& block = shatter.gameObject();
  engine::GameObject& standIn = world().CreateObject(block.name());
  standIn.SetLayer(shatter.DebrisLayer >= 0 ? shatter.DebrisLayer : block.layer());
  standIn.transform().SetPositionAndRotation(block.transform().position(),
                                             block.transform().rotation());
  standIn.transform().SetLocalScale(block.transform().localScale());
  auto& renderer = standIn.AddComponent<engine::MeshRenderer>();
  if (const auto* source = block.GetComponent<engine::MeshRenderer>()) {
    renderer.mesh = source->mesh;
    if (engine::Mesh::FindBuiltin(source->mesh) == nullptr && source->currentMesh() != nullptr)
      renderer.SetMesh(std::make_shared<engine::Mesh>(*source->currentMesh()));
    if (source->HasOwnMaterial()) {
      renderer.SetMaterial(source->currentMaterial());
    } else {
      renderer.SetSharedMaterial(source->sharedMaterial);
    }
    renderer.castShadows = source->castShadows;
  }
  auto& again = standIn.AddComponent<MeshDestroy>();
  again.CutCascades = shatter.CutCascades;
  again.ExplodeForce = shatter.ExplodeForce;
  again.DebrisLifetime = shatter.DebrisLifetime;
  again.DebrisLayer = shatter.DebrisLayer;
  standIn.AddComponent<ShatterAfterFrames>().Frames = frames;
}

void TNTPickaxeManagerOnHit::OnHitAction(Vec3 collisionPoint) {
  exploded_ = true;
  world().Get<engine::AudioSystem>().Play("blast");
  const DataContainerAsset& data = Tuning();
  const Vec3 center = transform().position();
  std::vector<std::pair<float, MeshDestroy*>> shatters;
  const std::vector<engine::Collider*> reached = world().Get<engine::PhysicsSystem>().OverlapSphere(
      center, data.TNTPickaxe_RadiusToDestroy, static_cast<uint32_t>(OnlyMineralsLayerMask));
  for (size_t i = 0; i < reached.size(); ++i) {
    engine::GameObject& block = reached[i]->gameObject();
    MineralManager* mineral = block.GetComponent<MineralManager>();
    if (mineral == nullptr || mineral->broken()) continue;
    mineral->DestroyWithDelay(data.TNTPickaxe_DelayBetweenDestroyingMinerals *
                              static_cast<float>(i));
    if (MeshDestroy* shatter = block.GetComponent<MeshDestroy>()) {
      const Vec3 offset = block.transform().position() - center;
      shatters.push_back({glm::dot(offset, offset), shatter});
    }
  }
  // The nearest blocks fly apart in the blast's own frame, the others from stand-ins over the next
  // few frames, so a big blast does not cut every block in one frame.
  std::stable_sort(shatters.begin(), shatters.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t j = 0; j < shatters.size(); ++j) {
    if (j < kShattersPerFrame) {
      shatters[j].second->DestroyMesh();
    } else {
      ShatterLater(*shatters[j].second, static_cast<int32_t>(j / kShattersPerFrame));
    }
  }
  if (ParticlesOnHitToSpawn) {
    engine::GameObject& effect = TemplateSpawn::At(world(), *ParticlesOnHitToSpawn, collisionPoint);
    if (auto* particles = effect.GetComponent<engine::ParticleSystem>()) particles->Play();
  }
  GameAction::ExtraPickaxeDestroyed.Raise(extraPickaxeThrower.get());
}

}  // namespace delve::game
