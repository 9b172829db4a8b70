#pragma once
// On the player: the monsters alive in the level, the row of hearts shown while any are about,
// the nearest living monster as the target each frame, one heart per bite, and the failed level
// when the last heart is gone. Entering the win room ends fighting for the rest of the level.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/math/MathUtil.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/ui/RectTransform.h"

namespace delve::game {

class PlayerFightMonstersManager : public engine::Component {
 public:
  enum class EFightingState : int32_t { OFF = 0, ON = 1, DEAD = 2 };

  static constexpr int32_t MaxHP = 3;
  int32_t CurrentHP = MaxHP;
  EFightingState FightingState = EFightingState::OFF;
  std::vector<engine::Ref<engine::GameObject>> AliveEnemies;
  engine::Ref<engine::GameObject> UI_Hearts;
  std::vector<engine::Ref<engine::RectTransform>> foregroundHearts;
  std::vector<engine::Ref<engine::RectTransform>> backgroundHearts;
  std::vector<engine::Ref<engine::ParticleSystem>> HeartsParticles;
  float ShakeDuration = 0.6f;
  float ShakeRelativeScale = 0.2f;
  float FadeTime = 0.1f;
  std::shared_ptr<const engine::Template> ParticlesOnDeath;
  bool CanStillFight = true;

  // The nearest living listed monster (first created on ties), with its marker shown and the
  // other candidates' hidden; null when none is alive.
  engine::GameObject* GetClosestEnemy();

  void AddEnemyToList(engine::GameObject* monster);
  void RemoveEnemyFromList(engine::GameObject* monster);
  void ManageHit(engine::Vec3 enemyPosition);
  void OnWinRoomEnter();

  void Start() override;
  void Update() override;

 private:
  void SetHeartsShown(bool shown);
  void RaiseFightModeEnabled();
  void RaiseFightModeDisabled();
  void RaiseTrailColor(engine::Color color);

  engine::SubscriptionSet hub_;
};

}  // namespace delve::game
