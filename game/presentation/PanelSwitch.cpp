/*
 * Maps the names "Show" and "Hide" to switching its own object on and off; another name returns
 * false and leaves the object as it was.
 */
#include "game/presentation/PanelSwitch.h"

#include "engine/core/GameObject.h"

namespace delve::game {

void PanelSwitch::Show() { gameObject().SetActive(true); }
void PanelSwitch::Hide() { gameObject().SetActive(false); }

bool PanelSwitch::OnAnimationEvent(std::string_view function, const engine::AnimationEventArgs&) {
  if (function == "Show") {
    Show();
  } else if (function == "Hide") {
    Hide();
  } else {
    return false;
  }
  return true;
}

}  // namespace delve::game
