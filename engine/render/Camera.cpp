/*
 * Builds view and projection matrices from the object's transform and uses their product both
 * ways: forwards to put a world point on the screen, inverted to turn a pixel into a ray. Enabling
 * the camera registers it with the world's RenderSystem, and disabling it takes it out again.
 */
#include "engine/render/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"

namespace delve::engine {

Mat4 Camera::ViewMatrix() const {
  const Transform& t = transform();
  const Vec3 eye = t.position();
  return glm::lookAtLH(eye, eye + t.forward(), t.up());
}

Mat4 Camera::ProjectionMatrix(float aspect) const {
  return glm::perspectiveLH(glm::radians(fieldOfView), aspect, nearClipPlane, farClipPlane);
}

Vec3 Camera::WorldToScreenPoint(Vec3 world, Vec2 screenSize) const {
  const Vec4 clip =
      ProjectionMatrix(screenSize.x / screenSize.y) * ViewMatrix() * Vec4(world, 1.0f);
  const float depth = clip.w;  // the view-space z of a left-handed perspective
  // A point level with the eye would divide by zero; the tiny w keeps the result finite, while
  // depth keeps its true value.
  const float w = std::abs(clip.w) < 1e-6f ? 1e-6f : clip.w;
  const Vec2 ndc(clip.x / w, clip.y / w);
  return {(ndc.x * 0.5f + 0.5f) * screenSize.x, (ndc.y * 0.5f + 0.5f) * screenSize.y, depth};
}

Ray Camera::ScreenPointToRay(Vec2 screenPoint, Vec2 screenSize) const {
  const Mat4 inverse = glm::inverse(ProjectionMatrix(screenSize.x / screenSize.y) * ViewMatrix());
  const Vec2 ndc(screenPoint.x / screenSize.x * 2.0f - 1.0f,
                 screenPoint.y / screenSize.y * 2.0f - 1.0f);
  // Clip z runs from -1 at the near plane to 1 at the far one, so the ray starts on the near
  // plane, not at the eye.
  Vec4 nearPoint = inverse * Vec4(ndc, -1.0f, 1.0f);
  Vec4 farPoint = inverse * Vec4(ndc, 1.0f, 1.0f);
  nearPoint /= nearPoint.w;
  farPoint /= farPoint.w;
  return {Vec3(nearPoint), glm::normalize(Vec3(farPoint - nearPoint))};
}

void Camera::OnEnable() { world().Get<RenderSystem>().Register(this); }

void Camera::OnDisable() {
  // Find can come back empty, in which case there is nothing to unregister from.
  if (auto* system = world().Find<RenderSystem>()) system->Unregister(this);
}

}  // namespace delve::engine
