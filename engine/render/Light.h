#pragma once
#include "engine/core/Component.h"
#include "engine/math/MathUtil.h"

namespace delve::engine {

// A directional light shining along its object's forward (+Z).
class Light : public Component {
 public:
  Color color{1.0f, 0.96f, 0.88f, 1.0f};
  float intensity = 1.0f;

  Vec3 direction() const;

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace delve::engine
