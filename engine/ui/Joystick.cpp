/*
 * Follows one finger from press to release and turns its offset from the base into a direction of
 * length 0 to 1. The base and scale are stored at the press and used by both dragging and painting
 * until Reset.
 */
#include "engine/ui/Joystick.h"

#include <glm/geometric.hpp>

#include "engine/ui/RectTransform.h"

namespace delve::engine {

Vec2 Joystick::BaseCenter() const {
  if (pressed_) return base_;
  return RectTransform::FrameOf(gameObject()).ScreenRect().Center();
}

Vec2 Joystick::HandleCenter() const { return BaseCenter() + handle_ * handleRange * scale_; }

void Joystick::OnPointerDown(const PointerEventData& data) {
  if (pressed_) return;  // one finger steers; others are ignored until it lifts
  const UiFrame frame = RectTransform::FrameOf(gameObject());
  scale_ = frame.scale.x;
  base_ = floating ? data.position : frame.ScreenRect().Center();
  pressed_ = true;
  finger_ = data.fingerId;
  pressed.Raise();
  // Comes last because OnDrag needs the finger, base and scale set above. With a fixed base, a
  // press off centre steers at once.
  OnDrag(data);
}

void Joystick::OnDrag(const PointerEventData& data) {
  if (!pressed_ || data.fingerId != finger_) return;
  const float range = handleRange * scale_;
  if (range <= 0) return;
  Vec2 offset = (data.position - base_) / range;
  const float length = glm::length(offset);
  // With a range of 200 pixels, a finger 300 to the right gives 1.5, cut to 1 with its direction
  // kept.
  if (length > 1) offset /= length;
  handle_ = offset;
  // Inside the dead zone the handle still follows the finger, but the direction stays zero.
  direction_ = length > deadZone ? offset : Vec2(0, 0);
}

void Joystick::OnPointerUp(const PointerEventData& data) {
  if (!pressed_ || data.fingerId != finger_) return;
  const Vec2 last = direction_;
  released.Raise(last);
  // Follows the event, so listeners still find the stick pressed.
  Reset();
}

void Joystick::OnDisable() { Reset(); }

void Joystick::Reset() {
  pressed_ = false;
  direction_ = {0, 0};
  handle_ = {0, 0};
}

void Joystick::Paint(Painter2D& painter, const UiPaintContext& context) {
  if (context.maskShape || !Visible()) return;
  const float s = pressed_ ? scale_ : context.scale;
  const Vec2 base = pressed_ ? base_ : context.rect.Center();
  painter.FillCircle(base, baseRadius * s, context.Apply(baseColor));
  painter.DrawRing(base, baseRadius * s, ringThickness * s, context.Apply(ringColor));
  painter.FillCircle(base + handle_ * handleRange * s, handleRadius * s,
                     context.Apply(handleColor));
}

}  // namespace delve::engine
