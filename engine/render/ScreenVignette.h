#pragma once
// Darker corners and a faint veil over the top of the screen, drawn over the 3D scene and under
// the 2D overlays in one blended full-screen pass ("vignette"), while the component is enabled:
// it draws the eye to the middle, where the player is.
#include "engine/core/Component.h"
#include "engine/math/MathUtil.h"
#include "engine/render/Material.h"

namespace delve::engine {

class ScreenVignette : public Component {
 public:
  float strength = 0.45f;                     // darkness of the corners, 0..1
  Color topColor{0.05f, 0.04f, 0.1f, 0.15f};  // alpha: how much it veils the top

  void OnEnable() override;
  void OnDisable() override;

 private:
  Material material_{"vignette"};
  int pass_ = 0;
};

}  // namespace delve::engine
