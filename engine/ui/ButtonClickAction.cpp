/*
 * Forwards a button's click to a method, looked up by name, on the components of the target
 * object.
 */
#include "engine/ui/ButtonClickAction.h"

#include "engine/animation/AnimationEventReceiver.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"

namespace delve::engine {

void ButtonClickAction::Awake() {
  if (Button* button = GetComponent<Button>())
    click_ = button->onClick.Subscribe(this, &ButtonClickAction::OnClick);
}

bool ButtonClickAction::Invoke() {
  GameObject* object = target.get();
  if (object == nullptr || method.empty()) return false;
  bool handled = false;
  // Walks a copy of the list, as a called method may add or remove components.
  for (const auto& component : std::vector(object->components())) {
    if (component->IsDestroyed()) continue;
    if (auto* receiver = dynamic_cast<IAnimationEventReceiver*>(component.get()))
      handled = receiver->OnAnimationEvent(method, {}) || handled;
  }
  return handled;
}

}  // namespace delve::engine
