#pragma once
#include "engine/core/Component.h"
#include "engine/ui/PointerEvents.h"

namespace delve::game {

// A UI button that announces touch-down and touch-up on the hub.
class ShootButtonController : public engine::Component,
                              public engine::IPointerDownHandler,
                              public engine::IPointerUpHandler {
 public:
  void OnPointerDown(const engine::PointerEventData& data) override;
  void OnPointerUp(const engine::PointerEventData& data) override;
};

}  // namespace delve::game
