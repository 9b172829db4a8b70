#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/math/MathUtil.h"
#include "engine/render/Painter2D.h"

namespace delve::engine {

// One line of text placed in the world and always facing the camera (e.g. a price above a pad).
// `characterSize` is the height of the line in world units, scaled by the object's scale.
class TextMesh : public Component {
 public:
  std::string text;
  Color color = Color::White();
  float characterSize = 0.5f;
  TextAlign alignment = TextAlign::kCenter;
  bool bold = true;
  // Drawn around the letters when its alpha is above 0, so the line reads over any floor.
  Color outlineColor{0, 0, 0, 0};
  // Slid back inside the screen's edges (and off the keep-out rectangles of the renderer)
  // instead of being cut.
  bool keepOnScreen = false;

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace delve::engine
