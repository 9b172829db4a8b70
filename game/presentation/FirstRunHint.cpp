#include "game/presentation/FirstRunHint.h"

#include "engine/core/GameObject.h"
#include "engine/storage/Preferences.h"
#include "game/core/GameAction.h"

namespace delve::game {

void FirstRunHint::Start() {
  if (engine::Preferences::Of(world()).GetInt(kSeenKey, 0) != 0) {
    gameObject().SetActive(false);
    return;
  }
  hub_.Add(GameAction::JoystickReleased.Subscribe([this](engine::Vec2) { Seen(); }));
}

void FirstRunHint::Seen() {
  hub_.Clear();
  engine::Preferences::Of(world()).SetInt(kSeenKey, 1);
  gameObject().SetActive(false);
}

}  // namespace delve::game
