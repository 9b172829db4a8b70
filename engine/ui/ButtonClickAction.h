#pragma once
// Binds a Button on the same object to a named method of a component on `target`, so a click can
// be set up in a template: {"type": "ButtonClickAction", "target": "/LevelManager",
// "method": "StartNextLevel"}. Methods are found the way animation events find them.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"

namespace delve::engine {

class ButtonClickAction : public Component {
 public:
  Ref<GameObject> target;
  std::string method;

  void Awake() override;
  // Calls `method` on every component of `target` that knows it; false when none did.
  bool Invoke();

 private:
  void OnClick() { Invoke(); }

  Subscription click_;
};

}  // namespace delve::engine
