#pragma once
// A small headless mine for economy tests: a fresh memory store, a clean hub, the player with its
// "Miner/BackPackForGems" point, its wallet and pick-up trigger, the gem counter, and helpers
// for loose gems. Frames and physics steps are both 0.125 s, so timers add up exactly.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/World.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/storage/MemoryPreferenceStore.h"
#include "engine/storage/Preferences.h"
#include "engine/ui/Text.h"
#include "game/core/DataContainerAsset.h"
#include "game/core/GameAction.h"
#include "game/economy/DroppedMaterialManager.h"
#include "game/economy/ParabolaThrow.h"
#include "game/economy/PlayerDroppedMaterialCollecting.h"
#include "tests/support/LogLines.h"

namespace delve::game::testing_support {

inline constexpr float kFrame = 0.125f;
inline constexpr int kPlayerLayer = 8;
inline constexpr int kGemLayer = 12;
inline constexpr int kArtifactLayer = 16;

class EconomyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameAction::ClearAll();
    store = std::make_shared<engine::MemoryPreferenceStore>();
    tuning = std::make_shared<DataContainerAsset>();
    world = std::make_unique<engine::World>(
        engine::WorldOptions{.seed = 1, .fixedDeltaTime = kFrame, .headless = true});
    world->Get<engine::Preferences>().Use(store);
  }
  void TearDown() override {
    world.reset();
    GameAction::ClearAll();
  }
  // A fresh scene and store for the next case of a table, torn down as between tests.
  void Restart() {
    TearDown();
    SetUp();
  }

  // The scene the wallet expects; `balance` is stored before it starts.
  void MakePlayer(int balance = 0, bool withCounter = true) {
    if (balance != 0) store->SetInt(PlayerDroppedMaterialCollecting::gems_count_collected, balance);
    if (withCounter) {
      engine::GameObject& counter = world->CreateObject("GemCounter");
      counter.SetTag(PlayerDroppedMaterialCollecting::kCounterTag);
      counterText = &counter.AddComponent<engine::Text>();
    }
    player = &world->CreateObject("Player");
    player->SetLayer(kPlayerLayer);
    engine::GameObject& miner = world->CreateObject("Miner", player);
    backpack = &world->CreateObject("BackPackForGems", &miner);
    backpack->transform().SetLocalPosition({0.0f, 1.0f, -0.5f});
    auto& body = player->AddComponent<engine::Rigidbody>();
    body.isKinematic = true;
    playerCollider = &player->AddComponent<engine::SphereCollider>();
    playerCollider->radius = 0.5f;
    playerCollider->isTrigger = true;
    wallet = &player->AddComponent<PlayerDroppedMaterialCollecting>();
    wallet->dataContainerAsset = tuning;
    wallet->DroppedMaterialLayerMask = 1 << kGemLayer;
    wallet->ArtifactsLayerMask = 1 << kArtifactLayer;
    wallet->BackPackTransform = backpack;
  }

  engine::GameObject& MakeGem(engine::Vec3 position, bool gravity = true) {
    engine::GameObject& gem = world->CreateObject("Gem");
    gem.SetLayer(kGemLayer);
    gem.transform().SetPosition(position);
    auto& body = gem.AddComponent<engine::Rigidbody>();
    body.useGravity = gravity;
    gem.AddComponent<engine::SphereCollider>().radius = 0.2f;
    gem.AddComponent<ParabolaThrow>();
    gem.AddComponent<DroppedMaterialManager>();
    return gem;
  }

  void Frames(int count) {
    for (int i = 0; i < count; ++i) world->Step(kFrame);
  }

  int Stored() const {
    return store->GetInt(PlayerDroppedMaterialCollecting::gems_count_collected);
  }
  std::string Shown() const { return counterText->text; }

  test_support::LogLines log;  // quiet: some tests make the save fail
  std::shared_ptr<engine::MemoryPreferenceStore> store;
  std::shared_ptr<DataContainerAsset> tuning;
  std::unique_ptr<engine::World> world;
  engine::GameObject* player = nullptr;
  engine::GameObject* backpack = nullptr;
  engine::SphereCollider* playerCollider = nullptr;
  engine::Text* counterText = nullptr;
  PlayerDroppedMaterialCollecting* wallet = nullptr;
};

inline void ExpectNear(engine::Vec3 actual, engine::Vec3 expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace delve::game::testing_support
