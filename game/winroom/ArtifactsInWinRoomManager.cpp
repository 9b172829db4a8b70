/*
 * Start lists the children and hides those without an unlock record; the ArtifactUnlocked event
 * later has the list checked again.
 */
#include "game/winroom/ArtifactsInWinRoomManager.h"

#include "engine/storage/Preferences.h"
#include "game/core/GameAction.h"

namespace delve::game {

void ArtifactsInWinRoomManager::Start() {
  const engine::PreferenceStore& store = engine::Preferences::Of(world());
  for (engine::Transform* child : transform().children()) {
    engine::GameObject& artifact = child->gameObject();
    artifacts.emplace_back(&artifact);
    // A tag with no record reads as the default 0, so its artifact is hidden.
    if (store.GetInt(artifact.tag(), 0) == 0) artifact.SetActive(false);
  }
  hub_.Add(GameAction::ArtifactUnlocked.Subscribe(
      this, &ArtifactsInWinRoomManager::ActivateUnlockedArtifacts));
}

// The event does not say which artifact was unlocked, so all are checked; the record must be
// stored before the event is raised.
void ArtifactsInWinRoomManager::ActivateUnlockedArtifacts() {
  const engine::PreferenceStore& store = engine::Preferences::Of(world());
  for (const engine::Ref<engine::GameObject>& ref : artifacts) {
    engine::GameObject* artifact = ref.get();
    if (artifact != nullptr && store.GetInt(artifact->tag(), 0) == 1) artifact->SetActive(true);
  }
}

}  // namespace delve::game
