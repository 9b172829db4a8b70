#include "game/mine/ShatterAfterFrames.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/mine/MeshDestroy.h"

namespace delve::game {

void ShatterAfterFrames::Awake() { madeInFrame_ = world().time().frameCount; }

void ShatterAfterFrames::Update() {
  if (world().time().frameCount < madeInFrame_ + Frames) return;
  SetEnabled(false);
  if (MeshDestroy* shatter = GetComponent<MeshDestroy>()) shatter->DestroyMesh();
}

}  // namespace delve::game
