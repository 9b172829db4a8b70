#pragma once
// One line of text, vertically centred in its rectangle. Not a raycast target by default, so
// labels never take touches from what lies under them.
#include <string>

#include "engine/ui/Graphic.h"

namespace delve::engine {

class Text : public Graphic {
 public:
  Text() { raycastTarget = false; }

  std::string text;
  float fontSize = 48;  // reference pixels
  TextAlign alignment = TextAlign::kCenter;
  bool bold = false;

  void Paint(Painter2D& painter, const UiPaintContext& context) override;
};

}  // namespace delve::engine
