#include "game/winroom/FadingMaskManager.h"

#include "game/core/GameAction.h"

namespace delve::game {

void FadingMaskManager::Start() {
  animation = GetComponent<engine::Animation>();
  hub_.Add(GameAction::DoFade.Subscribe(this, &FadingMaskManager::DoFading));
}

void FadingMaskManager::DoFading() {
  // Without a clip player the overlay cannot fade; the door then does nothing.
  if (engine::Animation* clipPlayer = animation.get()) clipPlayer->Play();
}

}  // namespace delve::game
