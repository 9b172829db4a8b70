#pragma once
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "game/boot/SceneReference.h"

namespace delve::game {

// The first scene's component: sets the frame policy, waits for the publisher SDK to finish
// initialising, then replaces itself with the game room.
class LoadingScene : public engine::Component {
 public:
  SceneReference gameRoomScene;

  void Start() override;
  void OnDestroy() override;
  void LoadGameRoom();

 private:
  engine::Subscription sdkInitialized_;
};

}  // namespace delve::game
