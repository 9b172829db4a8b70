#pragma once
// The on-screen stick. Its RectTransform is the zone that takes touches. A floating stick
// (the default) puts its base under the finger where the touch goes down and is drawn only while
// touched; a fixed one sits at the centre of its zone and is always drawn. Sizes are in reference
// pixels; deadZone is a fraction of handleRange.
//
// Order of the hooks: on pointer down `pressed` is raised first, then the touch is handled as the
// first drag; on pointer up `released` is raised with the direction as it was, and only then is
// the direction zeroed and the handle re-centred.
#include <cstdint>

#include "engine/core/Event.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvents.h"

namespace delve::engine {

class Joystick : public Graphic,
                 public IPointerDownHandler,
                 public IDragHandler,
                 public IPointerUpHandler {
 public:
  bool floating = true;
  float deadZone = 0.1f;
  float handleRange = 150.0f;  // how far the handle travels from the centre
  float baseRadius = 170.0f;
  float handleRadius = 70.0f;
  float ringThickness = 10.0f;
  Color baseColor{1.0f, 1.0f, 1.0f, 0.18f};
  Color ringColor{1.0f, 1.0f, 1.0f, 0.5f};
  Color handleColor{1.0f, 1.0f, 1.0f, 0.92f};

  Event<> pressed;
  Event<Vec2> released;

  // x right, y up, length <= 1; zero when untouched or inside the dead zone.
  Vec2 Direction() const { return direction_; }
  bool IsPressed() const { return pressed_; }
  // Screen pixels.
  Vec2 BaseCenter() const;
  Vec2 HandleCenter() const;
  bool Visible() const { return !floating || pressed_; }

  void OnPointerDown(const PointerEventData& data) override;
  void OnDrag(const PointerEventData& data) override;
  void OnPointerUp(const PointerEventData& data) override;
  void OnDisable() override;

  void Paint(Painter2D& painter, const UiPaintContext& context) override;

 private:
  void Reset();

  bool pressed_ = false;
  int64_t finger_ = 0;
  Vec2 base_{0, 0};    // screen pixels, while pressed
  float scale_ = 1;    // screen pixels per reference pixel, taken at the press
  Vec2 handle_{0, 0};  // offset in units of handleRange
  Vec2 direction_{0, 0};
};

}  // namespace delve::engine
