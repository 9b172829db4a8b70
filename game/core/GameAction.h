#pragma once
// The game's event hub: components signal each other through these events without holding
// references to one another. A component subscribes at start and keeps the returned
// engine::Subscription (usually in an engine::SubscriptionSet member), which unsubscribes it when
// the component is destroyed. Raise calls the handlers in subscription order on the caller's
// stack; a raiser raises only when HasSubscribers(). The lists live for the whole run, across
// scene loads. The rules for changes made during a raise are in engine/core/Event.h.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/math/MathUtil.h"

namespace delve::game {

class ExtraPickaxeThrower;

using engine::Color;
using engine::Event;
using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

struct GameAction {
  static inline Event<> OnLevelStarted;
  static inline Event<> OnLevelFinished;
  static inline Event<> JoystickPressed;
  static inline Event<Vec2> JoystickReleased;
  static inline Event<> ShootingButtonPressed;
  static inline Event<> ShootingButtonReleased;
  // Tag of the pickaxe's object, and its new unit flight direction.
  static inline Event<std::string, Vec3> PickaxeReflect;
  static inline Event<> PickaxeShouldReturn;
  static inline Event<> PickaxeBackHitSomething;
  static inline Event<Vec3> ShootExtraPickaxeFromAnimation;
  static inline Event<> ExtraPickaxeThrown;
  static inline Event<ExtraPickaxeThrower*> ExtraPickaxeDestroyed;
  static inline Event<> AdditionalPickaxeUsed;
  static inline Event<> PlayerAnimationThrowPickaxe;
  static inline Event<GameObject*> EnemyCreated;
  static inline Event<GameObject*> EnemyDeath;
  static inline Event<GameObject*> FightModeEnabled;
  static inline Event<> FightModeDisabled;
  // Position of the biting monster.
  static inline Event<Vec3> PlayerHitByEnemy;
  static inline Event<> UpgradeBought;
  static inline Event<> ArtifactUnlocked;
  static inline Event<Color> ChangeColorOfPickaxeTrail;
  static inline Event<> LevelWon;
  static inline Event<> LevelFailed;
  static inline Event<> DoFade;
  // The player's position in the win room.
  static inline Event<Vec3> TelportPlayerWhenFaded;
  static inline Event<> DisablePickaxeThrowing;

  // Empties every list, as at program start (test fixtures start from a clean hub).
  static void ClearAll();

  // Subscribes `handler` to the event of that name, whatever its arguments (for tools that watch
  // the game, such as the headless runner's report); nullopt for an unknown name.
  static std::optional<engine::Subscription> SubscribeByName(std::string_view name,
                                                             std::function<void()> handler);
  // The events' names, in declaration order.
  static std::vector<std::string_view> Names();
};

}  // namespace delve::game
