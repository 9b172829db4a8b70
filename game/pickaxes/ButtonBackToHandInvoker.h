#pragma once
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"

namespace delve::game {

// On a UI Button: a click calls the main pickaxe back.
class ButtonBackToHandInvoker : public engine::Component {
 public:
  void InvokeBackToHand();

  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Ref<engine::Button> button_;
  engine::Subscription click_;
};

}  // namespace delve::game
