#pragma once
#include "engine/assets/Template.h"
#include "engine/math/MathUtil.h"

namespace delve::game {

struct TemplateSpawn {
  // The rotation the template's root is authored with (identity when it sets none).
  static engine::Quat OwnRotation(const engine::Template& original);
  // A copy at `position` with the template's own rotation, at the top level of the scene.
  static engine::GameObject& At(engine::World& world, const engine::Template& original,
                                engine::Vec3 position);
};

}  // namespace delve::game
