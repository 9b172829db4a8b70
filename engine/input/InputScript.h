#pragma once
// Timed touches as text, one command a line; '#' starts a comment:
//
//   <t> down <finger> <x> <y>
//   <t> move <finger> <x> <y>
//   <t> up   <finger> <x> <y>
//   <t> drag <x0> <y0> <x1> <y1> <duration> [hold]
//
// <t> is seconds of game time since playback began. A coordinate is in screen pixels from the
// bottom-left corner, or, with a '%' suffix, a percentage of the screen width (x) or height (y):
// "50% 25%" is the middle of the lower half on a screen of any size. `drag` presses finger 0 at
// (x0, y0), moves it evenly to (x1, y1) over <duration> seconds (one move a frame) and lifts it
// there, unless `hold` keeps it down.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/Touch.h"
#include "engine/math/MathUtil.h"

namespace delve::engine {

inline constexpr int64_t kDragFingerId = 0;

// "file:line: problem".
class InputScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ScriptCoordinate {
  float value = 0;
  bool percent = false;
  float Resolve(float screenExtent) const { return percent ? value * 0.01f * screenExtent : value; }
};

struct ScriptPoint {
  ScriptCoordinate x, y;
  Vec2 Resolve(Vec2 screen) const { return {x.Resolve(screen.x), y.Resolve(screen.y)}; }
};

struct ScriptCommand {
  double time = 0;
  TouchAction action = TouchAction::kDown;
  int64_t fingerId = 0;
  ScriptPoint point;
  // A glide moves the finger from `point` to `to` over `duration`; it follows a down at `point`.
  bool glide = false;
  ScriptPoint to;
  double duration = 0;
  int line = 0;
};

struct InputScript {
  std::string file;
  std::vector<ScriptCommand> commands;  // sorted by time, stable for equal times
};

InputScript ParseInputScript(std::string_view text, const std::string& file);
// Throws InputScriptError when the file cannot be read or parsed.
InputScript LoadInputScript(const std::string& path);

}  // namespace delve::engine
