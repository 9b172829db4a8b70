#pragma once
// The moment an artifact is picked up: a gold token flies from the miner to the top of the
// screen and a banner names the find ("CROWN FOUND!") for a moment. On a HUD object with a
// RectTransform: `token` (a UI image) and `label` (a Text) are its parts.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace delve::game {

class FoundBanner : public engine::Component {
 public:
  engine::Ref<engine::GameObject> token;
  engine::Ref<engine::GameObject> label;
  float showSeconds = 2.2f;

  void Start() override;
  // "Artifact_Crown" -> "CROWN".
  static std::string NameOf(const std::string& tag);

 private:
  void Found();
  engine::Routine HideLater(int shown);

  engine::SubscriptionSet hub_;
  int shown_ = 0;
};

}  // namespace delve::game
