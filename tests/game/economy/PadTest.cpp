/*
 * Drives upgrade pads in the small headless mine and checks their prices, the waiting rule, the
 * payment and what a purchase sets off. A pad takes its level from the store when it starts, so a
 * stored level has to be written before the first frame. With the player already on the pad, the
 * first frame is the entry and the next four still steps of 0.125 s make up the 0.5 s wait, so a
 * purchase falls in the fifth frame. It then goes through the wallet and the store to the label,
 * the gem copies and GameAction::UpgradeBought, which the fixture counts. Some tests skip the wait
 * by calling ManagePlayerBuying directly.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Template.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/TextMesh.h"
#include "engine/tween/TweenAnimation.h"
#include "game/economy/EconomyRegistration.h"
#include "game/economy/ParticlesOnPlayerOnBuy.h"
#include "game/economy/PlayerUpgradeIndicator.h"
#include "game/economy/PlayerUpgradesScript.h"
#include "game/presentation/PadFeedback.h"
#include "tests/game/economy/EconomyFixture.h"

namespace delve::game {
namespace {

using engine::GameObject;
using engine::Vec3;
using Kind = PlayerUpgradeIndicator::EPlayerUpgrade_Type;

constexpr int kMax = std::numeric_limits<int32_t>::max();
// The int32 maximum 2147483647 rounded down to a ten; rounding it to the nearest ten would give
// 2147483650, which no longer fits.
constexpr int kMaxRounded = 2147483640;
constexpr int kTriggerLayer = 14;

// Adds a pad builder, a gem template and a purchase counter to the economy scene. The pads share
// the tuning asset, so a test can replace the price rows before or after it makes a pad.
class Pad : public testing_support::EconomyTest {
 protected:
  void SetUp() override {
    EconomyTest::SetUp();
    // Restart runs SetUp again on the same object, so the count must be cleared here and not just
    // by its initializer.
    bought = 0;
    RegisterEconomyComponents(engine::ComponentRegistry::Global());
    // ParabolaThrow is the one component a copy needs to fly; the name is what CountCopies and
    // FindByName look for.
    gemCopy = std::make_shared<engine::Template>(
        "test/visual_gem.json",
        nlohmann::json{{"name", "VisualGem"}, {"components", {{{"type", "ParabolaThrow"}}}}},
        nullptr);
    // After the kind come the first price and the growth per level: 100 with 0.5 gives 100, 150,
    // 225. There is no row for the player's speed or for penetration, so tests of those kinds add
    // one or rely on its absence.
    tuning->upgradesParamaeters = {
        {Kind::PICKAXE_DURABILITY, 100, 0.5f, 1.0f},
        {Kind::PICKAXE_MOVEMENT_SPEED, 50, 1.5f, 1.0f},
    };
    // Subscribed after the base SetUp, which clears the game actions and would take this handler
    // with them.
    subscriptions.Add(GameAction::UpgradeBought.Subscribe([this] { ++bought; }));
  }

  // Builds a pad whose trigger reaches 1 unit from its centre in x and z. The player's sphere has
  // a radius of 0.5, so standing at x = 5 is well outside, while x = 0.2 is still inside.
  PlayerUpgradeIndicator& MakePad(Kind kind, Vec3 position = {0, 0, 0}) {
    GameObject& root = world->CreateObject("Pad");
    root.SetLayer(kTriggerLayer);
    root.transform().SetPosition(position);
    auto& box = root.AddComponent<engine::BoxCollider>();
    box.size = {2.0f, 0.5f, 2.0f};
    box.isTrigger = true;
    GameObject& plate = world->CreateObject("Plate", &root);
    auto& entry = plate.AddComponent<engine::TweenAnimation>();
    entry.endValue = {0.0f, 0.1f, 0.0f};
    entry.duration = 0.25f;
    // The plate has to rest until the pad starts the tween on entry; otherwise its height would
    // say nothing about the player.
    entry.autoPlay = false;
    GameObject& price = world->CreateObject("Price", &root);
    auto& pad = root.AddComponent<PlayerUpgradeIndicator>();
    pad.dataContainerAsset = tuning;
    pad.playerUpgrade_Type = kind;
    pad.MoneyText = &price.AddComponent<engine::TextMesh>();
    pad.PlayerLayerMask = 1 << testing_support::kPlayerLayer;
    pad.TimeThatPlayerNeedToStayBeforeBuy = 0.5f;  // four physics steps
    pad.animationOnPlayerEnterTrigger = &entry;
    pad.VisualGemTemplate = gemCopy;
    return pad;
  }

  static std::string Label(const PlayerUpgradeIndicator& pad) { return pad.MoneyText->text; }
  // Counts by name over the whole hierarchy, so copies still waiting for their turn to fly are
  // included. The visitor returns true to keep the walk going.
  int CountCopies() const {
    int n = 0;
    world->VisitHierarchy(true, [&n](GameObject& o) {
      n += o.name() == "VisualGem" ? 1 : 0;
      return true;
    });
    return n;
  }
  // Moves the player in one jump. On a pad, the next physics step sees this as movement, however
  // small the distance.
  void WalkTo(Vec3 position) { player->transform().SetPosition(position); }

  std::shared_ptr<engine::Template> gemCopy;
  int bought = 0;
  engine::SubscriptionSet subscriptions;  // last: dropped before the members it reads
};

TEST_F(Pad, LabelsShowTheRoundedPriceOfTheNextLevel) {
  struct Case {
    int start;
    float multiplier;
    std::vector<int> labels;  // at levels 0, 1, 2, ...
  };
  // The growth is cut to a whole number at each level and rounding touches just the shown price.
  // From 225 the growth 112.5 counts as 112, giving 337 and the label 340; growing the rounded 230
  // instead would give 345 and the label 350.
  const Case cases[] = {
      {100, 0.5f, {100, 150, 230, 340, 510, 760}},  // unrounded 100 150 225 337 505 757
      {50, 1.5f, {50, 130, 310, 780}},              // unrounded 50 125 312 780
      {25, 1.5f, {30}},
  };
  for (const Case& c : cases) {
    for (size_t level = 0; level < c.labels.size(); ++level) {
      SCOPED_TRACE(::testing::Message() << c.start << " x " << c.multiplier << " level " << level);
      tuning->upgradesParamaeters = {{Kind::PLAYER_MOVEMENT_SPEED, c.start, c.multiplier, 0.0f}};
      // Stored before the frame below, in which the new pad starts and reads it.
      PlayerUpgradesScript::Player_Speed_Level(*world, static_cast<int>(level));
      PlayerUpgradeIndicator& pad = MakePad(Kind::PLAYER_MOVEMENT_SPEED);
      Frames(1);
      EXPECT_EQ(pad.currentLevel, static_cast<int>(level));
      EXPECT_EQ(Label(pad), std::to_string(c.labels[level]));
      EXPECT_EQ(pad.GetPriceForNextLevel(), c.labels[level]);
      // Clears the place for the next level's pad, which is made at the same position.
      world->Destroy(&pad.gameObject());
    }
  }
}

TEST_F(Pad, RoundingGoesToTheNearestTenWithFivesUp) {
  // Fives go up towards positive infinity, so -15 becomes -10 and not -20. The last two rows would
  // round up to 2147483650 and overflow, so they have to come down to 2147483640.
  const std::pair<int, int> cases[] = {
      {0, 0},
      {4, 0},
      {5, 10},
      {15, 20},
      {337, 340},
      {-4, 0},
      {-15, -10},
      {kMax, kMaxRounded},
      {kMaxRounded + 5, kMaxRounded},
  };
  for (const auto& [price, rounded] : cases) {
    EXPECT_EQ(PlayerUpgradeIndicator::RoundPrice(price), rounded) << price;
  }
}

// Growth in int32 overflowed, and a negative price would have paid the player: prices are held in
// [0, int32 max] at every step and rounded down to a multiple of ten at the top.
TEST_F(Pad, PricesSaturateAndNeverGoNegative) {
  struct Case {
    int start;
    float multiplier;
    int level;
    int price;
  };
  // A level of kMax would mean about two billion steps if taken one by one, both for a price stuck
  // at the top and for one that does not grow. In the last row 25 falls by 12.5 cut to 12, leaving
  // 13, which rounds to 10.
  const Case cases[] = {
      {100, 0.5f, 60, kMaxRounded},    // far past int32
      {100, 1.5f, kMax, kMaxRounded},  // an absurd stored level still ends quickly
      {100, 1e-9f, kMax, 100},         // no growth at all
      {100, -3.0f, 1, 0},              // the growth would make it negative
      {-40, 1.5f, 0, 0},
      {-40, 1.5f, 5, 0},
      {100, -0.5f, 3, 10},  // 100 50 25 13 -> 10: falling prices are fine
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.start << " x " << c.multiplier << " level " << c.level);
    tuning->upgradesParamaeters = {{Kind::PICKAXE_PENETRATION, c.start, c.multiplier, 0.0f}};
    PlayerUpgradeIndicator& pad = MakePad(Kind::PICKAXE_PENETRATION);
    // Set on the pad itself and with no frame run, so the pad does not start and replace it with
    // the stored level.
    pad.currentLevel = c.level;
    EXPECT_EQ(pad.GetPriceForNextLevel(), c.price);
  }
}

TEST_F(Pad, StandingStillBuysOncePerEntryWithTheRealPhysics) {
  MakePlayer(1000);
  PlayerUpgradeIndicator& pad = MakePad(Kind::PICKAXE_DURABILITY);
  const engine::Transform& plate = *pad.transform().Find("Plate");
  // Three still steps make 0.375 s, one step short of the wait.
  Frames(4);  // entry, then three still steps
  EXPECT_TRUE(pad.PlayerOnTrigger);
  EXPECT_GT(plate.localPosition().y, 0.0f);  // the entry tween plays
  EXPECT_EQ(bought, 0);
  Frames(1);
  EXPECT_EQ(bought, 1);
  EXPECT_EQ(wallet->CollectedCount, 900);
  EXPECT_EQ(PlayerUpgradesScript::Pickaxe_Durability_Level(*world), 1);
  EXPECT_EQ(pad.currentLevel, 1);
  EXPECT_EQ(Label(pad), "150");
  EXPECT_EQ(Shown(), "900");
  // 1.5 s more is long enough for three further waits, so a pad that was not spent would show up
  // here.
  Frames(12);  // spent: staying longer buys nothing more
  EXPECT_EQ(bought, 1);

  WalkTo({5, 0, 0});
  // Long enough for the exit to be noticed and for the 0.25 s tween to run back to exactly zero.
  Frames(3);
  EXPECT_FALSE(pad.PlayerOnTrigger);
  EXPECT_EQ(plate.localPosition().y, 0.0f);  // played back on exit
  WalkTo({0.2f, 0, 0});
  // Entry and four still steps again, now at the second level's price: 900 - 150 = 750.
  Frames(5);
  EXPECT_EQ(bought, 2);
  EXPECT_EQ(wallet->CollectedCount, 750);
  EXPECT_EQ(PlayerUpgradesScript::Pickaxe_Durability_Level(*world), 2);
  EXPECT_EQ(Label(pad), "230");
}

// The controller and the pick-up volume both stay inside the pad: one step still counts once.
TEST_F(Pad, APlayerWithTwoCollidersWaitsTheFullTime) {
  MakePlayer(1000);
  player->AddComponent<engine::SphereCollider>().radius = 0.3f;
  MakePad(Kind::PICKAXE_DURABILITY);
  // If both colliders added time, two still steps would already make 0.5 s and the purchase would
  // come in the third frame, before this check.
  Frames(4);
  EXPECT_EQ(bought, 0);
  Frames(1);
  EXPECT_EQ(bought, 1);
  Frames(8);
  EXPECT_EQ(bought, 1);
}

TEST_F(Pad, OneStepJustBeforeTheTimeStartsTheWaitAgain) {
  MakePlayer(1000);
  PlayerUpgradeIndicator& pad = MakePad(Kind::PICKAXE_DURABILITY);
  Frames(4);  // entry and 0.375 s of standing still, just under the 0.5 s
  // The small move falls in the very step that would have completed the wait, so the count goes
  // back to zero and four new still steps are needed.
  WalkTo({0.1f, 0, 0});
  Frames(1);
  EXPECT_EQ(pad.timer, 0.0f);
  Frames(3);
  EXPECT_EQ(bought, 0);
  Frames(1);
  EXPECT_EQ(bought, 1);
}

// Entry leaves the count alone: time stood still before a jump off the pad carries into the next
// entry.
TEST_F(Pad, TheStillTimeCarriesOverAnEntry) {
  MakePlayer(1000);
  PlayerUpgradeIndicator& pad = MakePad(Kind::PICKAXE_DURABILITY);
  Frames(4);  // entry and 0.375 s of standing still
  WalkTo({5, 0, 0});
  // Leaving the pad does not clear the timer, unlike moving about on it.
  Frames(2);
  EXPECT_FALSE(pad.PlayerOnTrigger);
  EXPECT_EQ(bought, 0);
  WalkTo({0, 0, 0});
  Frames(2);  // entry, then one still step completes the 0.5 s
  EXPECT_EQ(bought, 1);
}

TEST_F(Pad, CollectingEnoughWhileOnThePadBuysOnlyAfterWalkingOffAndOn) {
  MakePlayer(50);
  PlayerUpgradeIndicator& pad = MakePad(Kind::PICKAXE_DURABILITY);
  // The price is 100 and the wallet holds 50. The wait still runs to its end, and the refused
  // attempt uses up this entry just as a purchase would.
  Frames(5);  // the attempt fails: nothing changes, and the pad is spent
  EXPECT_FALSE(pad.PlayerOnTrigger);
  EXPECT_EQ(wallet->CollectedCount, 50);
  EXPECT_EQ(pad.currentLevel, 0);
  EXPECT_EQ(Label(pad), "100");
  EXPECT_EQ(CountCopies(), 0);
  EXPECT_EQ(pad.transform().localScale(), Vec3(1.0f));

  wallet->AddMoney();
  // The 500 just added would cover the price, and 1.25 s is more than two full waits, so what
  // holds the purchase back is the missing new entry.
  Frames(10);
  EXPECT_EQ(bought, 0);
  EXPECT_EQ(wallet->CollectedCount, 550);

  WalkTo({5, 0, 0});
  Frames(2);
  WalkTo({0, 0, 0});
  Frames(5);
  EXPECT_EQ(bought, 1);
  EXPECT_EQ(wallet->CollectedCount, 450);
}

// The copies fly from the backpack into the pad; the pad swells and settles back.
TEST_F(Pad, APurchaseFliesGemCopiesAndSwellsThePad) {
  // Pairs of the tuned count and the copies expected: fractions such as 2.5 give 3, negative
  // counts give none, and an endless count is held at 1000.
  const std::pair<float, int> cases[] = {{20.0f, 20},
                                         {2.5f, 3},
                                         {0.0f, 0},
                                         {-1.0f, 0},
                                         {std::numeric_limits<float>::infinity(), 1000}};
  for (const auto& [count, copies] : cases) {
    SCOPED_TRACE(count);
    Restart();
    // Restart makes a new tuning asset, so the count has to be set after it.
    tuning->upgrader_upgrade_visual_money_put_count = count;
    MakePlayer(1000);
    PlayerUpgradeIndicator& pad = MakePad(Kind::PICKAXE_MOVEMENT_SPEED, {0, 0, 0});
    Frames(5);
    ASSERT_EQ(bought, 1);
    EXPECT_EQ(Label(pad), "130");
    // The copies are created together at the purchase and leave one after another, so the full
    // number can be counted at once.
    EXPECT_EQ(CountCopies(), copies);
    EXPECT_GT(pad.transform().localScale().x, 1.0f);
    Frames(2);
    EXPECT_EQ(pad.transform().localScale(), Vec3(1.0f));
    // The times below are worked out for twenty copies. The last lands 1.57 s after the purchase:
    // ten frames on (1.25 s) some are left, fifteen frames on (1.875 s) none are.
    if (copies == 20) {
      GameObject* copy = world->FindByName("VisualGem");
      ASSERT_NE(copy, nullptr);
      EXPECT_EQ(copy->transform().localScale(), Vec3(tuning->upgrader_scale_of_gems));
      Frames(8);  // 1 s flights, the last leaving 0.57 s after the purchase
      EXPECT_GT(CountCopies(), 0);
      Frames(5);
      EXPECT_EQ(CountCopies(), 0);
    }
  }
}

TEST_F(Pad, CopiesLandOnThePad) {
  tuning->upgrader_upgrade_visual_money_put_count = 1;
  tuning->Parabola_Duration = 0.5f;
  MakePlayer(1000);
  PlayerUpgradeIndicator& pad = MakePad(Kind::PICKAXE_MOVEMENT_SPEED, {0, 0, 0});
  Frames(5);
  // Held as a Ref because the copy is destroyed before the last check; a plain pointer would
  // dangle there.
  const engine::Ref<GameObject> copy = world->FindByName("VisualGem");
  ASSERT_TRUE(copy);
  testing_support::ExpectNear(copy->transform().position(), backpack->transform().position());
  Frames(4);  // leaves in the next frame, then four steps of 0.125 s
  testing_support::ExpectNear(copy->transform().position(), pad.transform().position());
  // The copy is seen on the pad for one frame before it is removed, which is what lets the landing
  // point be checked.
  Frames(1);
  EXPECT_FALSE(copy);
}

TEST_F(Pad, TwoPadsOfOneKindEachPriceFromTheLevelStoredAtTheirStart) {
  MakePlayer(10000);
  PlayerUpgradesScript::Pickaxe_Durability_Level(*world, 2);
  PlayerUpgradeIndicator& a = MakePad(Kind::PICKAXE_DURABILITY, {0, 0, 0});
  PlayerUpgradeIndicator& b = MakePad(Kind::PICKAXE_DURABILITY, {10, 0, 0});
  Frames(1);
  EXPECT_EQ(Label(a), "230");
  EXPECT_EQ(Label(b), "230");
  // Called directly, since B stands too far away for the player to wait on both. The single frame
  // so far was just A's entry, so no purchase has come from waiting.
  a.ManagePlayerBuying();
  EXPECT_EQ(Label(a), "340");
  EXPECT_EQ(Label(b), "230");
  b.ManagePlayerBuying();  // B still sells level 3 at its own price
  EXPECT_EQ(wallet->CollectedCount, 10000 - 230 - 230);
  // Both pads store their own level plus one, so two purchases from level 2 leave 3 and not 4.
  EXPECT_EQ(PlayerUpgradesScript::Pickaxe_Durability_Level(*world), 3);
  EXPECT_EQ(bought, 2);
}

// The payment and the new level are one store write: if it fails, neither is stored, and the
// wallet, pad, label and event stay as they were.
TEST_F(Pad, AFailedPurchaseWriteChangesNothing) {
  MakePlayer(500);
  PlayerUpgradesScript::Pickaxe_Speed_Level(*world, 1);
  PlayerUpgradeIndicator& pad = MakePad(Kind::PICKAXE_MOVEMENT_SPEED);
  Frames(4);
  // Armed right before the attempt, because storing the balance and the level above are writes too
  // and would use up the failure.
  store->FailNextWrites(1);
  Frames(1);  // the attempt
  EXPECT_EQ(bought, 0);
  EXPECT_EQ(Stored(), 500);
  EXPECT_EQ(PlayerUpgradesScript::Pickaxe_Speed_Level(*world), 1);
  EXPECT_EQ(wallet->CollectedCount, 500);
  EXPECT_EQ(Shown(), "500");
  EXPECT_EQ(pad.currentLevel, 1);
  EXPECT_EQ(Label(pad), "130");
  EXPECT_EQ(CountCopies(), 0);
  EXPECT_EQ(pad.transform().localScale(), Vec3(1.0f));

  // The one failure is used up, so the same purchase now goes through without a new entry: 500 -
  // 130 = 370.
  pad.ManagePlayerBuying();
  EXPECT_EQ(Stored(), 370);
  EXPECT_EQ(PlayerUpgradesScript::Pickaxe_Speed_Level(*world), 2);
  EXPECT_EQ(bought, 1);
}

TEST_F(Pad, WithoutAPriceRowThePadSellsNothing) {
  // The largest possible balance rules out lack of money as the reason for not selling.
  MakePlayer(kMax);
  PlayerUpgradeIndicator& pad = MakePad(Kind::PLAYER_MOVEMENT_SPEED);
  // A mark that a pad with a price would overwrite when it starts.
  pad.MoneyText->text = "-";
  Frames(6);
  EXPECT_EQ(Label(pad), "-");
  EXPECT_EQ(bought, 0);
  EXPECT_EQ(wallet->CollectedCount, kMax);
  EXPECT_EQ(PlayerUpgradesScript::Player_Speed_Level(*world), 0);
}

TEST_F(Pad, EveryPurchaseBurstsOnThePlayerUntilTheBurstIsDestroyed) {
  MakePlayer(10000);
  GameObject& effect = world->CreateObject("BuyParticles", player);
  effect.SetActive(false);  // configured before it wakes, as a template would be
  auto& particles = effect.AddComponent<engine::ParticleSystem>();
  particles.playOnAwake = false;
  particles.looping = false;
  auto& burst = effect.AddComponent<ParticlesOnPlayerOnBuy>();
  effect.SetActive(true);
  // Far from the player, so the burst can come from the direct call alone.
  PlayerUpgradeIndicator& pad = MakePad(Kind::PICKAXE_DURABILITY, {10, 0, 0});
  Frames(1);
  EXPECT_EQ(burst.ParticlesOnBuy.get(), &particles);
  EXPECT_FALSE(particles.isPlaying());
  pad.ManagePlayerBuying();
  EXPECT_TRUE(particles.isPlaying());

  // The fixture's own handler is registered too, so the check compares counts and does not expect
  // zero.
  const size_t before = GameAction::UpgradeBought.RegistrationCount();
  world->Destroy(&effect);
  // Destroy takes effect during a frame, and the effect's handler must go with it, or later
  // purchases would reach a destroyed component.
  Frames(1);
  EXPECT_EQ(GameAction::UpgradeBought.RegistrationCount(), before - 1);
}

}  // namespace
}  // namespace delve::game

namespace delve::game {
namespace {

TEST_F(Pad, TheRingFillsOnlyForAWalletThatCanPay) {
  MakePlayer(130);
  PlayerUpgradeIndicator& pad = MakePad(Kind::PICKAXE_DURABILITY, {0, 0, 0});
  auto& feedback = pad.gameObject().AddComponent<PadFeedback>();
  // Entry and one still step: the wait has begun but is not over, and 130 covers the price of 100.
  Frames(2);
  EXPECT_GT(feedback.RingProgress(), 0.0f);
  EXPECT_EQ(feedback.RingProgress(), pad.WaitProgress());
  EXPECT_EQ(feedback.LitSegments(0.0f), 0);
  EXPECT_EQ(feedback.LitSegments(0.5f), feedback.segments / 2);
  EXPECT_EQ(feedback.LitSegments(1.0f), feedback.segments);
  ASSERT_NE(feedback.missingLabel(), nullptr);
  EXPECT_FALSE(feedback.missingLabel()->enabled());
  Frames(3);  // bought: the next level costs 150 of the 30 left
  EXPECT_EQ(bought, 1);
  // 130 - 100 leaves 30, and the second level costs 150, so 120 are missing.
  EXPECT_EQ(feedback.Missing(), 120);
  EXPECT_TRUE(feedback.missingLabel()->enabled());
  EXPECT_EQ(feedback.missingLabel()->text, "need 120 more");
}

TEST_F(Pad, AShortWalletKeepsTheRingDarkSaysWhatIsMissingFlashesRedAndShakesThePad) {
  MakePlayer(30);
  PlayerUpgradeIndicator& pad = MakePad(Kind::PICKAXE_DURABILITY, {0, 0, 0});
  auto& feedback = pad.gameObject().AddComponent<PadFeedback>();
  int refused = 0;
  subscriptions.Add(pad.purchaseRefused.Subscribe([&refused] { ++refused; }));
  Frames(2);
  // The pad's wait runs on even for a wallet that is short; it is the ring that stays at zero, so
  // the two values differ here.
  EXPECT_GT(pad.WaitProgress(), 0.0f);
  EXPECT_LT(pad.WaitProgress(), 1.0f);
  EXPECT_EQ(feedback.RingProgress(), 0.0f) << "no pretending to buy";
  EXPECT_EQ(feedback.Missing(), 70);
  ASSERT_NE(feedback.missingLabel(), nullptr);
  EXPECT_TRUE(feedback.missingLabel()->enabled());
  EXPECT_EQ(feedback.missingLabel()->text, "need 70 more");

  // Copied before the refusal, because the flash changes the label's colour and has to give this
  // one back.
  const engine::Color own = pad.MoneyText->color;
  Frames(3);  // the wait ends: 100 asked, 30 held
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(bought, 0);
  bool red = false, moved = false;
  // The flash and the shake come and go, so a single frame could miss them. Each is noted as soon
  // as it appears in any of the 30 frames.
  for (int i = 0; i < 30; ++i) {
    Frames(1);
    red = red || pad.MoneyText->color == feedback.refusedColor;
    moved = moved || pad.transform().localPosition().x != 0.0f;
  }
  EXPECT_TRUE(red);
  EXPECT_TRUE(moved);
  // Five more seconds let both effects run out; colour and position must then match exactly, with
  // no leftover offset.
  Frames(40);
  EXPECT_EQ(pad.MoneyText->color, own);
  EXPECT_EQ(pad.transform().localPosition(), Vec3(0, 0, 0)) << "the shake ends where the pad is";
}

}  // namespace
}  // namespace delve::game
