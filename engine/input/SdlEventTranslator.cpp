/*
 * Maps one SDL event to one PlatformEvent and keeps no state; an event of no interest comes back
 * as kNone. Duplicate copies are dropped first. Fingers and the left mouse button then become
 * touches in drawable pixels with y up, while key, app and window events become quit, pause,
 * resume or resize.
 */
#include "engine/input/SdlEventTranslator.h"

namespace delve::engine {

bool IsSynthesizedEvent(const SDL_Event& event) {
  // SDL_Event is a union, so the source id must be read from the member that belongs to the event
  // type.
  switch (event.type) {
    case SDL_MOUSEMOTION:
      return event.motion.which == SDL_TOUCH_MOUSEID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      return event.button.which == SDL_TOUCH_MOUSEID;
    case SDL_MOUSEWHEEL:
      return event.wheel.which == SDL_TOUCH_MOUSEID;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
      return event.tfinger.touchId == SDL_MOUSE_TOUCHID;
    default:
      return false;
  }
}

namespace {

PlatformEvent TouchEvent(int64_t finger, TouchAction action, Vec2 position) {
  PlatformEvent out;
  out.kind = PlatformEvent::Kind::kTouch;
  out.fingerId = finger;
  out.action = action;
  out.position = position;
  return out;
}

PlatformEvent Simple(PlatformEvent::Kind kind) {
  PlatformEvent out;
  out.kind = kind;
  return out;
}

// Window coordinates run from the top-left; ours from the bottom-left in drawable pixels.
Vec2 FromWindow(float x, float y, Vec2 drawableSize, Vec2 windowSize) {
  // With a 540x960 window and a 1080x1920 drawable, the scale is 2 and a mouse at (100, 200) lands
  // at (200, 1520). A window size of zero falls back to a scale of 1 instead of dividing by zero.
  const float sx = windowSize.x > 0 ? drawableSize.x / windowSize.x : 1.0f;
  const float sy = windowSize.y > 0 ? drawableSize.y / windowSize.y : 1.0f;
  return {x * sx, drawableSize.y - y * sy};
}

}  // namespace

PlatformEvent TranslateSdlEvent(const SDL_Event& event, Vec2 drawableSize, Vec2 windowSize) {
  if (IsSynthesizedEvent(event)) return {};
  switch (event.type) {
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // SDL gives finger positions as fractions of the window, so the window size is not needed
      // here. A y of 0.25 on a drawable 1920 high becomes 1440.
      const Vec2 position{event.tfinger.x * drawableSize.x,
                          (1.0f - event.tfinger.y) * drawableSize.y};
      const TouchAction action = event.type == SDL_FINGERDOWN ? TouchAction::kDown
                                 : event.type == SDL_FINGERUP ? TouchAction::kUp
                                                              : TouchAction::kMove;
      return TouchEvent(static_cast<int64_t>(event.tfinger.fingerId), action, position);
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // All mouse touches share one finger id, so another button pressed during a left drag would
      // look like a second down of the same finger.
      if (event.button.button != SDL_BUTTON_LEFT) return {};
      return TouchEvent(kMouseFingerId,
                        event.type == SDL_MOUSEBUTTONDOWN ? TouchAction::kDown : TouchAction::kUp,
                        FromWindow(static_cast<float>(event.button.x),
                                   static_cast<float>(event.button.y), drawableSize, windowSize));
    case SDL_MOUSEMOTION:
      // Motion without the left button held is hovering, which a finger cannot do.
      if ((event.motion.state & SDL_BUTTON_LMASK) == 0) return {};
      return TouchEvent(kMouseFingerId, TouchAction::kMove,
                        FromWindow(static_cast<float>(event.motion.x),
                                   static_cast<float>(event.motion.y), drawableSize, windowSize));
    case SDL_QUIT:
      return Simple(PlatformEvent::Kind::kQuit);
    case SDL_KEYDOWN:
      if (event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.sym == SDLK_AC_BACK)
        return Simple(PlatformEvent::Kind::kQuit);
      return {};
    // SDL sends this before the app goes to the background and the next one after it has returned,
    // so the pause spans the whole transition.
    case SDL_APP_WILLENTERBACKGROUND:
      return Simple(PlatformEvent::Kind::kPause);
    case SDL_APP_DIDENTERFOREGROUND:
      return Simple(PlatformEvent::Kind::kResume);
    case SDL_WINDOWEVENT:
      // One user action may send several of these, such as minimized and focus lost, so the
      // receiver has to accept repeated pauses and resumes.
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          return Simple(PlatformEvent::Kind::kQuit);
        // A browser tab that is hidden (another tab, another app) is a window hidden.
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_FOCUS_LOST:
          return Simple(PlatformEvent::Kind::kPause);
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          return Simple(PlatformEvent::Kind::kResume);
        // Only the fact of the change is passed on; the receiver has to ask for the new size
        // itself.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          return Simple(PlatformEvent::Kind::kResized);
        default:
          return {};
      }
    default:
      return {};
  }
}

}  // namespace delve::engine
