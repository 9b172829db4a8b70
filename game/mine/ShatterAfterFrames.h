#pragma once
#include <cstdint>

#include "engine/core/Component.h"

namespace delve::game {

// Breaks and shatters its object (its MineralManager, then its MeshDestroy) a number of frames
// after the one it was made in: lets a blast that takes many blocks at once spread their gems,
// effects and cutting over a few frames, nearest blocks first.
class ShatterAfterFrames : public engine::Component {
 public:
  int32_t Frames = 1;
  // The block's navigation rebuild, in seconds from when this was made.
  float RebuildDelay = 0.0f;

  void Awake() override;
  void Update() override;

 private:
  int64_t madeInFrame_ = 0;
  double madeAt_ = 0.0;
};

}  // namespace delve::game
