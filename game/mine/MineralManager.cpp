/*
 * Runs one minable block from its first hit to its removal. Pickaxe collisions go through
 * OnCollisionEnter to OnHitAction, which counts the damage and calls Break once the count reaches
 * HitCountBeforeDestroy; DestroyWithDelay enters Break directly. Break drops the gems, plays the
 * effects and asks the LevelParameters two levels up for a monster or a navigation mesh rebuild.
 * Bind has to run before the level, renderer or rest scale is used, so Start, an early hit and
 * Break all call it.
 */
#include "game/mine/MineralManager.h"

#include <algorithm>
#include <limits>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Check.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/math/Rounding.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/tween/TweenSystem.h"
#include "game/core/Extensions.h"
#include "game/core/ICameraShake.h"
#include "game/core/IPickaxeDamage.h"
#include "game/mine/BlockDamageMarks.h"
#include "game/mine/LevelParameters.h"
#include "game/mine/TemplateSpawn.h"

namespace delve::game {

using engine::Vec3;

void MineralManager::Start() {
  Bind();
  // A block hit before its first frame keeps the colour of that hit.
  if (!hitBeforeStart_) SetMaterialColor(false);
}

// Takes effect once, whoever calls first. The rest scale is read here, before the first shake can
// change it, and the level stays null when the block has fewer than two ancestors.
void MineralManager::Bind() {
  if (bound_) return;
  bound_ = true;
  levelParameters = nullptr;
  if (engine::Transform* parent = transform().parent()) {
    if (engine::Transform* grandparent = parent->parent())
      levelParameters = grandparent->gameObject().GetComponent<LevelParameters>();
  }
  meshRenderer = GetComponent<engine::MeshRenderer>();
  ownScale_ = transform().localScale();
}

// Turns the hits left into a colour step from 1 to lastRow. With maxDurability 4 and 3 hits left,
// 75 percent becomes 3.75 and rounds to 4; if lastRow is 3, the result is 3. Zero or fewer hits
// left give 1, and a maxDurability below 1 counts as 1.
int32_t MineralManager::DurabilityStep(int32_t remaining, int32_t maxDurability, int32_t lastRow) {
  const int32_t divisor = std::max<int32_t>(maxDurability, 1);
  const float percent = static_cast<float>(remaining) * 100.0f / static_cast<float>(divisor);
  const float level = Remap(percent, 0.0f, 100.0f, 0.0f, 5.0f);
  const int32_t step = engine::RoundToInt(level);
  return std::clamp<int32_t>(step, 1, std::max<int32_t>(lastRow, 1));
}

// Takes the first row with the exact step, else the highest one below it, else the first row: rows
// 1, 2, 5 and step 4 give row 2. The pointer leads into the given list, so it must not be kept
// across changes to it; an empty list gives null.
const MaterialDurability* MineralManager::ChooseRow(const std::vector<MaterialDurability>& rows,
                                                    int32_t remaining, int32_t maxDurability) {
  if (rows.empty()) return nullptr;
  const int32_t step = DurabilityStep(remaining, maxDurability, rows.back().durability);
  for (const MaterialDurability& row : rows) {
    if (row.durability == step) return &row;
  }
  const MaterialDurability* below = nullptr;
  for (const MaterialDurability& row : rows) {
    if (row.durability < step && (below == nullptr || row.durability > below->durability))
      below = &row;
  }
  return below != nullptr ? below : &rows.front();
}

void MineralManager::SetMaterialColor(bool onHit) {
  LevelParameters* level = levelParameters.get();
  engine::MeshRenderer* renderer = meshRenderer.get();
  if (!DELVE_CHECK(renderer != nullptr, "block " + gameObject().name() + " has no MeshRenderer"))
    return;
  if (level == nullptr) return;
  const int32_t remaining = onHit ? HitCountBeforeDestroy - HitCount : HitCountBeforeDestroy;
  const MaterialDurability* row =
      ChooseRow(level->ColorDurabilityList, remaining, level->maxDurability);
  if (row != nullptr && row->material) renderer->SetSharedMaterial(row->material);
}

void MineralManager::OnHitAction(Vec3 /*contactPoint*/, int32_t hitValue) {
  if (broken()) return;
  // A hit can arrive before Start, so the references and rest scale are fetched now, and the flag
  // stops Start from painting the full-durability colour over the hit.
  if (!HasStarted()) {
    Bind();
    hitBeforeStart_ = true;
  }
  // Added in 64 bits and then saturated, so a huge hit value cannot wrap the count round.
  HitCount = engine::SaturateToInt32(static_cast<int64_t>(HitCount) + hitValue);
  if (BlockDamageMarks* marks = GetComponent<BlockDamageMarks>()) marks->Refresh();
  // With 5 hits needed and 3 counted, a hit of 1 recolours, shakes and returns; a hit of 2 lands
  // on 5 and goes straight to Break; a hit of 3 recolours and shakes, then breaks.
  if (HitCount != HitCountBeforeDestroy) {
    SetMaterialColor(true);
    Shake();
    if (HitCount < HitCountBeforeDestroy) {
      world().Get<engine::AudioSystem>().Play("block_hit");
      return;
    }
  }
  Break(std::nullopt);
}

void MineralManager::Shake() {
  // A shake started over a running one would take the swollen scale as its rest: restart from
  // the block's own scale instead, so it always comes back to it.
  if (shake_) shake_->Kill();
  transform().SetLocalScale(ownScale_);
  shake_ = world().Get<engine::TweenSystem>().Scale(transform(), Vec3(Animation_RelativeScale),
                                                    Animation_Duration);
  shake_->SetRelative().SetLoops(2, engine::LoopType::kYoyo);
}

// The delay is for the navigation mesh rebuild; the block itself breaks at once.
void MineralManager::DestroyWithDelay(float delay) { Break(delay); }

// Stops the shake and switches the colliders off while leaving the object in place. Break tests
// broken_ and not condemned_, so DestroyWithDelay still works afterwards.
void MineralManager::Condemn() {
  if (broken()) return;
  condemned_ = true;
  if (shake_) shake_->Kill();
  for (engine::Collider* collider : gameObject().GetComponents<engine::Collider>())
    collider->SetEnabled(false);
}

void MineralManager::Break(std::optional<float> rebuildDelay) {
  if (broken_) return;
  Bind();
  // Set before the effects and spawns, so a second call during them returns at once.
  broken_ = true;
  world().Get<engine::AudioSystem>().Play("block_break");
  ICameraShake::Kick(world(), ICameraShake::kBlockBreak);
  if (GemsToDrop.empty()) PrepareGemsForSpawn();
  SpawnGems();
  if (ParticlesOnDestroy) {
    engine::GameObject& effect =
        TemplateSpawn::At(world(), *ParticlesOnDestroy, transform().position() + ParticlesOffset);
    // For a block worn down by hits this is zero or less and gives step 1; one broken through
    // DestroyWithDelay may have hits left and is tinted by those.
    TintBreakEffect(effect, HitCountBeforeDestroy - HitCount);
  }
  LevelParameters* level = levelParameters.get();
  if (level != nullptr) {
    if (ShouldDropMonsters)
      level->StartRoutineSpawnMonster(DroppedEnemyTemplate, transform().position());
    // A monster needs a path out of the hole at once; a blast always rebuilds, staggered. Only
    // the mesh round the block's cell changes.
    const Vec3 half = glm::abs(transform().lossyScale()) * 0.5f;
    const engine::Bounds cell{transform().position() - half, transform().position() + half};
    if (rebuildDelay) {
      level->StartRoutineRebuildNavMesh(*rebuildDelay, cell);
    } else if (ShouldDropMonsters) {
      level->StartRoutineRebuildNavMesh(0.0f, cell);
    }
  }
  world().Destroy(&gameObject());
}

void MineralManager::TintBreakEffect(engine::GameObject& effect, int32_t remaining) const {
  const LevelParameters* level = levelParameters.get();
  if (level == nullptr) return;
  const MaterialDurability* row =
      ChooseRow(level->ColorDurabilityList, remaining, level->maxDurability);
  if (row == nullptr || !row->material) return;
  const engine::Color tint = row->material->color();
  for (engine::Transform* child : effect.transform().children()) {
    engine::GameObject& part = child->gameObject();
    if (!part.CompareTag(kRockInsideTag)) continue;
    // Particle chips take the tint as their start colour; mesh chips in their own material.
    if (auto* particles = part.GetComponent<engine::ParticleSystem>())
      particles->SetStartColor(tint);
    if (auto* renderer = part.GetComponent<engine::MeshRenderer>())
      renderer->material().SetColor(engine::Material::kBaseColor, tint);
  }
}

void MineralManager::PrepareGemsForSpawn() {
  for (int32_t i = 0; i < HowMuchMineralShouldDrop; ++i) {
    // Without a gem template there is nothing to copy: the block spills no gems.
    if (!DroppedMineralTemplate) return;
    const float n = static_cast<float>(HowMuchMineralShouldDrop);
    // Spaces the gems evenly on a circle: 4 gems get 0, 90, 180 and 270 degrees, pointing along
    // +z, +x, -z and -x.
    const float degrees = static_cast<float>(i) / n * 100.0f * 360.0f / 100.0f;
    const float radians = degrees * 0.017453292f;
    const Vec3 direction(std::sin(radians), 0.0f, std::cos(radians));
    engine::GameObject& gem = TemplateSpawn::At(world(), *DroppedMineralTemplate,
                                                transform().position() + Vec3(0, 0.2f, 0));
    gem.SetActive(false);
    GemsToDrop.push_back({&gem, direction, gem.GetComponent<engine::Rigidbody>()});
  }
}

const DataContainerAsset& MineralManager::Tuning() const {
  return TuningOrDefaults(dataContainerAsset, "MineralManager", gameObject().name());
}

void MineralManager::SpawnGems() {
  const DataContainerAsset& tuning = Tuning();
  // A generator of its own makes the throw strengths repeat for the same gemSeed and leaves the
  // world's random stream untouched.
  engine::Random draws(gemSeed);
  for (const GemCirclePos& entry : GemsToDrop) {
    engine::GameObject* gem = entry.gem.get();
    if (gem == nullptr) continue;
    gem->SetActive(true);
    engine::Rigidbody* rb = entry.rb.get();
    if (rb == nullptr) continue;
    const float strength = draws.Range(tuning.DroppedMaterialForceRandomnessRange.x,
                                       tuning.DroppedMaterialForceRandomnessRange.y);
    const float length = glm::length(entry.OnCirclePos);
    const Vec3 outward = length > 0.0f ? entry.OnCirclePos / length : Vec3(0.0f);
    rb->AddForce(outward * strength, forceMode);
    rb->AddForce(Vec3(0, 1, 0) * tuning.DroppedMaterialUpForceMultiplier,
                 engine::ForceMode::kForce);
  }
}

void MineralManager::OnCollisionEnter(const engine::Collision& collision) {
  if (collision.gameObject == nullptr) return;
  if (!Extensions::IsObjectIn(PickAxeLayerMask, *collision.gameObject)) return;
  const IPickaxeDamage* pickaxe = collision.gameObject->GetComponent<IPickaxeDamage>();
  if (pickaxe == nullptr) return;
  const Vec3 point =
      collision.contacts.empty() ? transform().position() : collision.contacts[0].point;
  OnHitAction(point, pickaxe->GetDamage());
}

// Looks the level up afresh instead of using Bind, which takes effect only once. Durability is
// then held to the level's range: with 1 to 5, 9 becomes 5 and 0 becomes 1; without a level it is
// left alone.
void MineralManager::OnValidate() {
  engine::Transform* parent = transform().parent();
  engine::Transform* grandparent = parent != nullptr ? parent->parent() : nullptr;
  levelParameters =
      grandparent != nullptr ? grandparent->gameObject().GetComponent<LevelParameters>() : nullptr;
  const LevelParameters* level = levelParameters.get();
  if (level == nullptr) return;
  if (HitCountBeforeDestroy > level->maxDurability) {
    HitCountBeforeDestroy = level->maxDurability;
  } else if (HitCountBeforeDestroy < level->minDurability) {
    HitCountBeforeDestroy = level->minDurability;
  }
}

}  // namespace delve::game
