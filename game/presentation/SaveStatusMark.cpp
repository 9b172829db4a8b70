/*
 * Each frame, sets the not-saved mark from the store's last write and shows the opening notice
 * until its time is up.
 */
#include "game/presentation/SaveStatusMark.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/storage/Preferences.h"

namespace delve::game {

void SaveStatusMark::Start() {
  if (noticeText) noticeText->text = engine::Preferences::Of(world()).OpeningNotice();
  // Sets both objects at once, so neither waits for the first regular Update.
  Update();
}

void SaveStatusMark::Update() {
  const engine::PreferenceStore& store = engine::Preferences::Of(world());
  if (notSavedMark) notSavedMark->SetActive(store.LastWriteFailed());
  if (notice) {
    noticeShownFor_ += world().time().deltaTime;
    // With the default of 8, the notice goes once 8 seconds have been counted.
    notice->SetActive(!store.OpeningNotice().empty() && noticeShownFor_ < noticeSeconds);
  }
}

}  // namespace delve::game
