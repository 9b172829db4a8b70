/*
 * Runs one monster through enemyState, which decides what each frame does. Start finds the player
 * and components and leaves the agent stopped; a delayed routine then sets CHASING, and Update
 * calls Chase until the player is in reach. Chase switches to ATTACK, in which Update does
 * nothing, and SetChase takes up the pursuit again. A pickaxe hit sets DEAD, which neither
 * SetChase nor the routine will leave.
 */
#include "game/combat/EnemyManager.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/math/MathUtil.h"
#include "engine/physics/Collider.h"
#include "game/core/Extensions.h"
#include "game/core/GameAction.h"

namespace delve::game {

using engine::Vec3;

namespace {
constexpr const char* kPlayerTag = "Player_Transform";
}  // namespace

void EnemyManager::Start() {
  player = world().FindWithTag(kPlayerTag);
  navMeshAgent = GetComponent<engine::NavMeshAgent>();
  if (engine::NavMeshAgent* agent = navMeshAgent.get()) {
    if (engine::GameObject* target = player.get())
      agent->SetDestination(target->transform().position());
    agent->Stop();
  }
  animator = GetComponentInChildren<engine::Animator>();
  GameAction::EnemyCreated.Raise(&gameObject());
  // Raise has already run its handlers, and PlayerFightMonstersManager may have shown this marker;
  // its next Update shows it again if this monster is nearest.
  DeactivatePlane();
  StartRoutine(SetChaseAfterDelay());
}

void EnemyManager::Update() {
  if (enemyState == EEnemyState::CHASING) Chase();
}

void EnemyManager::OnTriggerEnter(engine::Collider& other) {
  if (Extensions::IsObjectIn(PickaxeLayerMask, other.gameObject())) OnHitAction();
}

void EnemyManager::ActivatePlane() {
  if (engine::GameObject* plane = EnemyPlane.get()) plane->SetActive(true);
}

void EnemyManager::DeactivatePlane() {
  if (engine::GameObject* plane = EnemyPlane.get()) plane->SetActive(false);
}

void EnemyManager::SetChase() {
  if (enemyState == EEnemyState::DEAD) return;
  if (engine::NavMeshAgent* agent = navMeshAgent.get()) agent->Resume();
  enemyState = EEnemyState::CHASING;
}

engine::Routine EnemyManager::SetChaseAfterDelay() {
  co_await engine::WaitSeconds(DelayBetweenStartChasing);
  // The monster can be killed during the wait, so the state is tested after it, not before.
  if (enemyState == EEnemyState::DEAD) co_return;
  enemyState = EEnemyState::CHASING;
  if (engine::NavMeshAgent* agent = navMeshAgent.get()) agent->Resume();
  SetTrigger("run");
}

void EnemyManager::Chase() {
  engine::GameObject* target = player.get();
  if (target == nullptr) return;
  const Vec3 own = transform().position();
  const Vec3 goal = target->transform().position();
  const Vec3 direction(goal.x - own.x, 0.0f, goal.z - own.z);
  const engine::Quat look = engine::LookRotation(direction, Vec3(0, 1, 0));
  // The speed is a blend factor per second, not degrees: 220 * 0.016 s = 3.52 clamps to 1, a full
  // turn in one frame.
  const float fraction = std::clamp(world().time().deltaTime * RotationSpeed, 0.0f, 1.0f);
  transform().SetRotation(engine::Slerp(transform().rotation(), look, fraction));

  // Unlike the flattened direction above, this distance includes height.
  if (glm::distance(own, goal) >= DistanceToAttackPlayer) {
    if (engine::NavMeshAgent* agent = navMeshAgent.get()) agent->SetDestination(goal);
    return;
  }
  enemyState = EEnemyState::ATTACK;
  if (engine::NavMeshAgent* agent = navMeshAgent.get()) agent->Stop();
  SetTrigger("bite");
}

void EnemyManager::OnHitAction() {
  if (engine::NavMeshAgent* agent = navMeshAgent.get()) {
    agent->Stop();
    agent->speed = 0.0f;
  }
  // From here IsDead makes GetClosestEnemy skip this monster, even while it is still listed.
  enemyState = EEnemyState::DEAD;
  if (engine::ParticleSystem* effect = ParticlesOnDeath.get()) effect->Play();
  SetTrigger("die");
}

void EnemyManager::SetTrigger(const char* name) {
  if (engine::Animator* a = animator.get()) a->SetTrigger(name);
}

}  // namespace delve::game
