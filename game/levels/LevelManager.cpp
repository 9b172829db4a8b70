#include "game/levels/LevelManager.h"

#include "engine/assets/SceneManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/math/Rounding.h"
#include "engine/sdk/PublisherSdk.h"
#include "engine/storage/Preferences.h"
#include "game/core/GameAction.h"
#include "game/core/LevelAnalytics.h"

namespace delve::game {

int32_t LevelManager::LevelIndexFromStore() const {
  return engine::Preferences::Of(world()).GetInt(kLevelIndexKey, 0);
}

void LevelManager::LevelIndexFromStore(int32_t value) {
  if (static_cast<size_t>(value) == levelRefsList.size() && value >= 0) value = 0;
  engine::Preferences::Of(world()).SetInt(kLevelIndexKey, value);
}

void LevelManager::Start() {
  engine::PublisherSdk& sdk = world().Get<engine::PublisherSdk>();
  sdk.GameplayStarted();
  int32_t stored = LevelIndexFromStore();
  // Saved by a game with a different level list: start over at the first level.
  if (!InList(stored)) stored = 0;
  sdk.LevelStarted(std::to_string(static_cast<int64_t>(stored) + 1));
  currentLevelIndex = stored;
  if (ShouldStartChoosenLevel && InList(IndexLevelToChoosen))
    currentLevelIndex = IndexLevelToChoosen;
  LevelAnalytics::LevelStarted(world(), ShownLevelNumber());

  if (engine::GameObject* holder = ParentOfLevelObject.get()) {
    // At once, not at the end of the frame: what it held never starts, and with several
    // managers on one holder only one level is ever alive, not one more per manager.
    const std::vector<engine::Transform*> children = holder->transform().children();
    for (engine::Transform* child : children) world().DestroyImmediate(child->gameObject());
    if (InList(currentLevelIndex)) {
      engine::LazyTemplate& ref = levelRefsList[static_cast<size_t>(currentLevelIndex)].levelGO;
      if (const auto level = ref.Get())
        levelObject_ = &engine::Instantiate(world(), *level, holder);
      // A level is built once per visit of the game room: its JSON (megabytes for a big map)
      // need not stay for the session.
      ref.Release();
    }
  }
  if (engine::Image* image = LevelImage.get()) {
    if (currentLevelIndex >= 0 &&
        static_cast<size_t>(currentLevelIndex) < LevelIndexesSprites.size())
      image->picture = LevelIndexesSprites[static_cast<size_t>(currentLevelIndex)];
  }
  hub_.Add(GameAction::LevelWon.Subscribe(this, &LevelManager::ShowWinPanel));
  hub_.Add(GameAction::LevelFailed.Subscribe(this, &LevelManager::ShowLosePanel));
  // The level is built: `--report-on OnLevelStarted` (the start-up benchmark) ends here.
  GameAction::OnLevelStarted.Raise();
}

void LevelManager::ShowWinPanel() {
  world().Get<engine::PublisherSdk>().LevelCompleted();
  LevelAnalytics::LevelFinished(world(), ShownLevelNumber());
  if (engine::GameObject* panel = LevelCompletedGO.get()) panel->SetActive(true);
}

void LevelManager::ShowLosePanel() {
  world().Get<engine::PublisherSdk>().LevelFailed();
  LevelAnalytics::LevelFailed(world(), ShownLevelNumber());
  if (engine::GameObject* panel = LevelFailedGO.get()) panel->SetActive(true);
}

int32_t LevelManager::ShownLevelNumber() const {
  return engine::SaturateToInt32(static_cast<int64_t>(currentLevelIndex) + 1);
}

void LevelManager::StartNextLevel() {
  currentLevelIndex = engine::SaturateToInt32(static_cast<int64_t>(currentLevelIndex) + 1);
  LevelIndexFromStore(currentLevelIndex);
  ReloadScene();
}

void LevelManager::StartTheSameLevel() { ReloadScene(); }

void LevelManager::ResetStoredPreferences() { engine::Preferences::Of(world()).DeleteAll(); }

void LevelManager::ReloadScene() {
  engine::SceneManager* scenes = world().Find<engine::SceneManager>();
  if (scenes == nullptr) return;
  if (scenes->activeSceneIndex() >= 0) {
    scenes->LoadScene(scenes->activeSceneIndex());
  } else if (!scenes->activeScenePath().empty()) {
    scenes->LoadScene(scenes->activeScenePath());
  }
}

bool LevelManager::OnAnimationEvent(std::string_view function, const engine::AnimationEventArgs&) {
  if (function == "StartNextLevel") {
    StartNextLevel();
  } else if (function == "StartTheSameLevel") {
    StartTheSameLevel();
  } else if (function == "ResetStoredPreferences") {
    ResetStoredPreferences();
  } else {
    return false;
  }
  return true;
}

}  // namespace delve::game
