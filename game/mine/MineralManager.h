#pragma once
// One breakable rock of a mine level. It counts the damage of pickaxe contacts, shows the
// durability it has left by its material (the level's colour rows), shakes on each hit, and when
// the damage reaches its durability it breaks: makes and launches the gems the level handed it,
// plays a break effect tinted with the level's colour, hands its monster (if any) to the level and
// asks for a navigation-mesh rebuild, and removes itself. The explosive pickaxe breaks blocks
// directly.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/MathUtil.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/tween/Tween.h"
#include "game/core/DataContainerAsset.h"
#include "game/mine/MaterialDurability.h"

namespace delve::game {

class LevelParameters;

class MineralManager : public engine::Component {
 public:
  // One prepared gem: an inactive copy of the gem template, its launch direction and body.
  struct GemCirclePos {
    engine::Ref<engine::GameObject> gem;
    engine::Vec3 OnCirclePos{0, 0, 0};
    engine::Ref<engine::Rigidbody> rb;
  };

  static constexpr const char* kRockInsideTag = "part_rock_inside";

  std::shared_ptr<const DataContainerAsset> dataContainerAsset;
  int32_t PickAxeLayerMask = 0;
  int32_t HitCountBeforeDestroy = 3;
  int32_t HitCount = 0;
  engine::Ref<LevelParameters> levelParameters;
  engine::Ref<engine::MeshRenderer> meshRenderer;
  std::shared_ptr<const engine::Template> DroppedMineralTemplate;
  std::shared_ptr<const engine::Template> DroppedEnemyTemplate;
  int32_t HowMuchMineralShouldDrop = 0;
  bool ShouldDropMonsters = false;
  engine::ForceMode forceMode = engine::ForceMode::kImpulse;
  std::shared_ptr<const engine::Template> ParticlesOnDestroy;
  engine::Vec3 ParticlesOffset{0.0f, 1.5f, 0.0f};
  float Animation_RelativeScale = 0.05f;
  float Animation_Duration = 0.1f;
  std::vector<GemCirclePos> GemsToDrop;
  // The seed of this block's own draws (its gems' launch strengths), set by the level from its
  // seed and the block's place in it: a block draws the same numbers whenever and in whatever
  // order the blocks break.
  uint64_t gemSeed = 0;

  void Start() override;
  void OnCollisionEnter(const engine::Collision& collision) override;

  void OnHitAction(engine::Vec3 contactPoint, int32_t hitValue);
  void DestroyWithDelay(float delay);
  // Taken by a blast that breaks it in a later frame (DestroyWithDelay then): from now on it takes
  // no hits and blocks nothing, its colliders switched off, as if it had broken already.
  void Condemn();
  void SetMaterialColor(bool onHit);
  // Makes the block's gems, inactive, round it (done when it breaks: a big level's gems are not
  // all made at start).
  void PrepareGemsForSpawn();
  // Activates the gems and launches them outward, with strengths drawn from `gemSeed`.
  void SpawnGems();
  // What the editor does when the values are edited: keeps the durability inside the level's
  // bounds.
  void OnValidate();

  static float Remap(float source, float sourceFrom, float sourceTo, float targetFrom,
                     float targetTo) {
    return (source - sourceFrom) * (targetTo - targetFrom) / (sourceTo - sourceFrom) + targetFrom;
  }
  // The colour step shown for `remaining` durability: a five-step scale over [0, maxDurability],
  // rounded half to even, clamped into [1, lastRow]. A maxDurability below 1 counts as 1.
  static int32_t DurabilityStep(int32_t remaining, int32_t maxDurability, int32_t lastRow);
  // The colour row for `remaining` durability; null when the level has no rows. Rows numbered
  // with gaps fall back to the nearest row below the step (else the first row).
  static const MaterialDurability* ChooseRow(const std::vector<MaterialDurability>& rows,
                                             int32_t remaining, int32_t maxDurability);

  // True once the block has broken or a blast has taken it (later contacts change nothing).
  bool broken() const { return broken_ || condemned_; }

 private:
  // The one break sequence: gems, tinted effect, monster, then the object goes. A pickaxe break
  // (no delay) rebuilds the navigation mesh only for a monster; an explosive break always does,
  // after the delay.
  void Break(std::optional<float> rebuildDelay);
  void TintBreakEffect(engine::GameObject& effect, int32_t remaining) const;
  void Shake();
  const DataContainerAsset& Tuning() const;
  // Finds its level, renderer and own scale: at Start, or at the first hit or break when that
  // comes first (a block made in a physics step can be hit in the next one, before its Start).
  void Bind();

  bool broken_ = false;
  bool condemned_ = false;
  bool bound_ = false;
  bool hitBeforeStart_ = false;
  engine::Vec3 ownScale_{1, 1, 1};
  std::shared_ptr<engine::Tween> shake_;
};

}  // namespace delve::game
