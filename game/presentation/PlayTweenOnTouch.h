#pragma once
// Plays a prop's tween when an object on one of `targetLM`'s layers touches it, and plays it back
// when that object leaves. `CheckOnContact` chooses the kind of touch: trigger volumes (false) or
// physical contacts (true); the other kind is ignored.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/tween/TweenAnimation.h"

namespace delve::game {

class PlayTweenOnTouch : public engine::Component {
 public:
  engine::Ref<engine::TweenAnimation> animation;
  int32_t targetLM = 0;
  bool CheckOnContact = false;

  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;
  void OnCollisionEnter(const engine::Collision& collision) override;
  void OnCollisionExit(const engine::Collision& collision) override;

 private:
  void Begin(const engine::GameObject& other);
  void End(const engine::GameObject& other);
};

}  // namespace delve::game
