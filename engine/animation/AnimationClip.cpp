/*
 * Evaluates animation curves by linear interpolation between keys and checks clip data for
 * mistakes, reporting the first one found.
 */
#include "engine/animation/AnimationClip.h"

#include <algorithm>

namespace delve::engine {

Vec3 AnimationCurve::Sample(float time) const {
  if (keys.empty()) return Vec3(0);
  if (time <= keys.front().time) return keys.front().value;
  if (time >= keys.back().time) return keys.back().value;
  // Finds the first key later than `time`; the checks above ensure that it has a neighbour before
  // it. With keys 0 at time 0 and -90 at 0.3, time 0.15 gives f = 0.5 and -45.
  const auto next =
      std::upper_bound(keys.begin(), keys.end(), time,
                       [](float t, const AnimationKeyframe& k) { return t < k.time; });
  const auto prev = next - 1;
  const float span = next->time - prev->time;
  const float f = span > 0.0f ? (time - prev->time) / span : 1.0f;
  return prev->value + (next->value - prev->value) * f;
}

std::string AnimationClip::Problem() const {
  const std::string who = "clip '" + name + "'";
  // Written as a negation so that NaN is refused too.
  if (!(length >= 0.0f)) return who + ": length must be zero or more";
  for (const AnimationCurve& curve : curves) {
    if (curve.keys.empty()) return who + ": curve '" + curve.path + "' has no keys";
    for (size_t i = 1; i < curve.keys.size(); ++i) {
      // Equal times are allowed.
      if (curve.keys[i].time < curve.keys[i - 1].time)
        return who + ": keys of curve '" + curve.path + "' are not in time order";
    }
  }
  for (const AnimationEvent& e : events) {
    if (e.time < 0.0f || e.time > length)
      return who + ": event '" + e.functionName + "' lies outside the clip";
    if (e.functionName.empty()) return who + ": an event has no functionName";
  }
  return "";
}

}  // namespace delve::engine
