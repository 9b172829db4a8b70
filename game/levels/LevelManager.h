#pragma once
// Which level of a fixed list is played. At start it reports gameplay and level start to the
// publisher's SDK, replaces whatever sits under the level holder with a fresh copy of the level's
// template and shows the level number; winning or failing shows the matching panel. The panels'
// buttons call StartNextLevel / StartTheSameLevel, which reload the game room scene; only the
// stored level index ("current_level_index") carries over.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/AnimationEventReceiver.h"
#include "engine/assets/LazyTemplate.h"
#include "engine/assets/Template.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/Image.h"

namespace delve::game {

struct LevelRef {
  engine::LazyTemplate levelGO;  // built from its file only when the level is played
};

class LevelManager : public engine::Component, public engine::IAnimationEventReceiver {
 public:
  static constexpr const char* kLevelIndexKey = "current_level_index";

  engine::Ref<engine::GameObject> LevelCompletedGO;
  engine::Ref<engine::GameObject> LevelFailedGO;
  std::vector<LevelRef> levelRefsList;
  int32_t currentLevelIndex = 0;
  engine::Ref<engine::GameObject> ParentOfLevelObject;
  // For testing levels.
  bool ShouldStartChoosenLevel = false;
  int32_t IndexLevelToChoosen = 0;
  engine::Ref<engine::Image> LevelImage;
  std::vector<std::string> LevelIndexesSprites;  // picture paths, one per level index

  // The stored index (0 when absent). Storing the number of levels stores 0: after the last level
  // the game starts over.
  int32_t LevelIndexFromStore() const;
  void LevelIndexFromStore(int32_t value);

  void Start() override;

  void ShowWinPanel();
  void ShowLosePanel();
  // UI hooks (button onClick).
  void StartNextLevel();
  void StartTheSameLevel();
  void ResetStoredPreferences();
  // The three hooks by name, for a button's ButtonClickAction.
  bool OnAnimationEvent(std::string_view function, const engine::AnimationEventArgs& args) override;

  // The one-based number of the level being played, as its picture shows it; the analytics
  // services receive this number.
  int32_t ShownLevelNumber() const;

  // The level object created at start (null before, or when there was nothing to create).
  engine::GameObject* levelObject() const { return levelObject_.get(); }

 private:
  void ReloadScene();
  bool InList(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < levelRefsList.size();
  }

  engine::Ref<engine::GameObject> levelObject_;

  engine::SubscriptionSet hub_;
};

}  // namespace delve::game
