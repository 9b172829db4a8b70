#pragma once
#include <cstdint>

#include "engine/core/Component.h"

namespace delve::game {

// Shatters its object (its MeshDestroy) a number of frames after the one it was made in: lets a
// blast that breaks many blocks at once spread the cutting over a few frames, nearest blocks first.
class ShatterAfterFrames : public engine::Component {
 public:
  int32_t Frames = 1;

  void Awake() override;
  void Update() override;

 private:
  int64_t madeInFrame_ = 0;
};

}  // namespace delve::game
