/*
 * Runs the circle wipe around a level change. A named event reaches OnAnimationEvent, which passes
 * the follow-up method names to CloseThen; that starts the fade-out and the AfterWipe routine,
 * which waits for the circle to shut and then sends the names to the components of `levels`. Start
 * and LateUpdate keep the circle centred on the miner.
 */
#include "game/presentation/SceneTransition.h"

#include <algorithm>

#include "engine/assets/SceneManager.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"
#include "game/presentation/CircleWipeController.h"

namespace delve::game {

// Centres before FadeIn, so the circle already has its screen size and centre when it starts to
// open.
void SceneTransition::Start() {
  CentreOnMiner();
  if (!openOnStart) return;
  // Only a room that reloads itself closed its wipe first; at launch the level shows at once.
  const auto& scenes = world().Get<engine::SceneManager>();
  if (scenes.previousScenePath() != scenes.activeScenePath()) return;
  if (CircleWipeController* wipe = GetComponent<CircleWipeController>()) wipe->FadeIn();
}

// Follows the miner only while the circle is short of its full radius; a fully open wipe needs no
// centre.
void SceneTransition::LateUpdate() {
  const CircleWipeController* wipe = GetComponent<CircleWipeController>();
  if (wipe != nullptr && wipe->_radius < CircleWipeController::RADIUS) CentreOnMiner();
}

void SceneTransition::CentreOnMiner() {
  CircleWipeController* wipe = GetComponent<CircleWipeController>();
  engine::RenderSystem* render = world().Find<engine::RenderSystem>();
  if (wipe == nullptr || render == nullptr) return;
  // The circle stays round on this screen, whatever its shape.
  const engine::Vec2 screen = render->ScreenSize();
  wipe->_horizontal = screen.x;
  wipe->_verical = screen.y;
  const engine::GameObject* miner = world().FindWithTag("Player");
  if (miner == nullptr) return;
  // About the miner's chest, so the last thing seen is him.
  const engine::Vec3 at =
      render->WorldToScreenPoint(miner->transform().position() + engine::Vec3(0, 0.8f, 0));
  // A point at or behind the camera has no usable screen position, so the last offset stays.
  if (at.z <= 0.0f) return;
  // Offsets run from the screen centre: on a 1920-wide screen, x = 1440 gives 0.75 - 0.5 = 0.25,
  // and x = 2400 gives 0.75, clamped to 0.5.
  wipe->_offset = {std::clamp(at.x / screen.x - 0.5f, -0.5f, 0.5f),
                   std::clamp(at.y / screen.y - 0.5f, -0.5f, 0.5f)};
}

void SceneTransition::CloseThen(std::vector<std::string> methods) {
  // closing_ is never cleared, so one instance closes only once; the reloaded room brings a new
  // one.
  if (closing_) return;
  closing_ = true;
  world().Get<engine::AudioSystem>().Play("fade");
  CentreOnMiner();
  if (CircleWipeController* wipe = GetComponent<CircleWipeController>()) wipe->FadeOut();
  StartRoutine(AfterWipe(std::move(methods)));
}

// Takes the names by value because the routine outlives the call that started it. Without a wipe
// there is no wait.
engine::Routine SceneTransition::AfterWipe(std::vector<std::string> methods) {
  const CircleWipeController* wipe = GetComponent<CircleWipeController>();
  if (wipe != nullptr) {
    co_await engine::WaitSeconds(wipe->_duration);
    // The wipe ends one frame after its duration, on a fully covered screen.
    while (GetComponent<CircleWipeController>() != nullptr &&
           GetComponent<CircleWipeController>()->_radius > 0.0f)
      co_await engine::WaitFrames(1);
  }
  engine::GameObject* target = levels.get();
  if (target == nullptr) co_return;
  for (const std::string& method : methods) {
    // Iterates over a copy, since a handler may add or remove components; the IsDestroyed check
    // skips those an earlier call destroyed.
    for (const auto& component : std::vector(target->components())) {
      if (component->IsDestroyed()) continue;
      if (auto* receiver = dynamic_cast<engine::IAnimationEventReceiver*>(component.get()))
        receiver->OnAnimationEvent(method, {});
    }
  }
}

bool SceneTransition::OnAnimationEvent(std::string_view function,
                                       const engine::AnimationEventArgs&) {
  if (function == "NextLevel") {
    CloseThen({"StartNextLevel"});
  } else if (function == "SameLevel") {
    CloseThen({"StartTheSameLevel"});
  } else if (function == "ResetProgress") {
    // Order matters: every receiver gets the reset before any is told to reload.
    CloseThen({"ResetStoredPreferences", "StartTheSameLevel"});
  } else {
    return false;
  }
  return true;
}

}  // namespace delve::game
