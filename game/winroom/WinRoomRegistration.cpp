/*
 * Ties the win room's component classes to the string names under which the registry knows them,
 * and selected members to field names that a template may set. The Field calls chained after a
 * Component call belong to that one class; a class with no Field call offers nothing to set. The
 * strings stand apart from the C++ names, so a member can be renamed freely, but changing a string
 * breaks data that still uses the old one.
 */
#include "game/winroom/WinRoomRegistration.h"

#include "game/winroom/ArtefactManager.h"
#include "game/winroom/ArtifactsInWinRoomManager.h"
#include "game/winroom/CanvasGroupAlphaTarget.h"
#include "game/winroom/DoorOpener.h"
#include "game/winroom/DoorToWinInteraction.h"
#include "game/winroom/FadingAnimationEvents.h"
#include "game/winroom/FadingMaskManager.h"
#include "game/winroom/WinRoomEntranceManager.h"

namespace delve::game {

void RegisterWinRoomComponents(engine::ComponentRegistry& registry) {
  registry.Component<DoorOpener>("DoorOpener")
      .Field("doorAnim", &DoorOpener::doorAnim)
      .Field("PlayerLayerMask", &DoorOpener::PlayerLayerMask);
  registry.Component<DoorToWinInteraction>("DoorToWinInteraction")
      .Field("PlayerLayerMask", &DoorToWinInteraction::PlayerLayerMask);
  // `animation` is found at start; a template has nothing to set there.
  registry.Component<FadingMaskManager>("FadingMaskManager");
  registry.Component<FadingAnimationEvents>("FadingAnimationEvents")
      .Field("WinRoomPositionOfPlayer", &FadingAnimationEvents::WinRoomPositionOfPlayer)
      .Field("Camera_X_MinMax", &FadingAnimationEvents::Camera_X_MinMax)
      .Field("Camera_Z_MinMax", &FadingAnimationEvents::Camera_Z_MinMax);
  registry.Component<WinRoomEntranceManager>("WinRoomEntranceManager")
      .Field("PlayerLayerMask", &WinRoomEntranceManager::PlayerLayerMask);
  // The artifact list is filled from the children at start.
  registry.Component<ArtifactsInWinRoomManager>("ArtifactsInWinRoomManager");
  // MoveDuration is the one field here registered with a range, which rules out negative
  // durations; YOffset has no range and may take either sign.
  registry.Component<ArtefactManager>("ArtefactManager")
      .Field("MoveDuration", &ArtefactManager::MoveDuration, engine::FieldRange::NonNegative(60))
      .Field("YOffset", &ArtefactManager::YOffset);
  registry.Component<CanvasGroupAlphaTarget>("CanvasGroupAlphaTarget");
}

}  // namespace delve::game
