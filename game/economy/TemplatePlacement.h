#pragma once
// Copies of templates placed at a given point keep the rotation written in the template itself.
#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/math/MathUtil.h"

namespace delve::game {

class TemplatePlacement {
 public:
  TemplatePlacement() = delete;

  // The root rotation of the template (Euler degrees in its "rotation"); identity when unset.
  static engine::Quat RotationOf(const engine::Template& original);
  // A copy at `position` with the template's own rotation, at the top of the scene.
  static engine::GameObject& InstantiateAt(engine::World& world, const engine::Template& original,
                                           engine::Vec3 position);
};

}  // namespace delve::game
