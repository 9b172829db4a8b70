#pragma once
// A monster's own behaviour on its root object: it waits a moment after hatching, then chases the
// player over the navigation mesh, bites when close, and dies at the first touch of a pickaxe.
// The bite's timing and the disappearance come from the model's animation events
// (EnemiesAnimationEventsInvoker).
#include <cstdint>
#include <string>

#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/particles/ParticleSystem.h"

namespace delve::game {

class EnemyManager : public engine::Component {
 public:
  enum class EEnemyState : int32_t { IDLE = 0, CHASING = 1, ATTACK = 2, DEAD = 3 };

  float RotationSpeed = 220.0f;
  float DelayBetweenStartChasing = 1.5f;
  float DistanceToAttackPlayer = 1.0f;
  int32_t PickaxeLayerMask = 0;
  engine::Ref<engine::ParticleSystem> ParticlesOnDeath;
  engine::Ref<engine::GameObject> EnemyPlane;
  // What a player calls this kind ("lime blob"): words for the screens that say which monster bit.
  std::string KindName;
  EEnemyState enemyState = EEnemyState::IDLE;

  // Found at start.
  engine::Ref<engine::GameObject> player;
  engine::Ref<engine::NavMeshAgent> navMeshAgent;
  engine::Ref<engine::Animator> animator;

  bool IsDead() const { return enemyState == EEnemyState::DEAD; }
  void ActivatePlane();
  void DeactivatePlane();
  void SetChase();
  void OnHitAction();
  void Chase();

  void Start() override;
  void Update() override;
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  engine::Routine SetChaseAfterDelay();
  void SetTrigger(const char* name);
};

}  // namespace delve::game
