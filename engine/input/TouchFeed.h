#pragma once

namespace delve::engine {

class Input;

// A source of touches that Input asks for its actions at the start of each frame's input step,
// before it applies them (input scripts). A feed lives as long as the world it is added to.
class TouchFeed {
 public:
  virtual ~TouchFeed() = default;
  virtual void Feed(Input& input) = 0;
};

}  // namespace delve::engine
