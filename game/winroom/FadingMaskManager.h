#pragma once
// The full-screen fade: on DoFade it plays the clip player's default clip, whose events do the
// teleport at the fully faded moment (FadingAnimationEvents, on the same object).
#include "engine/animation/Animation.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"

namespace delve::game {

class FadingMaskManager : public engine::Component {
 public:
  // Found on this object at start.
  engine::Ref<engine::Animation> animation;

  void DoFading();

  void Start() override;

 private:
  engine::SubscriptionSet hub_;
};

}  // namespace delve::game
