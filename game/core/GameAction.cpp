#include "game/core/GameAction.h"

namespace delve::game {

void GameAction::ClearAll() {
  OnLevelStarted.Clear();
  OnLevelFinished.Clear();
  JoystickPressed.Clear();
  JoystickReleased.Clear();
  ShootingButtonPressed.Clear();
  ShootingButtonReleased.Clear();
  PickaxeReflect.Clear();
  PickaxeShouldReturn.Clear();
  PickaxeBackHitSomething.Clear();
  ShootExtraPickaxeFromAnimation.Clear();
  ExtraPickaxeThrown.Clear();
  ExtraPickaxeDestroyed.Clear();
  AdditionalPickaxeUsed.Clear();
  PlayerAnimationThrowPickaxe.Clear();
  EnemyCreated.Clear();
  EnemyDeath.Clear();
  FightModeEnabled.Clear();
  FightModeDisabled.Clear();
  PlayerHitByEnemy.Clear();
  UpgradeBought.Clear();
  ArtifactUnlocked.Clear();
  ChangeColorOfPickaxeTrail.Clear();
  LevelWon.Clear();
  LevelFailed.Clear();
  DoFade.Clear();
  TelportPlayerWhenFaded.Clear();
  DisablePickaxeThrowing.Clear();
}

}  // namespace delve::game
