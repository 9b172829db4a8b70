#pragma once
// Targets of the fade clip's events. At the fully faded moment the clip calls InvokeTeleport,
// which moves the player into the win room, ends throwing and fighting, and then switches the
// camera's bounds to the room, in that order, all inside the one event.
#include <string_view>

#include "engine/animation/AnimationEventReceiver.h"
#include "engine/core/Component.h"
#include "engine/math/MathUtil.h"

namespace delve::game {

class FadingAnimationEvents : public engine::Component, public engine::IAnimationEventReceiver {
 public:
  engine::Vec3 WinRoomPositionOfPlayer{-123.0f, 0.0f, -2.447246f};
  engine::Vec2 Camera_X_MinMax{-130.0f, -120.0f};
  engine::Vec2 Camera_Z_MinMax{-10.0f, 10.0f};

  void InvokeTeleport();
  void InvokeCameraChange();

  bool OnAnimationEvent(std::string_view function, const engine::AnimationEventArgs& args) override;
};

}  // namespace delve::game
