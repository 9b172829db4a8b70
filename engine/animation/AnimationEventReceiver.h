#pragma once
// Animation events call named methods on the components of the animated object. A component that
// has such methods implements IAnimationEventReceiver and maps the names it knows:
//
//   bool OnAnimationEvent(std::string_view function, const AnimationEventArgs&) override {
//     if (function == "ThrowPickaxeEvent") { ThrowPickaxeEvent(); return true; }
//     return false;
//   }
//
// Every receiver on the object is offered each event, in component order. A name that no
// receiver knows is ignored, like a method that does not exist.
#include <string_view>

namespace delve::engine {

struct AnimationEventArgs {
  std::string_view stringParameter;
  float floatParameter = 0.0f;
  int intParameter = 0;
};

class IAnimationEventReceiver {
 public:
  virtual ~IAnimationEventReceiver() = default;
  // True when the name was one of this component's methods.
  virtual bool OnAnimationEvent(std::string_view function, const AnimationEventArgs& args) = 0;
};

}  // namespace delve::engine
