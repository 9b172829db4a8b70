#pragma once
// The first-run hint: an overlay that darkens the screen except the joystick's zone and says how
// to play. It shows until the player's first throw (a release of the stick), then never again.
#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace delve::game {

class FirstRunHint : public engine::Component {
 public:
  static constexpr const char* kSeenKey = "hint_seen";

  void Start() override;

 private:
  void Seen();

  engine::SubscriptionSet hub_;
};

}  // namespace delve::game
