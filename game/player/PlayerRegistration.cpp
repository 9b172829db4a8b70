/*
 * Registers the four player components with the engine's registry and binds the public data
 * members of two of them to field names.
 */
#include "game/player/PlayerRegistration.h"

#include "game/player/JoystickHubBridge.h"
#include "game/player/JoystickInput.h"
#include "game/player/PlayerMovementManager.h"
#include "game/player/ShootButtonController.h"

namespace delve::game {

void RegisterPlayerComponents(engine::ComponentRegistry& registry) {
  registry.Component<JoystickInput>("JoystickInput")
      .Field("inputListener", &JoystickInput::inputListener)
      .Field("joystick", &JoystickInput::joystick);
  // This component and the next are registered by name alone, with no fields bound.
  registry.Component<JoystickHubBridge>("JoystickHubBridge");
  registry.Component<ShootButtonController>("ShootButtonController");
  using M = PlayerMovementManager;
  // The strings are independent of the C++ names: renaming a member leaves its field name
  // unchanged, and a new public member stays unregistered until it gets its own line here. Only
  // the two speeds carry a range.
  registry.Component<M>("PlayerMovementManager")
      .Field("dataContainerAsset", &M::dataContainerAsset)
      .Field("characterController", &M::characterController)
      .Field("input", &M::input)
      .Field("MovementSpeed", &M::MovementSpeed, engine::FieldRange::Positive(1000))
      .Field("RotationSpeed", &M::RotationSpeed, engine::FieldRange::Positive(100000))
      .Field("rotationOffset", &M::rotationOffset)
      .Field("modelTransform", &M::modelTransform)
      .Field("ShouldManageRotationByJoystick", &M::ShouldManageRotationByJoystick)
      .Field("lastJoystickInput", &M::lastJoystickInput)
      .Field("animator", &M::animator)
      .Field("animator_running", &M::animator_running)
      .Field("animator_die", &M::animator_die)
      .Field("IsDead", &M::IsDead)
      .Field("IsInFightMode", &M::IsInFightMode)
      .Field("EnemyToTrackTransform", &M::EnemyToTrackTransform)
      .Field("CanManageMoving", &M::CanManageMoving);
}

}  // namespace delve::game
