/*
 * Binds the boot types and their fields to the names by which component data refers to them. The
 * component without fields is registered by name alone.
 */
#include "game/boot/BootRegistration.h"

#include "game/boot/FPSCapper.h"
#include "game/boot/GameController.h"
#include "game/boot/LoadingScene.h"

namespace delve::game {

void RegisterBootComponents(engine::ComponentRegistry& registry) {
  // A record rather than a component: it serves as the type of LoadingScene's gameRoomScene field.
  registry.Record<SceneReference>("SceneReference").Field("scenePath", &SceneReference::scenePath);
  registry.Component<LoadingScene>("LoadingScene")
      .Field("gameRoomScene", &LoadingScene::gameRoomScene);
  registry.Component<GameController>("GameController");
  registry.Component<FPSCapper>("FPSCapper").Field("fps_target", &FPSCapper::fps_target);
}

}  // namespace delve::game
