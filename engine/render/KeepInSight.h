#pragma once
// Keeps its object in sight (the player's character): the screen rectangle it covers, from its
// position up `height`, is handed to the renderer every frame, and world labels over it are drawn
// faint so it shows through.
#include "engine/core/Component.h"

namespace delve::engine {

class KeepInSight : public Component {
 public:
  float height = 1.4f;  // world units from its feet to over its head

  void LateUpdate() override;
  void OnDisable() override;

 private:
  int id_ = 0;
};

}  // namespace delve::engine
