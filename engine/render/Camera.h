#pragma once
#include "engine/core/Component.h"
#include "engine/math/MathUtil.h"
#include "engine/render/Ray.h"

namespace delve::engine {

// A perspective camera looking along its object's +Z (left-handed: +X is screen-right). Screen
// points are pixels from the bottom-left corner.
class Camera : public Component {
 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  Color backgroundColor{0.11f, 0.09f, 0.08f, 1.0f};

  Mat4 ViewMatrix() const;
  Mat4 ProjectionMatrix(float aspect) const;
  // Screen pixels (x, y) and the distance along the view direction (z; negative behind).
  Vec3 WorldToScreenPoint(Vec3 world, Vec2 screenSize) const;
  Ray ScreenPointToRay(Vec2 screenPoint, Vec2 screenSize) const;

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace delve::engine
