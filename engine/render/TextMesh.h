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

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace delve::engine
