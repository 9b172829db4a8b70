#pragma once
#include "engine/core/Component.h"

namespace delve::game {

// Starts the app-events client and reports each activation of the app: at creation and on every
// return from the background. Its object lives on across scene loads. A copy created by loading
// its scene again removes itself, so activations are reported once.
class FacebookAnalyticsController : public engine::Component {
 public:
  void Awake() override;
  void OnApplicationPause(bool pauseStatus) override;

 private:
  void ActivateOrInitialise();
};

}  // namespace delve::game
