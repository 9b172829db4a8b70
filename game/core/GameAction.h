#pragma once
// The game's event hub: components signal each other through these events without holding
// references to one another. A component subscribes at start and keeps the returned
// engine::Subscription (usually in an engine::SubscriptionSet member), which unsubscribes it when
// the component is destroyed. Raise calls the handlers in subscription order on the caller's
// stack; raising an event nobody listens to does nothing, so raisers just raise. The lists live
// for the whole run, across scene loads. The rules for changes made during a raise are in
// engine/core/Event.h.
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

// Every hub event, in declaration order: X(name, payload types...). The members, the name table
// and ClearAll are all generated from this one list.
//  - JoystickReleased: the joystick direction at release, before the control resets it.
//  - PickaxeReflect: tag of the pickaxe's object, and its new unit flight direction.
//  - ExtraPickaxeDestroyed: the thrower of the extra pickaxe that is finished.
//  - FightModeEnabled: the monster nearest to the player (null when none is left alive).
//  - PlayerHitByEnemy: position of the biting monster.
//  - TelportPlayerWhenFaded: the player's position in the win room.
//  - EnemyBiteWindUp: a monster's root as its bite begins to wind up (the bite lands later).
//  - EnemyBiteLanded: the root of the monster whose bite lands, just before PlayerHitByEnemy (so
//    a heart lost, or the level failed, can be told which monster it was).
#define DELVE_GAME_ACTION_EVENTS(X)              \
  X(OnLevelStarted)                              \
  X(OnLevelFinished)                             \
  X(JoystickPressed)                             \
  X(JoystickReleased, Vec2)                      \
  X(ShootingButtonPressed)                       \
  X(ShootingButtonReleased)                      \
  X(PickaxeReflect, std::string, Vec3)           \
  X(PickaxeShouldReturn)                         \
  X(PickaxeBackHitSomething)                     \
  X(ShootExtraPickaxeFromAnimation, Vec3)        \
  X(ExtraPickaxeThrown)                          \
  X(ExtraPickaxeDestroyed, ExtraPickaxeThrower*) \
  X(AdditionalPickaxeUsed)                       \
  X(PlayerAnimationThrowPickaxe)                 \
  X(EnemyCreated, GameObject*)                   \
  X(EnemyDeath, GameObject*)                     \
  X(FightModeEnabled, GameObject*)               \
  X(FightModeDisabled)                           \
  X(PlayerHitByEnemy, Vec3)                      \
  X(UpgradeBought)                               \
  X(ArtifactUnlocked)                            \
  X(ChangeColorOfPickaxeTrail, Color)            \
  X(LevelWon)                                    \
  X(LevelFailed)                                 \
  X(DoFade)                                      \
  X(TelportPlayerWhenFaded, Vec3)                \
  X(DisablePickaxeThrowing)                      \
  X(EnemyBiteWindUp, GameObject*)                \
  X(EnemyBiteLanded, GameObject*)

struct GameAction {
#define DELVE_GAME_ACTION_DECLARE(name, ...) static inline Event<__VA_ARGS__> name;
  DELVE_GAME_ACTION_EVENTS(DELVE_GAME_ACTION_DECLARE)
#undef DELVE_GAME_ACTION_DECLARE

  // Calls f(name, event) for every event, in declaration order (tools and tests that treat the
  // events alike).
  template <class F>
  static void ForEach(F&& f) {
#define DELVE_GAME_ACTION_VISIT(name, ...) f(std::string_view(#name), name);
    DELVE_GAME_ACTION_EVENTS(DELVE_GAME_ACTION_VISIT)
#undef DELVE_GAME_ACTION_VISIT
  }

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
