#pragma once
// Turns SDL events into what Input understands. Kept apart from Input so the filtering of
// synthesised events can be checked without a window.
#include <SDL.h>

#include <cstdint>

#include "engine/input/Touch.h"
#include "engine/math/MathUtil.h"

namespace delve::engine {

struct PlatformEvent {
  enum class Kind { kNone, kTouch, kPause, kResume, kQuit, kResized };
  Kind kind = Kind::kNone;
  int64_t fingerId = 0;
  TouchAction action = TouchAction::kDown;
  Vec2 position{0, 0};  // pixels, bottom-left origin
};

// Real touches also arrive as mouse events (which == SDL_TOUCH_MOUSEID), and with
// SDL_HINT_MOUSE_TOUCH_EVENTS the mouse also arrives as fingers (touchId == SDL_MOUSE_TOUCHID).
// Both copies are dropped so each input counts once.
bool IsSynthesizedEvent(const SDL_Event& event);

// `drawableSize` is the window's size in pixels, `windowSize` in SDL's window coordinates (they
// differ on high-DPI screens).
PlatformEvent TranslateSdlEvent(const SDL_Event& event, Vec2 drawableSize, Vec2 windowSize);

}  // namespace delve::engine
