#pragma once
// On a monster's model: turns the model's animation events into the bite's wind-up (a cue the
// player can read), the bite, the end of the bite and the disappearance after the death clip. The
// model's parent is the monster's root.
#include <memory>
#include <string_view>

#include "engine/animation/AnimationEventReceiver.h"
#include "engine/assets/Template.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/MathUtil.h"

namespace delve::game {

class EnemyManager;

class EnemiesAnimationEventsInvoker : public engine::Component,
                                      public engine::IAnimationEventReceiver {
 public:
  float ScaleDuration = 0.5f;
  std::shared_ptr<const engine::Template> ParticlesOnDeath;
  engine::Vec3 OffsetOfParticles{0.0f, 1.5f, 0.0f};
  engine::Ref<EnemyManager> enemyManager;

  void BiteWindUp();
  void InvokedHitByPlayer();
  void AttackAnimationEnded();
  void InvokeDestroy();

  void Start() override;
  bool OnAnimationEvent(std::string_view function, const engine::AnimationEventArgs& args) override;
};

}  // namespace delve::game
