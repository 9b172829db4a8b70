#pragma once
// Draws the particles of the ParticleSystem on its object as round dots in the UI, instead of in
// the 3D scene: a HUD burst (a heart breaking apart). The particles' local x and y are UI units
// of `pixelsPerUnit` reference pixels from the element's centre, y up; their size is a diameter
// in the same units. The system should simulate in local space.
#include "engine/ui/Graphic.h"

namespace delve::engine {

class UiParticles : public Graphic {
 public:
  float pixelsPerUnit = 100.0f;

  void Awake() override;
  void Paint(Painter2D& painter, const UiPaintContext& context) override;
  bool HitTest(Vec2 /*point*/, const Rect& /*rect*/) const override { return false; }
};

}  // namespace delve::engine
