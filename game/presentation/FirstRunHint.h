#pragma once
// The first-run hint: a hand that keeps showing the gesture in the joystick's zone (press, drag
// up, let go) over a short line of text, with the level at full brightness around it. It shows
// until the player's first throw (a release of the stick), then never again.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/math/MathUtil.h"

namespace delve::game {

class FirstRunHint : public engine::Component {
 public:
  static constexpr const char* kSeenKey = "hint_seen";

  engine::Ref<engine::GameObject> hand;  // an Image whose RectTransform's pivot is the fingertip
  engine::Ref<engine::GameObject> ring;  // an Image: the stick the finger holds
  float loopSeconds = 2.4f;
  // The drag, in fractions of the hint's rectangle: where the finger presses, how far it goes.
  engine::Vec2 pressAt{0.5f, 0.2f};
  engine::Vec2 drag{0.0f, 0.14f};

  void Start() override;
  void Update() override;

  // Where the fingertip is (fractions of the hint's rectangle), how opaque the hand is and
  // whether it presses, `t` seconds into a loop.
  struct Pose {
    engine::Vec2 at;
    float alpha = 0;
    bool pressed = false;
  };
  Pose PoseAt(float t) const;

 private:
  void Seen();

  engine::SubscriptionSet hub_;
  float time_ = 0;
};

}  // namespace delve::game
