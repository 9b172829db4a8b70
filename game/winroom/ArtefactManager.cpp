/*
 * Starts two endless tweens, a hover and a turn, and leaves the motion to the tween system.
 */
#include "game/winroom/ArtefactManager.h"

#include "engine/core/World.h"
#include "engine/tween/TweenSystem.h"

namespace delve::game {

void ArtefactManager::Start() {
  engine::TweenSystem& tweens = world().Get<engine::TweenSystem>();
  basePosition = transform().position();
  tweens.Move(transform(), basePosition + engine::Vec3(0.0f, YOffset, 0.0f), MoveDuration)
      ->SetLoops(-1, engine::LoopType::kYoyo);
  // Each 2-second loop adds another 180 degrees, so a full turn takes 4 seconds; linear easing
  // keeps the speed even across loops.
  tweens.Rotate(transform(), engine::Vec3(0.0f, 180.0f, 0.0f), 2.0f, engine::RotateMode::kFast)
      ->SetLoops(-1, engine::LoopType::kIncremental)
      .SetEase(engine::Ease::kLinear);
}

}  // namespace delve::game
