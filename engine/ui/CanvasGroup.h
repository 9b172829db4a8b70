#pragma once
#include "engine/core/Component.h"

namespace delve::engine {

// Fades an element and everything under it (alphas multiply down the hierarchy). Without
// blocksRaycasts nothing under it takes pointers; without interactable its buttons ignore them.
class CanvasGroup : public Component {
 public:
  float alpha = 1.0f;
  bool blocksRaycasts = true;
  bool interactable = true;
};

}  // namespace delve::engine
