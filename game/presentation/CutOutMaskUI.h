#pragma once
// A UI image drawn only outside the shape of the Mask above it: an overlay with a hole.
#include "engine/ui/Image.h"

namespace delve::game {

class CutOutMaskUI : public engine::Image {
 public:
  // A fresh copy of the plain image's material on every request, asking for the not-equal
  // stencil test.
  engine::UiMaterial GetMaterialForRendering() const override;
};

}  // namespace delve::game
