/*
 * Turns touch and pause events from SDL, feeds and direct injection into a per-frame list of
 * touches. All of them go through one queue, pending_: OnInput ages last frame's touches, lets SDL
 * and the feeds add to the queue, then applies it in order. An action that would hide a touch's
 * phase from this frame's readers goes back into the queue for the next frame. Pausing cancels
 * held touches and keeps their finger ids in orphaned_, which Apply checks when those fingers
 * report again.
 */
#include "engine/input/Input.h"

#include <SDL.h>

#include <algorithm>

#include "engine/core/World.h"
#include "engine/input/SdlEventTranslator.h"

namespace delve::engine {

const char* TouchPhaseName(TouchPhase phase) {
  switch (phase) {
    case TouchPhase::kBegan:
      return "began";
    case TouchPhase::kMoved:
      return "moved";
    case TouchPhase::kStationary:
      return "stationary";
    case TouchPhase::kEnded:
      return "ended";
    case TouchPhase::kCancelled:
      return "cancelled";
  }
  return "?";
}

namespace {
bool IsOver(const Touch& t) {
  return t.phase == TouchPhase::kEnded || t.phase == TouchPhase::kCancelled;
}
}  // namespace

Input::Input(World& world) : Subsystem(world) {}

// Also finds a touch that ended or was cancelled this frame, which FindLive skips. Apply needs
// both answers to keep at most one entry per finger id.
const Touch* Input::FindTouch(int64_t fingerId) const {
  for (const Touch& t : touches_) {
    if (t.fingerId == fingerId) return &t;
  }
  return nullptr;
}

Touch* Input::FindLive(int64_t fingerId) {
  for (Touch& t : touches_) {
    if (t.fingerId == fingerId && !IsOver(t)) return &t;
  }
  return nullptr;
}

// Takes effect when OnInput drains the queue: in the same pass if a feed calls this, in the next
// one if it is called while events are being applied.
void Input::InjectTouch(int64_t fingerId, TouchAction action, Vec2 position) {
  Pending p;
  p.touch = {fingerId, action, position};
  pending_.push_back(p);
}

void Input::InjectApplicationPause(bool paused) {
  Pending p;
  p.kind = paused ? Pending::Kind::kPause : Pending::Kind::kResume;
  pending_.push_back(p);
}

void Input::AddFeed(TouchFeed* feed) {
  if (std::find(feeds_.begin(), feeds_.end(), feed) == feeds_.end()) feeds_.push_back(feed);
}

void Input::RemoveFeed(TouchFeed* feed) { std::erase(feeds_, feed); }

void Input::OnInput() {
  lastInputFrame_ = world().time().frameCount;
  resized_ = false;
  applied_.clear();
  // Ended and cancelled touches stay listed for one whole frame and go here, before new events can
  // reuse their finger ids.
  std::erase_if(touches_, IsOver);
  for (Touch& t : touches_) {
    t.phase = TouchPhase::kStationary;
    t.deltaPosition = {0, 0};
  }

  PollPlatform();
  // A copy, so a feed may add or remove feeds while running; the change counts from the next
  // frame.
  const std::vector<TouchFeed*> feeds = feeds_;
  for (TouchFeed* feed : feeds) feed->Feed(*this);

  std::deque<Pending> work;
  // Emptying pending_ first keeps the loop's deque unchanged if a pause callback injects more
  // events.
  work.swap(pending_);
  std::deque<Pending> deferred;
  std::vector<int64_t> deferredFingers;
  for (const Pending& p : work) {
    switch (p.kind) {
      case Pending::Kind::kPause:
        SetPaused(true);
        break;
      case Pending::Kind::kResume:
        SetPaused(false);
        break;
      case Pending::Kind::kTouch:
        Apply(p.touch, deferredFingers, deferred);
        break;
    }
  }
  // Whatever was injected while applying comes after the deferred actions.
  for (Pending& p : pending_) deferred.push_back(p);
  pending_.swap(deferred);
}

// Gives each touch at least one frame as began. A down and up of finger 7 in one frame lists it as
// began and defers the up; the next frame shows it as ended.
void Input::Apply(const TouchRecord& record, std::vector<int64_t>& deferredFingers,
                  std::deque<Pending>& deferred) {
  const auto defer = [&] {
    Pending p;
    p.touch = record;
    deferred.push_back(p);
    if (std::find(deferredFingers.begin(), deferredFingers.end(), record.fingerId) ==
        deferredFingers.end())
      deferredFingers.push_back(record.fingerId);
  };
  // Once one action of a finger waits, the later ones wait behind it to keep their order.
  if (std::find(deferredFingers.begin(), deferredFingers.end(), record.fingerId) !=
      deferredFingers.end()) {
    defer();
    return;
  }
  Touch* live = FindLive(record.fingerId);
  const auto orphan = std::find(orphaned_.begin(), orphaned_.end(), record.fingerId);
  if (orphan != orphaned_.end() && live == nullptr) {
    // Dropping the id here lets the finger's next down start an ordinary touch.
    if (record.action == TouchAction::kUp || record.action == TouchAction::kCancel) {
      orphaned_.erase(orphan);  // the lift of the finger we already ended
      return;
    }
    if (FindTouch(record.fingerId) != nullptr) {  // its cancel still shows this frame
      defer();
      return;
    }
    // A held drag whose press was lost: it starts a touch of its own.
    orphaned_.erase(orphan);
    Touch t;
    t.fingerId = record.fingerId;
    t.position = record.position;
    t.phase = TouchPhase::kBegan;
    touches_.push_back(t);
    // Recorded as a down even when the record was a move, so applied_ agrees with the began phase.
    applied_.push_back({record.fingerId, TouchAction::kDown, record.position});
    return;
  }
  switch (record.action) {
    case TouchAction::kDown:
      if (live == nullptr) {
        if (FindTouch(record.fingerId) != nullptr) {  // ended this frame: begin again next frame
          defer();
          return;
        }
        Touch t;
        t.fingerId = record.fingerId;
        t.position = record.position;
        t.phase = TouchPhase::kBegan;
        touches_.push_back(t);
        applied_.push_back(record);
        return;
      }
      [[fallthrough]];  // a second down of a held finger is a move
    case TouchAction::kMove:
      if (live == nullptr || live->position == record.position) return;
      // Moves within a frame add up: x going 10, 14, 20 gives a delta of 10.
      live->deltaPosition += record.position - live->position;
      live->position = record.position;
      // A touch that begins and moves in one frame stays began, or readers would miss the press.
      if (live->phase != TouchPhase::kBegan) live->phase = TouchPhase::kMoved;
      applied_.push_back({record.fingerId, TouchAction::kMove, record.position});
      return;
    case TouchAction::kUp:
    case TouchAction::kCancel:
      if (live == nullptr) return;
      if (live->phase == TouchPhase::kBegan) {
        defer();
        return;
      }
      live->deltaPosition += record.position - live->position;
      live->position = record.position;
      live->phase = record.action == TouchAction::kUp ? TouchPhase::kEnded : TouchPhase::kCancelled;
      applied_.push_back(record);
      return;
  }
}

// Repeated pauses or resumes do nothing. Touches are cancelled before the world is told, so its
// pause callbacks already find them over.
void Input::SetPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  // SDL has no finger-cancel: fingers lifted while away would otherwise stay down forever.
  if (paused) EndAllTouches();
  world().SetApplicationPaused(paused);
}

// Unlike a lift in Apply, this ends even touches that began this frame, without deferring.
void Input::EndAllTouches() {
  for (Touch& t : touches_) {
    if (IsOver(t)) continue;
    t.phase = TouchPhase::kCancelled;
    t.deltaPosition = {0, 0};
    applied_.push_back({t.fingerId, TouchAction::kCancel, t.position});
    if (std::find(orphaned_.begin(), orphaned_.end(), t.fingerId) == orphaned_.end())
      orphaned_.push_back(t.fingerId);
  }
}

// With no window found or no usable size, the previous sizes stay. The two differ on high-density
// displays: an 800x600 window may have a 1600x1200 drawable.
void Input::RefreshScreenSize() {
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  if (window == nullptr) window = SDL_GetKeyboardFocus();
  if (window == nullptr) window = SDL_GetMouseFocus();
  if (window == nullptr) return;
  int dw = 0, dh = 0, ww = 0, wh = 0;
  SDL_GL_GetDrawableSize(window, &dw, &dh);
  SDL_GetWindowSize(window, &ww, &wh);
  if (dw <= 0 || dh <= 0) {
    dw = ww;
    dh = wh;
  }
  if (dw <= 0 || dh <= 0) return;
  screenSize_ = {static_cast<float>(dw), static_cast<float>(dh)};
  windowSize_ = {static_cast<float>(ww > 0 ? ww : dw), static_cast<float>(wh > 0 ? wh : dh)};
}

void Input::PollPlatform() {
  // Without SDL video there is nothing to poll; feeds and injected events still work.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  RefreshScreenSize();
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    const PlatformEvent translated = TranslateSdlEvent(event, screenSize_, windowSize_);
    switch (translated.kind) {
      case PlatformEvent::Kind::kNone:
        break;
      case PlatformEvent::Kind::kTouch:
        InjectTouch(translated.fingerId, translated.action, translated.position);
        break;
      case PlatformEvent::Kind::kPause:
        InjectApplicationPause(true);
        break;
      case PlatformEvent::Kind::kResume:
        InjectApplicationPause(false);
        break;
      case PlatformEvent::Kind::kQuit:
        quitRequested_ = true;
        break;
      case PlatformEvent::Kind::kResized:
        resized_ = true;
        // Refreshed at once, so later events in this same drain are translated with the new size.
        RefreshScreenSize();
        break;
    }
  }
}

}  // namespace delve::engine
