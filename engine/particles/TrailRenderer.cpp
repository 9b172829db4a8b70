/*
 * Keeps recent positions with their times, oldest at the front, while registered with the
 * ParticleSimulator between enable and disable. Record drops expired points and then places the
 * newest; ColorAt and WidthAt turn a point's age into its look.
 */
#include "engine/particles/TrailRenderer.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/particles/ParticleSimulator.h"

namespace delve::engine {

void TrailRenderer::OnEnable() {
  // A trail switched on somewhere new must not streak from where it was switched off.
  points_.clear();
  world().Get<ParticleSimulator>().Add(*this);
}

void TrailRenderer::OnDisable() {
  // Find can give null, and then there is nothing to leave.
  if (auto* simulator = world().Find<ParticleSimulator>()) simulator->Remove(*this);
  points_.clear();
}

Color TrailRenderer::ColorAt(double age) const {
  // A time of 0 or less skips the division and gives the tail look; with time 0.3, age 0.15 gives
  // t = 0.5.
  const float t = time > 0.0f ? std::clamp(static_cast<float>(age / time), 0.0f, 1.0f) : 1.0f;
  return {startColor.r + (endColor.r - startColor.r) * t,
          startColor.g + (endColor.g - startColor.g) * t,
          startColor.b + (endColor.b - startColor.b) * t,
          startColor.a + (endColor.a - startColor.a) * t};
}

float TrailRenderer::WidthAt(double age) const {
  const float t = time > 0.0f ? std::clamp(static_cast<float>(age / time), 0.0f, 1.0f) : 1.0f;
  return startWidth + (endWidth - startWidth) * t;
}

void TrailRenderer::Record() {
  const double now = world().time().time;
  while (!points_.empty() && now - points_.front().time > time) points_.pop_front();
  // Checked after the expiry above, so a trail that stops emitting still fades out.
  if (!emitting) return;
  const Vec3 here = transform().position();
  if (points_.empty() || glm::distance(points_.back().position, here) >= minVertexDistance) {
    points_.push_back({here, now});
  } else {
    points_.back() = {here, now};  // the head follows the object between recorded points
  }
}

}  // namespace delve::engine
