/*
 * Subscribes in Awake to the publisher SDK's initialised event if that is still to come, and drops
 * the subscription when disabled; only Awake subscribes.
 */
#include "game/analytics/TarvixCheckInit.h"

#include "engine/core/World.h"
#include "engine/sdk/PublisherSdk.h"

namespace delve::game {

void TarvixCheckInit::Awake() {
  engine::PublisherSdk& sdk = world().Get<engine::PublisherSdk>();
  if (!sdk.IsInitialized())
    sdkInitialized_ = sdk.initialized.Subscribe(this, &TarvixCheckInit::OnInitialized);
}

void TarvixCheckInit::OnDisable() { sdkInitialized_.Reset(); }

void TarvixCheckInit::OnInitialized() {}

}  // namespace delve::game
