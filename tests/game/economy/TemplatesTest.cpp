/*
 * Loads the economy templates from the real assets folder and checks that they are wired so that
 * the game code works with them. The fixture registers component types and opens the asset
 * database, Make places a template in the headless world, and the tests look at its parts or step
 * frames. Prices and waiting times come from the assets here, so the tests read them from the pad
 * or allow a range of time and do not fix the numbers.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Template.h"
#include "engine/particles/ParticleRegistration.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsRegistration.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderRegistration.h"
#include "engine/render/TextMesh.h"
#include "engine/tween/TweenAnimation.h"
#include "engine/tween/TweenRegistration.h"
#include "engine/ui/UiRegistration.h"
#include "game/core/CoreRegistration.h"
#include "game/economy/EconomyRegistration.h"
#include "game/economy/ParabolaThrow.h"
#include "game/economy/ParticlesOnPlayerOnBuy.h"
#include "game/economy/PlayerUpgradeIndicator.h"
#include "game/economy/PlayerUpgradesScript.h"
#include "game/presentation/PresentationRegistration.h"
#include "tests/game/economy/EconomyFixture.h"

namespace delve::game {
namespace {

using engine::GameObject;
using Kind = PlayerUpgradeIndicator::EPlayerUpgrade_Type;

// Needs the environment variable DELVE_ASSETS to point at the assets folder; without it the tests
// of this fixture fail in SetUp.
class EconomyTemplates : public testing_support::EconomyTest {
 protected:
  void SetUp() override {
    EconomyTest::SetUp();
    // Templates name their components by type, so the types are registered before a template is
    // loaded.
    engine::ComponentRegistry& registry = engine::ComponentRegistry::Global();
    engine::RegisterPhysicsComponents(registry);
    engine::RegisterRenderComponents(registry);
    engine::RegisterUiComponents(registry);
    engine::RegisterTweenComponents(registry);
    engine::RegisterParticleComponents(registry);
    RegisterCoreTypes(registry);
    RegisterEconomyComponents(registry);
    RegisterPresentationComponents(registry);  // the pads' feedback
    const char* root = std::getenv("DELVE_ASSETS");
    // A fatal failure here leaves SetUp before the null path reaches the database, and GoogleTest
    // then skips the test body.
    ASSERT_NE(root, nullptr) << "DELVE_ASSETS names the assets folder";
    assets = std::make_unique<engine::AssetDatabase>(root);
    assets->LoadSettings();
  }
  // Loads the template and places a copy without rotation. The world owns the copy, so the
  // reference holds until the object is destroyed.
  GameObject& Make(const std::string& path, engine::Vec3 at = {0, 0, 0}) {
    return engine::Instantiate(*world, *assets->LoadTemplate(path), at, engine::kIdentityRotation);
  }
  std::unique_ptr<engine::AssetDatabase> assets;
};

TEST_F(EconomyTemplates, EachPadSellsItsKindBehindATriggerWithAPriceAndAnEntryTween) {
  const std::pair<const char*, Kind> pads[] = {
      {"templates/economy/upgrade_pad_durability.json", Kind::PICKAXE_DURABILITY},
      {"templates/economy/upgrade_pad_penetration.json", Kind::PICKAXE_PENETRATION},
      {"templates/economy/upgrade_pad_pickaxe_speed.json", Kind::PICKAXE_MOVEMENT_SPEED},
      {"templates/economy/upgrade_pad_player_speed.json", Kind::PLAYER_MOVEMENT_SPEED},
  };
  float x = 0.0f;
  for (const auto& [path, kind] : pads) {
    SCOPED_TRACE(path);
    // Moves x on before using it, so the pads stand at 5, 10, 15 and 20 and their triggers stay
    // apart.
    GameObject& root = Make(path, {x += 5.0f, 0, 0});
    auto* pad = root.GetComponent<PlayerUpgradeIndicator>();
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->playerUpgrade_Type, kind);
    EXPECT_EQ(root.layer(), 14);
    auto* trigger = root.GetComponent<engine::BoxCollider>();
    ASSERT_NE(trigger, nullptr);
    EXPECT_TRUE(trigger->isTrigger);
    // The mask must hold the layer that MakePlayer gives the player, or the pad would not react to
    // him.
    EXPECT_EQ(pad->PlayerLayerMask, 1 << 8);
    // Fatal checks, because the loop after the frame reads MoneyText and a missing part would
    // crash the run instead of naming the template.
    ASSERT_TRUE(pad->MoneyText);
    ASSERT_TRUE(pad->animationOnPlayerEnterTrigger);
    ASSERT_NE(pad->dataContainerAsset, nullptr);
    ASSERT_NE(pad->dataContainerAsset->FindUpgradeRow(kind), nullptr);
    ASSERT_NE(pad->VisualGemTemplate, nullptr);
    // A round plate and an icon of several shapes.
    const GameObject& plate = root.transform().Find("Plate")->gameObject();
    EXPECT_EQ(plate.GetComponent<engine::MeshRenderer>()->mesh, "cylinder");
    EXPECT_GE(root.transform().Find("Icon/Shape")->childCount(), 3u);
  }
  // The pads write their labels when they start, so the comparison needs one frame first.
  Frames(1);
  for (auto* pad : world->FindObjectsOfType<PlayerUpgradeIndicator>()) {
    EXPECT_EQ(pad->MoneyText->text, std::to_string(pad->GetPriceForNextLevel()));
  }
}

TEST_F(EconomyTemplates, APlayerBuysOnAPadMadeFromItsTemplate) {
  MakePlayer(1000);
  GameObject& effect = Make("templates/economy/buy_particles.json");
  effect.transform().SetParent(&player->transform(), false);
  GameObject& root = Make("templates/economy/upgrade_pad_penetration.json", {0, 0, 0});
  auto& pad = *root.GetComponent<PlayerUpgradeIndicator>();
  const engine::Transform& icon = *root.transform().Find("Icon");
  // Taken before the first frame, while the entry tween cannot have moved the icon yet.
  const float iconY = icon.localPosition().y;
  Frames(1);
  // Read once the pad has started and before the wait can end, since a purchase moves it on to the
  // next level's price. The asset's price must be within the 1000 held for the test to pass.
  const int price = pad.GetPriceForNextLevel();
  EXPECT_FALSE(effect.GetComponent<engine::ParticleSystem>()->isPlaying());
  Frames(4);
  EXPECT_GT(icon.localPosition().y, iconY);  // lifted while the player is on the pad
  // The waiting time belongs to the asset, so this allows up to 20 more frames (2.5 s). It stops
  // in the frame of the purchase, while the burst still plays and the gem copies are still there
  // to be found.
  for (int i = 0; i < 20 && PlayerUpgradesScript::Pickaxe_Penetration_Level(*world) == 0; ++i)
    Frames(1);
  EXPECT_EQ(PlayerUpgradesScript::Pickaxe_Penetration_Level(*world), 1);
  EXPECT_EQ(wallet->CollectedCount, 1000 - price);
  // The label has moved on to the price of the next level.
  EXPECT_NE(pad.MoneyText->text, std::to_string(price));
  EXPECT_TRUE(effect.GetComponent<engine::ParticleSystem>()->isPlaying());
  GameObject* copy = world->FindByName("VisualGem");
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->GetComponent<ParabolaThrow>(), nullptr);
}

TEST_F(EconomyTemplates, TheArtifactBurstPlaysOnceAndRemovesItself) {
  // A Ref turns false once its object is destroyed, so the last check can tell that the burst is
  // gone. Nothing in the test destroys it.
  const engine::Ref<GameObject> burst =
      &Make("templates/economy/artifact_burst.json", {2, 0.2f, 0});
  Frames(1);
  EXPECT_TRUE(burst->GetComponent<engine::ParticleSystem>()->isPlaying());
  Frames(24);  // three seconds
  EXPECT_FALSE(burst);
}

}  // namespace
}  // namespace delve::game
