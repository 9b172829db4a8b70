/*
 * Tests how PickAxeReflection turns contacts into bounces, ends a flight and takes its limits from
 * upgrades. The fixture makes a pickaxe, a wall on a reflecting layer and a floor on another one,
 * and records the global events the component raises. Tests pass hand-made collisions straight to
 * OnCollisionEnter, so directions and counts do not depend on simulated physics; upgrade changes
 * take effect when UpgradeBought is raised.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collision.h"
#include "engine/storage/MemoryPreferenceStore.h"
#include "engine/storage/Preferences.h"
#include "game/core/GameAction.h"
#include "game/economy/PlayerUpgradesScript.h"
#include "game/pickaxes/PickAxeReflection.h"

namespace delve::game {
namespace {

using engine::Vec3;
using K = EPlayerUpgrade_Type;

constexpr int kWall = 10;
constexpr int kMineral = 11;
// One bit per layer: 1 << 10 and 1 << 11 together give 3072. The floor's layer 15 is left out.
constexpr int32_t kReflecting = (1 << kWall) | (1 << kMineral);

struct ReflectionTest : testing::Test {
  engine::World world;
  std::shared_ptr<DataContainerAsset> tuning = std::make_shared<DataContainerAsset>();
  // The objects are made by the world in member initialisers, so the world has to be declared
  // above them.
  engine::GameObject& pickaxe = world.CreateObject("Pickaxe");
  engine::GameObject& wall = world.CreateObject("Wall");
  engine::GameObject& floor = world.CreateObject("Floor");
  PickAxeReflection* reflection = nullptr;
  std::vector<std::pair<std::string, Vec3>> reflects;
  int returns = 0;
  int backHits = 0;

  void SetUp() override {
    GameAction::ClearAll();
    // Tests change these rows by index: 0 is durability, 1 is penetration. Keep the order.
    tuning->upgradesParamaeters = {{K::PICKAXE_DURABILITY, 0, 1.5f, 1.5f},
                                   {K::PICKAXE_PENETRATION, 0, 1.5f, 2.0f}};
    pickaxe.SetTag("Pickaxe");
    wall.SetLayer(kWall);
    floor.SetLayer(15);
    // The tuning and the mask are set before the step at the end, so they are there when the
    // component starts.
    reflection = &pickaxe.AddComponent<PickAxeReflection>();
    reflection->dataContainerAsset = tuning;
    reflection->LayersThatReflects = kReflecting;
    subscriptions.Add(GameAction::PickaxeReflect.Subscribe(
        [this](std::string tag, Vec3 d) { reflects.emplace_back(std::move(tag), d); }));
    subscriptions.Add(GameAction::PickaxeShouldReturn.Subscribe([this] { ++returns; }));
    subscriptions.Add(GameAction::PickaxeBackHitSomething.Subscribe([this] { ++backHits; }));
    world.Step(1.0f / 60);
  }
  void TearDown() override { GameAction::ClearAll(); }

  // Feeds one contact directly to the component. The normal points away from the surface towards
  // the pickaxe.
  void Hit(engine::GameObject& other, Vec3 normal, Vec3 point = {0, 1, 0}) {
    engine::Collision c;
    c.gameObject = &other;
    c.contacts.push_back({point, normal, -0.01f});
    reflection->OnCollisionEnter(c);
  }
  engine::SubscriptionSet subscriptions;  // last: dropped before the members it reads
};

// The normal is flattened to the ground plane and normalised before mirroring. The sloped (-0.6,
// 0.8, 0) becomes (-1, 0, 0) and sends +x straight back; mirrored as it stands it would give
// (0.28, 0.96, 0) and lift the pickaxe. A vertical normal flattens to nothing and leaves the
// course unchanged.
TEST_F(ReflectionTest, BouncesMirrorTheDirectionInTheHorizontalPlane) {
  const float s = std::sqrt(0.5f);
  const struct {
    const char* name;
    Vec3 direction, normal, expected;
  } cases[] = {
      {"head-on", {0, 0, 1}, {0, 0, -1}, {0, 0, -1}},
      {"45 degrees", {0, 0, 1}, {-s, 0, -s}, {-1, 0, 0}},
      {"sloped wall", {1, 0, 0}, {-0.6f, 0.8f, 0}, {-1, 0, 0}},
      {"vertical normal", {s, 0, s}, {0, 1, 0}, {s, 0, s}},
  };
  for (const auto& c : cases) {
    reflects.clear();
    // Without the reset the count would grow from case to case and miss the expected 1.
    reflection->ResetHitCount();
    reflection->SetCurrentDirection(c.direction);
    Hit(wall, c.normal);
    EXPECT_LT(glm::distance(reflection->CurrentDirection, c.expected), 1e-5f) << c.name;
    EXPECT_EQ(reflection->HitCount, 1) << c.name;
    ASSERT_EQ(reflects.size(), 1u) << c.name;
    EXPECT_EQ(reflects[0].first, "Pickaxe");
    EXPECT_EQ(reflects[0].second, reflection->CurrentDirection);
  }
  // Other layers neither bounce nor count.
  Hit(floor, {0, 0, -1});
  EXPECT_EQ(reflection->HitCount, 1);
  EXPECT_EQ(reflects.size(), 1u);
}

TEST_F(ReflectionTest, TheSixthReflectingContactEndsTheFlight) {
  // A step of 0 removes the upgrade's share, which leaves the base limit of 6.
  tuning->upgradesParamaeters[0].howMuchToAddPerLevel = 0;
  GameAction::UpgradeBought.Raise();
  ASSERT_EQ(reflection->HitCountBeforeDestroy, 6);
  reflection->SetCurrentDirection({0, 0, 1});
  for (int i = 0; i < 5; ++i) Hit(wall, {0, 0, i % 2 ? 1.0f : -1.0f});
  EXPECT_EQ(reflects.size(), 5u);
  EXPECT_EQ(returns, 0);
  EXPECT_TRUE(reflection->WasReflectedMinimumOnce());
  Hit(wall, {0, 0, 1});
  EXPECT_EQ(reflects.size(), 5u);  // the last contact does not turn the returning pickaxe
  EXPECT_EQ(returns, 1);
  // The end of the flight clears the count, so the next throw starts with its full number of
  // bounces.
  EXPECT_EQ(reflection->HitCount, 0);
  EXPECT_FALSE(reflection->WasReflectedMinimumOnce());
}

// The step is cut to a whole number towards zero before it is multiplied by the level. The limit
// is 6 plus that, the damage 1 plus that: level 2 at 1.5 gives 6 + 2 * 1 = 8, not 9, and level 4
// at -0.5 gives 6 + 4 * 0 = 6. Level 2 penetration at 2.9 gives 1 + 2 * 2 = 5.
TEST_F(ReflectionTest, UpgradesSetTheLimitAndTheDamage) {
  const struct {
    int durability, penetration;
    float durabilityStep, penetrationStep;
    int limit, damage;
  } cases[] = {
      {0, 0, 1.5f, 2.0f, 6, 1},
      {2, 3, 1.5f, 2.0f, 8, 7},
      {3, 3, 1.9f, 0.5f, 9, 1},
      {4, 2, -0.5f, 2.9f, 6, 5},
  };
  for (const auto& c : cases) {
    PlayerUpgradesScript::Pickaxe_Durability_Level(world, c.durability);
    PlayerUpgradesScript::Pickaxe_Penetration_Level(world, c.penetration);
    tuning->upgradesParamaeters[0].howMuchToAddPerLevel = c.durabilityStep;
    tuning->upgradesParamaeters[1].howMuchToAddPerLevel = c.penetrationStep;
    GameAction::UpgradeBought.Raise();
    EXPECT_EQ(reflection->HitCountBeforeDestroy, c.limit) << c.durability;
    EXPECT_EQ(reflection->GetDamage(), c.damage) << c.penetration;
  }
  // Without a penetration row the damage keeps its value; without a durability row neither moves.
  tuning->upgradesParamaeters.pop_back();
  PlayerUpgradesScript::Pickaxe_Durability_Level(world, 1);
  GameAction::UpgradeBought.Raise();
  // The last case's step of -0.5 is still set and cuts to 0, so level 1 also gives 6.
  EXPECT_EQ(reflection->HitCountBeforeDestroy, 6);
  EXPECT_EQ(reflection->GetDamage(), 5);
  tuning->upgradesParamaeters.clear();
  // Level 9 would show in the limit if anything were still computed without the row.
  PlayerUpgradesScript::Pickaxe_Durability_Level(world, 9);
  GameAction::UpgradeBought.Raise();
  EXPECT_EQ(reflection->HitCountBeforeDestroy, 6);
}

TEST_F(ReflectionTest, FightModeGivesTheMainPickaxeOneBounce) {
  PlayerUpgradesScript::Pickaxe_Durability_Level(world, 2);
  GameAction::UpgradeBought.Raise();
  ASSERT_EQ(reflection->HitCountBeforeDestroy, 8);
  engine::GameObject& extraObject = world.CreateObject("Extra");
  auto& extra = extraObject.AddComponent<PickAxeReflection>();
  extra.dataContainerAsset = tuning;
  extra.IsExtraPickaxe = true;
  // Starts the extra pickaxe, which reads the stored durability level and gets the same limit of
  // 8.
  world.Step(1.0f / 60);

  GameAction::FightModeEnabled.Raise(nullptr);
  EXPECT_EQ(reflection->HitCountBeforeDestroy, 1);
  // IsExtraPickaxe exempts it from the fight-mode limit.
  EXPECT_EQ(extra.HitCountBeforeDestroy, 8);
  GameAction::UpgradeBought
      .Raise();  // a purchase mid-fight is overridden by the next frame's event
  GameAction::FightModeEnabled.Raise(nullptr);
  reflection->SetCurrentDirection({0, 0, 1});
  Hit(wall, {0, 0, -1});
  EXPECT_EQ(returns, 1);
  // With a limit of 1 the first contact is also the last, so the pickaxe returns without a bounce
  // event.
  EXPECT_TRUE(reflects.empty());

  GameAction::FightModeDisabled.Raise();
  // Leaving fight mode restores the upgraded limit, not the base of 6.
  EXPECT_EQ(reflection->HitCountBeforeDestroy, 8);
  // A limit of 0 or below acts like 1.
  reflection->HitCountBeforeDestroy = -3;
  Hit(wall, {0, 0, 1});
  EXPECT_EQ(returns, 2);
}

// The way back is reported through triggers, not collisions. The same layer mask decides: the
// floor is ignored, the wall raises the event.
TEST_F(ReflectionTest, AReturningPickaxeSnapsBackOnAReflectingTrigger) {
  auto& wallCollider = wall.AddComponent<engine::BoxCollider>();
  auto& floorCollider = floor.AddComponent<engine::BoxCollider>();
  reflection->OnTriggerEnter(floorCollider);
  EXPECT_EQ(backHits, 0);
  reflection->OnTriggerEnter(wallCollider);
  EXPECT_EQ(backHits, 1);
}

TEST_F(ReflectionTest, EachBounceLeavesAWallHitEffectAtTheContact) {
  // A template built in memory with just a name is enough to find the spawned effect and read its
  // transform.
  reflection->ParticlesOnWallHit = std::make_shared<engine::Template>(
      "wall_hit.json", nlohmann::json{{"name", "WallHit"}}, nullptr);
  reflection->SetCurrentDirection({0, 0, 1});
  Hit(wall, {0, 0, -1}, {1, 0.5f, 3});
  engine::GameObject* burst = world.FindByName("WallHit");
  ASSERT_NE(burst, nullptr);
  EXPECT_EQ(burst->transform().position(), Vec3(1, 0.5f, 3));
  // The effect faces along the contact normal, away from the wall.
  EXPECT_LT(glm::distance(burst->transform().forward(), Vec3(0, 0, -1)), 1e-5f);
}

}  // namespace
}  // namespace delve::game
