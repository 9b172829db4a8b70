/*
 * Turns named events from an enemy's animation into game actions and calls on its EnemyManager.
 * OnAnimationEvent picks the handler by name. The handlers treat the parent object as the enemy,
 * while this object's own position marks where hits and particles occur.
 */
#include "game/combat/EnemiesAnimationEventsInvoker.h"

#include "engine/core/World.h"
#include "engine/tween/TweenSystem.h"
#include "game/combat/EnemyManager.h"
#include "game/core/GameAction.h"
#include "game/mine/TemplateSpawn.h"

namespace delve::game {

void EnemiesAnimationEventsInvoker::Start() { enemyManager = GetComponentInParent<EnemyManager>(); }

// Returns true only for the four names handled here; any other name gives false and changes
// nothing.
bool EnemiesAnimationEventsInvoker::OnAnimationEvent(std::string_view function,
                                                     const engine::AnimationEventArgs& /*args*/) {
  if (function == "InvokedHitByPlayer") {
    InvokedHitByPlayer();
  } else if (function == "BiteWindUp") {
    BiteWindUp();
  } else if (function == "AttackAnimationEnded") {
    AttackAnimationEnded();
  } else if (function == "InvokeDestroy") {
    InvokeDestroy();
  } else {
    return false;
  }
  return true;
}

void EnemiesAnimationEventsInvoker::BiteWindUp() {
  if (engine::Transform* parent = transform().parent())
    GameAction::EnemyBiteWindUp.Raise(&parent->gameObject());
}

// Without a parent the bite-landed action is skipped, but the player's hit is still raised.
void EnemiesAnimationEventsInvoker::InvokedHitByPlayer() {
  if (engine::Transform* parent = transform().parent())
    GameAction::EnemyBiteLanded.Raise(&parent->gameObject());
  GameAction::PlayerHitByEnemy.Raise(transform().position());
}

void EnemiesAnimationEventsInvoker::AttackAnimationEnded() {
  if (EnemyManager* manager = enemyManager.get()) manager->SetChase();
}

// EnemyDeath is raised first, while the enemy is still at full size, and carries null if there is
// no parent.
void EnemiesAnimationEventsInvoker::InvokeDestroy() {
  engine::Transform* parent = transform().parent();
  engine::GameObject* root = parent != nullptr ? &parent->gameObject() : nullptr;
  GameAction::EnemyDeath.Raise(root);
  if (root != nullptr)
    world().Get<engine::TweenSystem>().Scale(root->transform(), 0.0f, ScaleDuration);
  if (ParticlesOnDeath)
    TemplateSpawn::At(world(), *ParticlesOnDeath, transform().position() + OffsetOfParticles);
  // The delay equals the shrink time: with ScaleDuration 0.5, the enemy scales to zero over 0.5 s
  // and is destroyed 0.5 s from now, not before the shrinking can show.
  if (root != nullptr) world().Destroy(root, ScaleDuration);
}

}  // namespace delve::game
