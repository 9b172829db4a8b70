/*
 * Turns a parsed script into touches injected into Input, timed by game time since the first Feed
 * after Play. The constructor registers the player as a feed. Each Feed first moves the glides
 * under way, then takes every command now due from the sorted list; a glide that does not finish
 * at once waits in glides_ for later frames.
 */
#include "engine/input/InputScriptPlayer.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/input/Input.h"

namespace delve::engine {

namespace {
// Script times and frame times are both sums of decimal fractions; allow for their rounding.
constexpr double kTimeSlack = 1e-6;
}  // namespace

InputScriptPlayer::InputScriptPlayer(World& world) : Subsystem(world) {
  world.Get<Input>().AddFeed(this);
}

void InputScriptPlayer::Play(InputScript script) {
  script_ = std::move(script);
  next_ = 0;
  glides_.clear();
  playing_ = true;
  started_ = false;
}

void InputScriptPlayer::Stop() {
  playing_ = false;
  glides_.clear();
}

bool InputScriptPlayer::finished() const {
  return next_ >= script_.commands.size() && glides_.empty();
}

bool InputScriptPlayer::Advance(Input& input, const Glide& glide, double elapsed) const {
  // Testing for the end first keeps a zero duration away from the division below. A glide from 1
  // lasting 0.5 has u = 0.5 at elapsed 1.25.
  const bool done = elapsed + kTimeSlack >= glide.start + glide.duration;
  const double u = done ? 1.0 : std::clamp((elapsed - glide.start) / glide.duration, 0.0, 1.0);
  const Vec2 screen = input.screenSize();
  const Vec2 from = glide.from.Resolve(screen);
  const Vec2 to = glide.to.Resolve(screen);
  input.InjectTouch(glide.fingerId, TouchAction::kMove,
                    done ? to : from + (to - from) * static_cast<float>(u));
  return done;
}

void InputScriptPlayer::Feed(Input& input) {
  if (!playing_) return;
  if (!started_) {
    started_ = true;
    startTime_ = world().time().time;
  }
  const double elapsed = world().time().time - startTime_;
  // Running glides go before new commands, so the last move of a drag reaches Input ahead of the
  // up due in the same frame.
  std::erase_if(glides_, [&](const Glide& g) { return Advance(input, g, elapsed); });
  while (next_ < script_.commands.size() && script_.commands[next_].time <= elapsed + kTimeSlack) {
    const ScriptCommand& c = script_.commands[next_++];
    if (c.glide) {
      const Glide g{c.fingerId, c.point, c.to, c.time, c.duration};
      if (!Advance(input, g, elapsed)) glides_.push_back(g);
    } else {
      input.InjectTouch(c.fingerId, c.action, c.point.Resolve(input.screenSize()));
    }
  }
}

}  // namespace delve::engine
