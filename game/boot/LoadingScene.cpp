/*
 * Start subscribes to the SDK's initialized event, and that event runs LoadGameRoom, which tells
 * the SDK about the main menu before it requests the scene.
 */
#include "game/boot/LoadingScene.h"

#include "engine/assets/SceneManager.h"
#include "engine/core/World.h"
#include "engine/platform/FramePolicy.h"
#include "engine/sdk/PublisherSdk.h"

namespace delve::game {

void LoadingScene::Start() {
  auto& policy = world().Get<engine::FramePolicy>();
  policy.SetVSyncCount(0);
  policy.SetTargetFrameRate(60);
  policy.SetSleepTimeout(engine::FramePolicy::kNeverSleep);
  sdkInitialized_ =
      world().Get<engine::PublisherSdk>().initialized.Subscribe(this, &LoadingScene::LoadGameRoom);
}

// Ends the subscription with the component, so a late event can't call LoadGameRoom on a destroyed
// object.
void LoadingScene::OnDestroy() { sdkInitialized_.Reset(); }

void LoadingScene::LoadGameRoom() {
  world().Get<engine::PublisherSdk>().MainMenuLoaded();
  // The cast selects SceneReference's conversion operator, which yields its scenePath.
  world().Get<engine::SceneManager>().LoadScene(static_cast<const std::string&>(gameRoomScene));
}

}  // namespace delve::game
