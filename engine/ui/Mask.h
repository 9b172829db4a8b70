#pragma once
#include "engine/core/Component.h"

namespace delve::engine {

// The graphics of this object define a shape; the graphics below it show only inside that shape,
// or only outside it when their material asks for the not-equal stencil test (see UiMaterial).
// Masks do not nest: a Mask inside another mask's subtree is ignored.
class Mask : public Component {
 public:
  bool showMaskGraphic = true;
};

}  // namespace delve::engine
