#pragma once
// What UI components receive from pointers (touches and the mouse). A pointer goes down on the
// topmost raycast target under it; down, click and drag go to the nearest object from that target
// upward that handles them. Up goes to the object that got the down, wherever the pointer is;
// click follows only when the pointer comes up over the same click handler.
#include <cstdint>

#include "engine/math/MathUtil.h"

namespace delve::engine {

struct PointerEventData {
  int64_t fingerId = 0;
  Vec2 position{0, 0};       // screen pixels, bottom-left origin
  Vec2 delta{0, 0};          // since the previous frame
  Vec2 pressPosition{0, 0};  // where it went down
};

class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(const PointerEventData& data) = 0;
};

class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(const PointerEventData& data) = 0;
};

class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(const PointerEventData& data) = 0;
};

// Every frame in which the pressed pointer moves.
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(const PointerEventData& data) = 0;
};

}  // namespace delve::engine
