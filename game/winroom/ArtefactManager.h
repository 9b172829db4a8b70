#pragma once
// A display artifact's idle motion, from the first time it is active: it hovers up and down above
// where it stood and keeps turning about the vertical axis.
#include "engine/core/Component.h"
#include "engine/math/MathUtil.h"

namespace delve::game {

class ArtefactManager : public engine::Component {
 public:
  float MoveDuration = 1.0f;           // one leg of the hover, seconds
  float YOffset = 1.0f;                // height of the hover
  engine::Vec3 basePosition{0, 0, 0};  // taken at start

  void Start() override;
};

}  // namespace delve::game
