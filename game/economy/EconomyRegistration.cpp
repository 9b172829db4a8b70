/*
 * Binds the economy component types, and the listed members of some of them, to text names in one
 * registry. The names are plain strings, apart from the C++ identifiers, so renaming a member does
 * not rename its entry. Several registered fields are only starting values, because the
 * components' Start methods look them up or load them again.
 */
#include "game/economy/EconomyRegistration.h"

#include "game/economy/DroppedMaterialManager.h"
#include "game/economy/ParabolaThrow.h"
#include "game/economy/ParticlesOnPlayerOnBuy.h"
#include "game/economy/PlayerDroppedMaterialCollecting.h"
#include "game/economy/PlayerUpgradeIndicator.h"
#include "game/economy/PlayerUpgradesScript.h"

namespace delve::game {

void RegisterEconomyComponents(engine::ComponentRegistry& registry) {
  // Registered by type name alone, with no fields. ParabolaThrow has nothing to set beforehand,
  // since each throw receives its ends, height and duration as arguments.
  registry.Component<PlayerUpgradesScript>("PlayerUpgradesScript");
  registry.Component<ParabolaThrow>("ParabolaThrow");
  registry.Component<DroppedMaterialManager>("DroppedMaterialManager")
      .Field("customGravity", &DroppedMaterialManager::customGravity)
      .Field("rigidbody", &DroppedMaterialManager::rigidbody);
  using W = PlayerDroppedMaterialCollecting;
  // CollectedCount is overwritten by the stored balance at start, and CollectedText is replaced
  // when an object with the counter tag exists. The run's results, gemsPickedUp and
  // lastArtifactTag, are not registered.
  registry.Component<W>("PlayerDroppedMaterialCollecting")
      .Field("dataContainerAsset", &W::dataContainerAsset)
      .Field("DroppedMaterialLayerMask", &W::DroppedMaterialLayerMask)
      .Field("ArtifactsLayerMask", &W::ArtifactsLayerMask)
      .Field("ArtifactsParticles", &W::ArtifactsParticles)
      .Field("CollectedCount", &W::CollectedCount)
      .Field("CollectedText", &W::CollectedText)
      .Field("BackPackTransform", &W::BackPackTransform)
      .Field("HowMuchToAddWithButton", &W::HowMuchToAddWithButton);
  using P = PlayerUpgradeIndicator;
  // Start replaces currentLevel with the stored level and looks the wallet up again, whatever
  // these two fields held.
  registry.Component<P>("PlayerUpgradeIndicator")
      .Field("dataContainerAsset", &P::dataContainerAsset)
      .Field("currentLevel", &P::currentLevel)
      .Field("playerUpgrade_Type", &P::playerUpgrade_Type)
      .Field("MoneyText", &P::MoneyText)
      .Field("PlayerLayerMask", &P::PlayerLayerMask)
      .Field("lastPlayerPosition", &P::lastPlayerPosition)
      .Field("PlayerOnTrigger", &P::PlayerOnTrigger)
      .Field("TimeThatPlayerNeedToStayBeforeBuy", &P::TimeThatPlayerNeedToStayBeforeBuy,
             engine::FieldRange::NonNegative(3600))
      .Field("timer", &P::timer)
      .Field("animationOnPlayerEnterTrigger", &P::animationOnPlayerEnterTrigger)
      .Field("playerDroppedMaterialCollecting", &P::playerDroppedMaterialCollecting)
      .Field("VisualGemTemplate", &P::VisualGemTemplate)
      .Field("playerTransform", &P::playerTransform);
  registry.Component<ParticlesOnPlayerOnBuy>("ParticlesOnPlayerOnBuy")
      .Field("ParticlesOnBuy", &ParticlesOnPlayerOnBuy::ParticlesOnBuy);
}

}  // namespace delve::game
