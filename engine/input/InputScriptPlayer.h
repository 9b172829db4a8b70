#pragma once
#include <cstddef>
#include <vector>

#include "engine/core/Subsystem.h"
#include "engine/input/InputScript.h"
#include "engine/input/TouchFeed.h"

namespace delve::engine {

// Plays an input script by game time: a command is applied in the first frame whose time since
// playback began reaches the command's time, so a headless run with a fixed frame time replays
// exactly. Playback begins at the first input step after Play. Percent coordinates are resolved
// against Input's screen size at the moment a command is applied.
class InputScriptPlayer : public Subsystem, public TouchFeed {
 public:
  explicit InputScriptPlayer(World& world);

  void Play(InputScript script);
  void Stop();
  bool playing() const { return playing_; }
  // Every command applied and no drag still moving.
  bool finished() const;

  void Feed(Input& input) override;

 private:
  struct Glide {
    int64_t fingerId;
    ScriptPoint from, to;
    double start, duration;
  };
  // True when the glide reached its end.
  bool Advance(Input& input, const Glide& glide, double elapsed) const;

  InputScript script_;
  size_t next_ = 0;
  bool playing_ = false;
  bool started_ = false;
  double startTime_ = 0;
  std::vector<Glide> glides_;
};

}  // namespace delve::engine
