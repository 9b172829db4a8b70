/*
 * Counts frames from Awake and, once Frames of them have passed, switches itself off, breaks the
 * block and then cuts up its mesh.
 */
#include "game/mine/ShatterAfterFrames.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/mine/MeshDestroy.h"
#include "game/mine/MineralManager.h"

namespace delve::game {

void ShatterAfterFrames::Awake() {
  madeInFrame_ = world().time().frameCount;
  madeAt_ = world().time().time;
}

void ShatterAfterFrames::Update() {
  if (world().time().frameCount < madeInFrame_ + Frames) return;
  SetEnabled(false);
  if (MineralManager* block = GetComponent<MineralManager>()) {
    // With a RebuildDelay of 0.5 and 0.1 s already waited, 0.4 is passed on; a longer wait than
    // the delay passes 0.
    const float waited = static_cast<float>(world().time().time - madeAt_);
    block->DestroyWithDelay(std::max(0.0f, RebuildDelay - waited));
  }
  if (MeshDestroy* shatter = GetComponent<MeshDestroy>()) shatter->DestroyMesh();
}

}  // namespace delve::game
