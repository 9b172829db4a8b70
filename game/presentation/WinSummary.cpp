/*
 * Writes the win panel's two lines from the wallet each time the component is enabled, so a
 * reopened panel shows current values.
 */
#include "game/presentation/WinSummary.h"

#include <string>

#include "engine/core/World.h"
#include "engine/ui/Text.h"
#include "game/economy/PlayerDroppedMaterialCollecting.h"
#include "game/presentation/FoundBanner.h"

namespace delve::game {

void WinSummary::OnEnable() {
  const auto* wallet = world().FindObjectOfType<PlayerDroppedMaterialCollecting>();
  // Without a wallet both lines keep their earlier text.
  if (wallet == nullptr) return;
  auto set = [](const engine::Ref<engine::GameObject>& line, const std::string& value) {
    // An unset line, or one without a Text, is skipped and the other is still written.
    if (engine::Text* text = line ? line->GetComponent<engine::Text>() : nullptr)
      text->text = value;
  };
  set(gemsLine, "Gems collected: " + std::to_string(wallet->gemsPickedUp));
  set(artifactLine, wallet->lastArtifactTag.empty()
                        ? std::string("No artifact this time")
                        : "Found: " + FoundBanner::NameOf(wallet->lastArtifactTag));
}

}  // namespace delve::game
