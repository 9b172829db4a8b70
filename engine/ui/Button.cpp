/*
 * Turns pointer events into the button's own events and counts accepted presses, so several
 * fingers can hold it at once.
 */
#include "engine/ui/Button.h"

#include "engine/core/GameObject.h"
#include "engine/ui/CanvasGroup.h"

namespace delve::engine {

bool Button::IsInteractable() const {
  if (!interactable) return false;
  // Starts at the button's own object, so a CanvasGroup beside the button counts too.
  for (const Transform* t = &transform(); t != nullptr; t = t->parent()) {
    for (const CanvasGroup* g : t->gameObject().GetComponents<CanvasGroup>()) {
      if (g->enabled() && !g->interactable) return false;
    }
  }
  return true;
}

void Button::OnPointerDown(const PointerEventData&) {
  if (!IsInteractable()) return;
  ++pressCount_;
  pointerDown.Raise();
}

void Button::OnPointerUp(const PointerEventData&) {
  // Drops releases whose press was refused or was cleared by OnDisable.
  if (pressCount_ == 0) return;
  --pressCount_;
  pointerUp.Raise();
}

void Button::OnPointerClick(const PointerEventData&) {
  if (IsInteractable()) onClick.Raise();
}

}  // namespace delve::engine
