#include "game/core/GameAction.h"

#include <array>
#include <utility>

namespace delve::game {
namespace {

using Handler = std::function<void()>;

template <class... Args>
engine::Subscription Watch(Event<Args...>& event, Handler handler) {
  return event.Subscribe(
      std::function<void(Args...)>([handler = std::move(handler)](Args...) { handler(); }));
}

template <auto& event>
engine::Subscription Sub(Handler handler) {
  return Watch(event, std::move(handler));
}

struct Named {
  std::string_view name;
  engine::Subscription (*subscribe)(Handler);
};

const std::array<Named, 27>& Table() {
  static const std::array<Named, 27> table{
      {{"OnLevelStarted", Sub<GameAction::OnLevelStarted>},
       {"OnLevelFinished", Sub<GameAction::OnLevelFinished>},
       {"JoystickPressed", Sub<GameAction::JoystickPressed>},
       {"JoystickReleased", Sub<GameAction::JoystickReleased>},
       {"ShootingButtonPressed", Sub<GameAction::ShootingButtonPressed>},
       {"ShootingButtonReleased", Sub<GameAction::ShootingButtonReleased>},
       {"PickaxeReflect", Sub<GameAction::PickaxeReflect>},
       {"PickaxeShouldReturn", Sub<GameAction::PickaxeShouldReturn>},
       {"PickaxeBackHitSomething", Sub<GameAction::PickaxeBackHitSomething>},
       {"ShootExtraPickaxeFromAnimation", Sub<GameAction::ShootExtraPickaxeFromAnimation>},
       {"ExtraPickaxeThrown", Sub<GameAction::ExtraPickaxeThrown>},
       {"ExtraPickaxeDestroyed", Sub<GameAction::ExtraPickaxeDestroyed>},
       {"AdditionalPickaxeUsed", Sub<GameAction::AdditionalPickaxeUsed>},
       {"PlayerAnimationThrowPickaxe", Sub<GameAction::PlayerAnimationThrowPickaxe>},
       {"EnemyCreated", Sub<GameAction::EnemyCreated>},
       {"EnemyDeath", Sub<GameAction::EnemyDeath>},
       {"FightModeEnabled", Sub<GameAction::FightModeEnabled>},
       {"FightModeDisabled", Sub<GameAction::FightModeDisabled>},
       {"PlayerHitByEnemy", Sub<GameAction::PlayerHitByEnemy>},
       {"UpgradeBought", Sub<GameAction::UpgradeBought>},
       {"ArtifactUnlocked", Sub<GameAction::ArtifactUnlocked>},
       {"ChangeColorOfPickaxeTrail", Sub<GameAction::ChangeColorOfPickaxeTrail>},
       {"LevelWon", Sub<GameAction::LevelWon>},
       {"LevelFailed", Sub<GameAction::LevelFailed>},
       {"DoFade", Sub<GameAction::DoFade>},
       {"TelportPlayerWhenFaded", Sub<GameAction::TelportPlayerWhenFaded>},
       {"DisablePickaxeThrowing", Sub<GameAction::DisablePickaxeThrowing>}}};
  return table;
}

}  // namespace

std::optional<engine::Subscription> GameAction::SubscribeByName(std::string_view name,
                                                                std::function<void()> handler) {
  for (const Named& n : Table())
    if (n.name == name) return n.subscribe(std::move(handler));
  return std::nullopt;
}

std::vector<std::string_view> GameAction::Names() {
  std::vector<std::string_view> out;
  for (const Named& n : Table()) out.push_back(n.name);
  return out;
}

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
