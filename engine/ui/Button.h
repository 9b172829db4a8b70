#pragma once
// A pressable element. onClick fires when a pointer that went down on the button comes up over
// it; pointerDown / pointerUp fire for every press and release. A pressed button tints the
// graphics of its own object by pressedColor.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/math/MathUtil.h"
#include "engine/ui/PointerEvents.h"

namespace delve::engine {

class Button : public Component,
               public IPointerDownHandler,
               public IPointerUpHandler,
               public IPointerClickHandler {
 public:
  bool interactable = true;
  Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};

  Event<> onClick;
  Event<> pointerDown;
  Event<> pointerUp;

  // Interactable, and no CanvasGroup above it says otherwise.
  bool IsInteractable() const;
  bool pressed() const { return pressCount_ > 0; }

  void OnPointerDown(const PointerEventData& data) override;
  void OnPointerUp(const PointerEventData& data) override;
  void OnPointerClick(const PointerEventData& data) override;
  void OnDisable() override { pressCount_ = 0; }

 private:
  int pressCount_ = 0;
};

}  // namespace delve::engine
