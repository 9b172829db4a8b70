#pragma once
// A soft round shadow on the floor under its object, drawn with every other one in a single
// instanced draw ("floor_shadow" on the plane mesh). It stays on the floor while the object
// rises, growing fainter and wider, as a shadow under a hop or a bounce does.
#include "engine/core/Component.h"
#include "engine/math/MathUtil.h"

namespace delve::engine {

class BlobShadow : public Component {
 public:
  float radius = 0.5f;        // world units, at rest on the floor
  float strength = 0.55f;     // darkness at its centre, 0..1
  float floorHeight = 0.03f;  // where it lies (just over the floor tiles)
  float fadeHeight = 2.5f;    // height above the floor at which it is faintest

  void LateUpdate() override;

  // The shadow's darkness and radius for an object `height` above the floor.
  float StrengthAt(float height) const;
  float RadiusAt(float height) const;
};

}  // namespace delve::engine
