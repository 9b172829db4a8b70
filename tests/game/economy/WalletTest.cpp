#include <gtest/gtest.h>

#include <limits>

#include "engine/assets/Template.h"
#include "engine/core/Ref.h"
#include "engine/physics/PhysicsSystem.h"
#include "game/economy/Parabola.h"
#include "tests/game/economy/EconomyFixture.h"

namespace delve::game {
namespace {

using engine::GameObject;
using engine::Vec3;
using testing_support::ExpectNear;
using testing_support::kArtifactLayer;
using testing_support::kFrame;
using testing_support::kGemLayer;

constexpr int kWalletMax = std::numeric_limits<int32_t>::max();

class Wallet : public testing_support::EconomyTest {
 protected:
  void Touch(GameObject& object) {
    wallet->OnTriggerEnter(*object.GetComponent<engine::Collider>());
  }
  GameObject& MakeArtifact(Vec3 position, const std::string& tag, int layer = kArtifactLayer) {
    GameObject& artifact = world->CreateObject("Artifact");
    artifact.SetTag(tag);
    artifact.SetLayer(layer);
    artifact.transform().SetPosition(position);
    artifact.AddComponent<engine::SphereCollider>();
    return artifact;
  }
};

TEST_F(Wallet, StartShowsTheStoredBalanceOrZero) {
  MakePlayer();
  Frames(1);
  EXPECT_EQ(wallet->CollectedCount, 0);
  EXPECT_EQ(Shown(), "0");

  world->Destroy(player);
  Frames(1);
  store->SetInt("player_gems_collected", 42);
  MakePlayer(0, false);
  Frames(1);
  EXPECT_EQ(wallet->CollectedCount, 42);
  EXPECT_EQ(wallet->CollectedText.get(), counterText);
  EXPECT_EQ(Shown(), "42");
}

TEST_F(Wallet, SpendingPaysAnAffordablePriceAndRefusesTheRest) {
  struct Case {
    int balance;
    int price;
    bool paid;
    int after;
  };
  const Case cases[] = {
      {120, 120, true, 0},                                // the whole balance
      {120, 121, false, 120},                             // one short
      {120, 0, true, 120},       {120, -50, false, 120},  // a negative price would pay the player
      {0, kWalletMax, false, 0}, {kWalletMax, kWalletMax, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.balance << " - " << c.price);
    Restart();
    MakePlayer(c.balance);
    Frames(1);
    EXPECT_EQ(wallet->ManageBuyingWithGems(c.price), c.paid);
    EXPECT_EQ(wallet->CollectedCount, c.after);
    EXPECT_EQ(Stored(), c.after);
    EXPECT_EQ(Shown(), std::to_string(c.after));
  }
}

TEST_F(Wallet, GemsCountOnTouchThenFlyShrinkingIntoTheBackpack) {
  MakePlayer(10);
  Frames(1);
  GameObject* gems[] = {&MakeGem({1, 0.2f, 0}), &MakeGem({0, 0.2f, 1}), &MakeGem({-1, 0.2f, 0})};
  const Vec3 start = gems[0]->transform().position();
  for (GameObject* gem : gems) Touch(*gem);
  // All three count at once, before any reaches the backpack, and the store already has them.
  EXPECT_EQ(wallet->CollectedCount, 13);
  EXPECT_EQ(Stored(), 13);
  EXPECT_EQ(Shown(), "13");
  for (GameObject* gem : gems) {
    EXPECT_TRUE(gem->GetComponent<engine::Rigidbody>()->isKinematic);
    EXPECT_TRUE(gem->GetComponent<engine::Collider>()->isTrigger);
  }

  // The miner runs off: the arc's end follows the backpack.
  const engine::Ref<GameObject> first = gems[0];
  for (int k = 1; k <= 4; ++k) {
    player->transform().SetPosition({0, 0, static_cast<float>(k)});
    Frames(1);
  }
  ExpectNear(first->transform().position(),
             Parabola::ParabolaThrow(start, backpack->transform().position(),
                                     tuning->Parabola_Height, 0.5f));
  EXPECT_LT(first->transform().localScale().x, 1.0f);
  EXPECT_GT(first->transform().localScale().x, 0.3f);

  Frames(3);  // 7/8 of the default one-second flight
  EXPECT_TRUE(first);
  ExpectNear(first->transform().localScale(), Vec3(0.3f), 0.05f);
  Frames(1);  // removed as the arc ends
  for (const engine::Ref<GameObject> gem : gems) EXPECT_FALSE(gem);
  EXPECT_EQ(Stored(), 13);
}

TEST_F(Wallet, ArtifactsAreStoredAnnouncedAndBurstAtAFixedHeight) {
  MakePlayer(5);
  const engine::Template burst("test/burst.json",
                               {{"name", "ArtifactBurst"}, {"rotation", {0, 90, 0}}}, nullptr);
  wallet->ArtifactsParticles = std::shared_ptr<const engine::Template>(&burst, [](auto*) {});
  int unlocked = 0;
  const engine::Subscription onArtifactUnlocked =
      GameAction::ArtifactUnlocked.Subscribe([&] { ++unlocked; });
  Frames(1);

  GameObject& artifact = MakeArtifact({3, 5, -2}, "Artifact_Crown");
  Touch(artifact);
  Touch(artifact);  // a second collider of the same artifact in the same step
  EXPECT_EQ(store->GetInt("Artifact_Crown"), 1);
  EXPECT_EQ(unlocked, 1);
  GameObject* copy = world->FindByName("ArtifactBurst");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->transform().position(), Vec3(3, 0.2f, -2));
  EXPECT_LT(engine::AngleBetween(copy->transform().rotation(), engine::EulerToQuat({0, 90, 0})),
            1e-3f);
  EXPECT_EQ(copy->transform().parent(), nullptr);
  const engine::Ref<GameObject> gone = &artifact;
  Frames(1);
  EXPECT_FALSE(gone);
  EXPECT_NE(world->FindByName("ArtifactBurst"), nullptr);  // the burst ends by itself
  EXPECT_EQ(wallet->CollectedCount, 5);                    // an artifact is not a gem
}

TEST_F(Wallet, AnObjectInBothMasksIsAnArtifactAndAGem) {
  MakePlayer();
  wallet->ArtifactsLayerMask |= 1 << kGemLayer;
  Frames(1);
  GameObject& both = MakeGem({0, 0.2f, 0});
  both.SetTag("Artifact_Gem");
  Touch(both);
  EXPECT_EQ(store->GetInt("Artifact_Gem"), 1);
  EXPECT_EQ(wallet->CollectedCount, 1);
  EXPECT_TRUE(both.GetComponent<engine::Rigidbody>()->isKinematic);

  GameObject& stranger = MakeGem({0, 0.2f, 0});
  stranger.SetLayer(kGemLayer + 1);
  Touch(stranger);
  EXPECT_EQ(wallet->CollectedCount, 1);
}

TEST_F(Wallet, AddMoneyThenAGem) {
  MakePlayer(7);
  Frames(1);
  wallet->AddMoney();
  Touch(MakeGem({0, 0.2f, 0}));
  EXPECT_EQ(wallet->CollectedCount, 7 + 500 + 1);
  EXPECT_EQ(Stored(), 508);
  EXPECT_EQ(Shown(), "508");
}

TEST_F(Wallet, BalanceSaturatesInsteadOfWrappingAround) {
  MakePlayer(kWalletMax - 100);
  Frames(1);
  wallet->AddMoney();
  EXPECT_EQ(wallet->CollectedCount, kWalletMax);
  Touch(MakeGem({0, 0.2f, 0}));
  EXPECT_EQ(wallet->CollectedCount, kWalletMax);
  EXPECT_EQ(Stored(), kWalletMax);
  EXPECT_EQ(Shown(), std::to_string(kWalletMax));
}

// A flying gem is a trigger still on a gem layer; leaving and entering the player's volume
// again must not pay for it twice.
TEST_F(Wallet, AFlyingGemIsCountedOnce) {
  MakePlayer();
  Frames(1);
  GameObject& gem = MakeGem({0, 0.2f, 0});
  Touch(gem);
  Frames(2);
  Touch(gem);
  EXPECT_EQ(wallet->CollectedCount, 1);
  EXPECT_EQ(Stored(), 1);
}

TEST_F(Wallet, AFailedWriteChangesNeitherTheBalanceNorTheCounter) {
  MakePlayer(30);
  Frames(1);
  store->FailNextWrites(3);
  GameObject& gem = MakeGem({0, 0.2f, 0});
  Touch(gem);
  wallet->AddMoney();
  EXPECT_FALSE(wallet->ManageBuyingWithGems(10));
  EXPECT_EQ(wallet->CollectedCount, 30);
  EXPECT_EQ(Shown(), "30");
  EXPECT_EQ(Stored(), 30);
  // The gem stays on the floor, and counts when touched again.
  Frames(1);
  EXPECT_FALSE(gem.IsDestroyRequested());
  Touch(gem);
  EXPECT_EQ(Stored(), 31);

  GameObject& artifact = MakeArtifact({10, 0, 0}, "Artifact_Vase");
  store->FailNextWrites(1);
  Touch(artifact);
  Frames(1);
  EXPECT_FALSE(artifact.IsDestroyRequested());  // stays in the level, to be taken again
  Touch(artifact);
  EXPECT_EQ(store->GetInt("Artifact_Vase"), 1);
}

TEST_F(Wallet, DroppedGemsFallFasterAndArePickedUpByThePhysics) {
  MakePlayer();
  playerCollider->radius = 1.0f;
  GameObject& floating = MakeGem({20, 5, 0}, /*gravity=*/false);
  // Start takes the body; each physics step then adds customGravity x step.
  for (int steps = 1; steps <= 2; ++steps) {
    Frames(1);
    EXPECT_NEAR(floating.GetComponent<engine::Rigidbody>()->velocity().y, -30.0f * kFrame * steps,
                1e-4f);
  }

  GameObject& falling = MakeGem({0, 1.5f, 0});
  for (int i = 0; i < 16 && wallet->CollectedCount == 0; ++i) Frames(1);
  EXPECT_EQ(wallet->CollectedCount, 1);
  EXPECT_TRUE(falling.GetComponent<engine::Rigidbody>()->isKinematic);
  const float y = falling.transform().position().y;
  Frames(1);  // now placed by its arc alone, moving up towards the backpack
  EXPECT_GT(falling.transform().position().y, y);
}

class Magnet : public Wallet {
 protected:
  // A gem lying still at `position` (no floor here, so nothing pulls it down).
  GameObject& LyingGem(Vec3 position) {
    GameObject& gem = MakeGem(position, /*gravity=*/false);
    gem.GetComponent<DroppedMaterialManager>()->customGravity = 0.0f;
    return gem;
  }
  bool Taken(GameObject& gem) { return gem.GetComponent<engine::Rigidbody>()->isKinematic; }
};

TEST_F(Magnet, WalkingPastAPileCollectsItAndEachGemCountsOnce) {
  tuning->Gem_MagnetReach = 2.0f;
  tuning->Gem_MagnetDelay = 0.0f;
  MakePlayer(10);
  GameObject& near = LyingGem({1.5f, 0.2f, 0});
  GameObject& far1 = LyingGem({5.0f, 0.2f, 0.5f});
  GameObject& far2 = LyingGem({5.5f, 0.2f, -0.5f});
  Frames(2);
  EXPECT_TRUE(Taken(near));
  EXPECT_FALSE(Taken(far1) || Taken(far2));
  EXPECT_EQ(Stored(), 11);
  EXPECT_EQ(Shown(), "11");

  // The miner walks on: the rest of the pile comes to him, each gem once, into the backpack.
  player->transform().SetPosition({4.0f, 0, 0});
  Frames(2);
  EXPECT_TRUE(Taken(far1) && Taken(far2));
  EXPECT_EQ(Stored(), 13);
  Touch(far1);
  const engine::Ref<GameObject> flown(&far2);
  Frames(9);
  EXPECT_EQ(Stored(), 13);
  EXPECT_EQ(wallet->CollectedCount, 13);
  EXPECT_FALSE(flown) << "gone into the backpack once its arc ended";

  // Without a reach only a touch picks up.
  tuning->Gem_MagnetReach = 0.0f;
  GameObject& beside = LyingGem({5.0f, 0.2f, 0});
  Frames(2);
  EXPECT_FALSE(Taken(beside));
}

TEST_F(Magnet, AFreshBurstIsSeenFirstAndAFailedSaveLeavesTheGemOnTheFloor) {
  tuning->Gem_MagnetReach = 2.0f;
  tuning->Gem_MagnetDelay = 0.3f;
  MakePlayer(5);
  Frames(1);
  GameObject& gem = LyingGem({1.0f, 0.2f, 0});
  Frames(2);  // loose for 0.25 s of the 0.3
  EXPECT_FALSE(Taken(gem));

  store->FailNextWrites(1);
  Frames(1);
  EXPECT_FALSE(Taken(gem));
  EXPECT_EQ(Stored(), 5);
  EXPECT_EQ(Shown(), "5");
  // Tried again a little later, not every step; then counted once.
  Frames(8);
  EXPECT_TRUE(Taken(gem));
  EXPECT_EQ(Stored(), 6);
  EXPECT_EQ(wallet->CollectedCount, 6);
}

}  // namespace
}  // namespace delve::game
