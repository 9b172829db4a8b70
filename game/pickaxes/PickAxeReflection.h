#pragma once
#include <cstdint>
#include <memory>

#include "engine/assets/Template.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/math/MathUtil.h"
#include "game/core/DataContainerAsset.h"
#include "game/core/IPickaxeDamage.h"

namespace delve::game {

class PickaxeFlight;

// On every bouncing pickaxe: mirrors the flight direction in the horizontal plane at each contact
// with a reflecting layer, counts the hits against the pickaxe's limit and announces the bounce
// (or the end of the flight). Holds the damage one hit does to a block. It never moves the
// pickaxe: the thrower does, with the directions announced here.
class PickAxeReflection : public engine::Component, public IPickaxeDamage {
 public:
  std::shared_ptr<const DataContainerAsset> dataContainerAsset;
  int32_t LayersThatReflects = 0;
  int32_t HitCountBeforeDestroy = 3;
  int32_t HitCount = 0;
  engine::Vec3 CurrentDirection{0, 0, 0};
  bool IsExtraPickaxe = false;
  int32_t DamageOnHit = 1;
  std::shared_ptr<const engine::Template> ParticlesOnWallHit;

  int32_t GetDamage() const override { return DamageOnHit; }
  void SetCurrentDirection(engine::Vec3 currDirection) { CurrentDirection = currDirection; }
  void ResetHitCount() { HitCount = 0; }
  bool WasReflectedMinimumOnce() const { return HitCount > 0; }

  // The hit count rule: a bounce below the limit is announced with the new direction; the hit
  // that reaches the limit ends the flight instead.
  void OnHitAction(engine::Vec3 newDirection);
  // The flight this pickaxe's bounces steer (set by its thrower at start). The bounce goes to it
  // directly, so two pickaxes that share a tag never take each other's bounces.
  void SetFlight(PickaxeFlight* flight);

  void Start() override;
  void OnCollisionEnter(const engine::Collision& collision) override;
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  void SetReflectionCountAndDamageOnHitUpgrade();
  void SetOneReflectionFightMode(engine::GameObject* target);
  void SetBaseAndUpgradesReflections();

  engine::SubscriptionSet hub_;
  engine::Ref<PickaxeFlight> flight_;
};

}  // namespace delve::game
