#pragma once
// Keeps world labels (pad prices) from hiding under this UI element: its screen rectangle is
// handed to the renderer every frame as a place labels move off.
#include "engine/core/Component.h"

namespace delve::game {

class LabelKeepOut : public engine::Component {
 public:
  void LateUpdate() override;
  void OnDisable() override;

 private:
  int id_ = 0;
};

}  // namespace delve::game
