#pragma once
#include <cstdint>
#include <memory>

#include "engine/assets/Template.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/MathUtil.h"
#include "game/core/DataContainerAsset.h"
#include "game/mine/MeshDestroy.h"
#include "game/pickaxes/ExtraPickaxeThrower.h"

namespace delve::game {

// On the explosive pickaxe: its first contact with a reflecting layer after the throw breaks every
// mineral block reaching into the blast sphere around the pickaxe (and shatters those that can,
// the nearest first, a few a frame), staggering their navigation-mesh rebuilds, plays the
// explosion and ends the pickaxe.
class TNTPickaxeManagerOnHit : public engine::Component {
 public:
  std::shared_ptr<const DataContainerAsset> dataContainerAsset;
  int32_t LayersThatReflects = 0;
  int32_t OnlyMineralsLayerMask = 0;
  engine::Ref<ExtraPickaxeThrower> extraPickaxeThrower;
  std::shared_ptr<const engine::Template> ParticlesOnHitToSpawn;

  void OnHitAction(engine::Vec3 collisionPoint);

  void OnCollisionEnter(const engine::Collision& collision) override;

  // Armed from the release until the blast.
  bool IsArmed() const;
  bool HasExploded() const { return exploded_; }

 private:
  const DataContainerAsset& Tuning() const;
  bool exploded_ = false;
};

}  // namespace delve::game
