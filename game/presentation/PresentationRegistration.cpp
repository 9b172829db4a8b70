#include "game/presentation/PresentationRegistration.h"

#include "game/presentation/CameraXZMaxPosition.h"
#include "game/presentation/DeveloperOnly.h"
#include "game/presentation/DeveloperShortcuts.h"
#include "game/presentation/GameSounds.h"
#include "game/presentation/PanelSwitch.h"

namespace delve::game {

void RegisterPresentationComponents(engine::ComponentRegistry& registry) {
  registry.Component<DeveloperShortcuts>("DeveloperShortcuts");
  registry.Component<DeveloperOnly>("DeveloperOnly");
  registry.Component<PanelSwitch>("PanelSwitch");
  registry.Component<GameSounds>("GameSounds")
      .Field("playMusic", &GameSounds::playMusic)
      .Field("muteLabel", &GameSounds::muteLabel);
  registry.Component<CameraXZMaxPosition>("CameraXZMaxPosition")
      .Field("X_MinMax", &CameraXZMaxPosition::X_MinMax)
      .Field("Z_MinMax", &CameraXZMaxPosition::Z_MinMax);
}

}  // namespace delve::game
