/*
 * Keeps a single controller alive across scenes and activates the app-events client, initialising
 * it first when needed.
 */
#include "game/analytics/FacebookAnalyticsController.h"

#include "engine/analytics/AnalyticsService.h"
#include "engine/core/World.h"

namespace delve::game {

void FacebookAnalyticsController::Awake() {
  for (FacebookAnalyticsController* other :
       world().FindObjectsOfType<FacebookAnalyticsController>(true)) {
    // A controller already destroyed does not count, so the new one stays when the old one is on
    // its way out.
    if (other != this && !other->IsDestroyed()) {
      world().Destroy(this);
      return;
    }
  }
  world().DontDestroyOnLoad(gameObject());
  ActivateOrInitialise();
}

void FacebookAnalyticsController::OnApplicationPause(bool pauseStatus) {
  if (!pauseStatus) ActivateOrInitialise();
}

void FacebookAnalyticsController::ActivateOrInitialise() {
  engine::FacebookClient& client = world().Get<engine::AnalyticsService>().facebook();
  if (client.IsInitialized()) {
    client.ActivateApp();
  } else {
    // Activation waits for the callback, which holds the client by reference: the client must
    // outlive a pending initialisation.
    client.Init([&client] { client.ActivateApp(); });
  }
}

}  // namespace delve::game
