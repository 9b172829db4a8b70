#pragma once
// Circle wipes between levels: the wipe opens on every reloaded level, centred on the miner, and
// closes on NEXT LEVEL, RETRY and RESET before the level list reloads the room. Bound by name
// from buttons: "NextLevel", "SameLevel", "ResetProgress"; after the wipe the named methods
// ("StartNextLevel", "StartTheSameLevel", "ResetStoredPreferences") are called on `levels`.
#include <string>
#include <vector>

#include "engine/animation/AnimationEventReceiver.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace delve::game {

class CircleWipeController;

class SceneTransition : public engine::Component, public engine::IAnimationEventReceiver {
 public:
  engine::Ref<engine::GameObject> levels;  // the object whose methods a transition ends with
  bool openOnStart = true;

  void Start() override;
  void LateUpdate() override;

  // Closes the wipe, then calls `methods` on `levels` in order. Ignored while one is closing.
  void CloseThen(std::vector<std::string> methods);
  bool closing() const { return closing_; }

  bool OnAnimationEvent(std::string_view function, const engine::AnimationEventArgs& args) override;

 private:
  engine::Routine AfterWipe(std::vector<std::string> methods);
  void CentreOnMiner();

  bool closing_ = false;
};

}  // namespace delve::game
