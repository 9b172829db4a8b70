/*
 * Checks how a single SDL event is turned into a PlatformEvent, with no window or event queue
 * needed. Mouse and Finger build events by hand, and the translator gets them with the drawable
 * and window sizes, since fingers come as fractions and the mouse in window points. One physical
 * input must count once, even though SDL can report it both as a touch and as a mouse event.
 */
#include <gtest/gtest.h>

#include "engine/input/SdlEventTranslator.h"

namespace delve::engine {
namespace {

// A 540x960 window drawn at 1080x1920 pixels (high-DPI).
constexpr Vec2 kDrawable{1080, 1920};
// The two sizes differ by a factor of two, so using one in place of the other gives a wrong
// position instead of passing by luck.
constexpr Vec2 kWindow{540, 960};

// Fills the union member that matches the type. The which value tells a real mouse from SDL's copy
// of a touch, and motion is made with the left button held, so a hover has to clear state itself.
SDL_Event Mouse(Uint32 type, Uint32 which, int x, int y) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.state = SDL_BUTTON_LMASK;
  } else {
    e.button.which = which;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
  }
  return e;
}

// x and y are fractions from 0 to 1, not pixels. A device of SDL_MOUSE_TOUCHID marks a finger that
// SDL made from the mouse.
SDL_Event Finger(Uint32 type, SDL_TouchID device, SDL_FingerID finger, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = device;
  e.tfinger.fingerId = finger;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

TEST(SdlEventTranslatorTest, EachInputCountsOnce) {
  // A real touch, and the mouse event SDL makes from it.
  const SDL_Event touch = Finger(SDL_FINGERDOWN, 5, 11, 0.25f, 0.75f);
  // The same spot as the touch, in window points: 0.25 * 540 = 135 and 0.75 * 960 = 720.
  const SDL_Event touchAsMouse = Mouse(SDL_MOUSEBUTTONDOWN, SDL_TOUCH_MOUSEID, 135, 720);
  // A real mouse press, and the finger SDL makes from it when mouse-touch events are on.
  const SDL_Event mouse = Mouse(SDL_MOUSEBUTTONDOWN, 0, 100, 200);
  const SDL_Event mouseAsFinger = Finger(SDL_FINGERDOWN, SDL_MOUSE_TOUCHID, 0, 0.1f, 0.2f);

  EXPECT_FALSE(IsSynthesizedEvent(touch));
  EXPECT_TRUE(IsSynthesizedEvent(touchAsMouse));
  EXPECT_FALSE(IsSynthesizedEvent(mouse));
  EXPECT_TRUE(IsSynthesizedEvent(mouseAsFinger));
  EXPECT_TRUE(IsSynthesizedEvent(Mouse(SDL_MOUSEMOTION, SDL_TOUCH_MOUSEID, 1, 1)));
  EXPECT_EQ(TranslateSdlEvent(touchAsMouse, kDrawable, kWindow).kind, PlatformEvent::Kind::kNone);
  EXPECT_EQ(TranslateSdlEvent(mouseAsFinger, kDrawable, kWindow).kind, PlatformEvent::Kind::kNone);

  const PlatformEvent t = TranslateSdlEvent(touch, kDrawable, kWindow);
  EXPECT_EQ(t.kind, PlatformEvent::Kind::kTouch);
  EXPECT_EQ(t.fingerId, 11);
  EXPECT_EQ(t.action, TouchAction::kDown);
  // x is 0.25 * 1080 = 270 and y is (1 - 0.75) * 1920 = 480.
  EXPECT_EQ(t.position, Vec2(270, 480));  // y flipped, in drawable pixels

  const PlatformEvent m = TranslateSdlEvent(mouse, kDrawable, kWindow);
  EXPECT_EQ(m.kind, PlatformEvent::Kind::kTouch);
  EXPECT_EQ(m.fingerId, kMouseFingerId);
  // The scale is 1080 / 540 = 2, so x is 100 * 2 = 200 and y is 1920 - 200 * 2 = 1520.
  EXPECT_EQ(m.position, Vec2(200, 1520));  // window points scaled to pixels

  // With no button held, motion is no touch; the same motion with the left button down is a move.
  SDL_Event hover = Mouse(SDL_MOUSEMOTION, 0, 10, 10);
  hover.motion.state = 0;
  EXPECT_EQ(TranslateSdlEvent(hover, kDrawable, kWindow).kind, PlatformEvent::Kind::kNone);
  EXPECT_EQ(TranslateSdlEvent(Mouse(SDL_MOUSEMOTION, 0, 10, 10), kDrawable, kWindow).action,
            TouchAction::kMove);
}

TEST(SdlEventTranslatorTest, WindowAndAppEvents) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_ESCAPE;
  EXPECT_EQ(TranslateSdlEvent(e, kDrawable, kWindow).kind, PlatformEvent::Kind::kQuit);
  // Clears the key data, which shares its memory with the other event kinds.
  e = {};
  e.type = SDL_APP_WILLENTERBACKGROUND;
  EXPECT_EQ(TranslateSdlEvent(e, kDrawable, kWindow).kind, PlatformEvent::Kind::kPause);
  e.type = SDL_APP_DIDENTERFOREGROUND;
  EXPECT_EQ(TranslateSdlEvent(e, kDrawable, kWindow).kind, PlatformEvent::Kind::kResume);
  struct Case {
    Uint8 windowEvent;
    PlatformEvent::Kind kind;
  };
  for (const Case c : {Case{SDL_WINDOWEVENT_CLOSE, PlatformEvent::Kind::kQuit},
                       Case{SDL_WINDOWEVENT_MINIMIZED, PlatformEvent::Kind::kPause},
                       Case{SDL_WINDOWEVENT_FOCUS_LOST, PlatformEvent::Kind::kPause},
                       Case{SDL_WINDOWEVENT_HIDDEN, PlatformEvent::Kind::kPause},
                       Case{SDL_WINDOWEVENT_SHOWN, PlatformEvent::Kind::kResume},
                       Case{SDL_WINDOWEVENT_RESTORED, PlatformEvent::Kind::kResume},
                       Case{SDL_WINDOWEVENT_SIZE_CHANGED, PlatformEvent::Kind::kResized}}) {
    e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = c.windowEvent;
    // The cast makes a failure print a number; a Uint8 would be streamed as a character.
    EXPECT_EQ(TranslateSdlEvent(e, kDrawable, kWindow).kind, c.kind) << int(c.windowEvent);
  }
}

}  // namespace
}  // namespace delve::engine
