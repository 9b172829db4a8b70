/*
 * Describes TweenAnimation and its enumerations to a component registry: the names they go by and
 * the members those names fill.
 */
#include "engine/tween/TweenRegistration.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/tween/TweenAnimation.h"

namespace delve::engine {

void RegisterTweenComponents(ComponentRegistry& registry) {
  registry.Enum<Ease>("Ease", EaseNames());
  registry.Enum<LoopType>("LoopType", {{"Restart", 0}, {"Yoyo", 1}, {"Incremental", 2}});
  // The numbers must equal the enumerators' own values, which the header assigns implicitly from
  // kPosition = 0 to kAlpha = 5. An enumerator inserted in the middle shifts those after it, and
  // this table has to follow.
  registry.Enum<TweenAnimationType>("TweenAnimationType", {{"Position", 0},
                                                           {"LocalPosition", 1},
                                                           {"Rotation", 2},
                                                           {"LocalRotation", 3},
                                                           {"Scale", 4},
                                                           {"Alpha", 5}});
  // Only duration and delay carry a FieldRange. loops has none, and a negative number is
  // meaningful there: -1 repeats forever.
  registry.Component<TweenAnimation>("TweenAnimation")
      .Field("id", &TweenAnimation::id)
      .Field("tweenType", &TweenAnimation::type)  // "type" names the component itself
      .Field("target", &TweenAnimation::target)
      .Field("endValue", &TweenAnimation::endValue)
      .Field("duration", &TweenAnimation::duration, FieldRange::NonNegative(3600))
      .Field("ease", &TweenAnimation::ease)
      .Field("loops", &TweenAnimation::loops)
      .Field("loopType", &TweenAnimation::loopType)
      .Field("isRelative", &TweenAnimation::isRelative)
      .Field("isFrom", &TweenAnimation::isFrom)
      .Field("delay", &TweenAnimation::delay, FieldRange::NonNegative(3600))
      .Field("autoPlay", &TweenAnimation::autoPlay)
      .Field("autoKill", &TweenAnimation::autoKill);
}

}  // namespace delve::engine
