/*
 * Plays an extra pickaxe's life with the shipped assets: taken from the ground, held, thrown,
 * bounced and removed, next to the main pickaxe that shares the same throw events. The fixture
 * loads settings and the player, drops pick-ups at the miner's feet and throws by raising the
 * stick release and then the clip's release event. GameAction is global, so its subscribers are
 * cleared around each test. The last test shatters a mine block and checks the pieces' layer,
 * navigation and lifetime.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <glm/geometric.hpp>
#include <memory>
#include <string>

#include "engine/animation/AnimationRegistration.h"
#include "engine/animation/Animator.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/Template.h"
#include "engine/core/Event.h"
#include "engine/core/World.h"
#include "engine/navigation/ColliderNavGeometry.h"
#include "engine/navigation/NavGeometry.h"
#include "engine/particles/ParticleRegistration.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/PhysicsRegistration.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/RenderRegistration.h"
#include "engine/storage/MemoryPreferenceStore.h"
#include "engine/storage/Preferences.h"
#include "engine/tween/TweenRegistration.h"
#include "engine/ui/UiRegistration.h"
#include "game/combat/CombatRegistration.h"
#include "game/core/CoreRegistration.h"
#include "game/core/GameAction.h"
#include "game/economy/EconomyRegistration.h"
#include "game/economy/PlayerUpgradesScript.h"
#include "game/levels/LevelRegistration.h"
#include "game/mine/MeshDestroy.h"
#include "game/pickaxes/ExtraPickaxeThrower.h"
#include "game/pickaxes/PickaxesPlayerManager.h"
#include "game/pickaxes/PickaxesRegistration.h"
#include "game/pickaxes/PlayerThrowingPickaxeManager.h"
#include "game/player/PlayerRegistration.h"
#include "game/presentation/PresentationRegistration.h"

namespace delve::game {
namespace {

using engine::Vec3;
using Extra = ExtraPickaxeThrower;
using MainState = PlayerThrowingPickaxeManager::EPickaxeState;

// Sixty frames make one second, which is how the frame counts below turn into times.
constexpr float kExtraDt = 1.0f / 60;

// Built on first use and kept until the process ends, so it outlives the fixtures' asset databases
// that refer to it. Component types used by the loaded templates have to be registered here.
engine::ComponentRegistry& ExtraRegistry() {
  static engine::ComponentRegistry* registry = [] {
    auto* r = new engine::ComponentRegistry();
    engine::RegisterPhysicsComponents(*r);
    engine::RegisterRenderComponents(*r);
    engine::RegisterAnimationComponents(*r);
    engine::RegisterParticleComponents(*r);
    engine::RegisterUiComponents(*r);
    engine::RegisterTweenComponents(*r);
    RegisterCoreTypes(*r);
    RegisterPlayerComponents(*r);
    RegisterPickaxesComponents(*r);
    RegisterEconomyComponents(*r);
    RegisterLevelComponents(*r);
    RegisterPresentationComponents(*r);
    RegisterCombatComponents(*r);
    return r;
  }();
  return *registry;
}

// The shipped miner standing in an empty mine with the project's layer rules; pick-ups are the
// shipped ones, dropped at the miner's feet.
struct ExtraPickaxeTest : testing::Test {
  // DELVE_ASSETS must be set in the environment; getenv returns null otherwise. Declared before
  // the world, so the assets are destroyed after the objects made from them.
  engine::AssetDatabase assets{std::getenv("DELVE_ASSETS"), ExtraRegistry()};
  engine::World world;
  engine::GameObject* player = nullptr;
  PlayerThrowingPickaxeManager* main = nullptr;
  PickaxesPlayerManager* manager = nullptr;
  int thrownEvents = 0;

  void SetUp() override {
    // Comes first, because clearing after the player exists would also drop the subscriptions its
    // components have made.
    GameAction::ClearAll();
    assets.LoadSettings();
    // The layer rules come from the loaded settings and are in place before the first object
    // exists, so no contact is made under the default rules.
    auto& physics = world.Get<engine::PhysicsSystem>();
    for (const auto& [a, b] : assets.settings().ignoredLayerCollisions)
      physics.SetLayerCollision(a, b, false);
    player = &engine::Instantiate(world, *assets.LoadTemplate("templates/player/player.json"));
    main = player->GetComponent<PlayerThrowingPickaxeManager>();
    manager = player->GetComponent<PickaxesPlayerManager>();
    subscriptions.Add(GameAction::ExtraPickaxeThrown.Subscribe([this] { ++thrownEvents; }));
    // The first frame lets the player's components start before a test touches them.
    world.Step(kExtraDt);
  }
  void TearDown() override { GameAction::ClearAll(); }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Step(kExtraDt);
  }
  // Drops a shipped pick-up on the miner and lets the physics notice it.
  engine::Ref<engine::GameObject> DropPickup(const std::string& kind) {
    engine::GameObject& pickup =
        engine::Instantiate(world, *assets.LoadTemplate("levels/pickups/pickaxe_" + kind + ".json"),
                            player->transform().position(), engine::kIdentityRotation);
    // A handle and not a pointer: the pick-up may be destroyed in the frames below, and the handle
    // then tests false.
    engine::Ref<engine::GameObject> handle(&pickup);
    Frames(3);
    return handle;
  }
  // Null when the hand is empty, and also when the held object has no extra thrower.
  Extra* InHand() {
    engine::GameObject* current = manager->CurrentTemplate.get();
    return current != nullptr ? current->GetComponent<Extra>() : nullptr;
  }
  // The stick let go, then the throw clip's release frame.
  void Throw() {
    // The release alone only readies the throw; the second event lets the pickaxe go. A held extra
    // pickaxe takes both, otherwise the main one flies.
    GameAction::JoystickReleased.Raise({0, 1});
    GameAction::PlayerAnimationThrowPickaxe.Raise();
  }
  // Returns null if the pick-up did not reach the hand. Callers keep the result in a Ref so that
  // they can see the pickaxe being removed later.
  Extra* PickAndThrow(const std::string& kind) {
    DropPickup(kind);
    Extra* extra = InHand();
    if (extra != nullptr) Throw();
    return extra;
  }
  // Declared last and so destroyed first: its handler captures the fixture and writes to
  // thrownEvents.
  engine::SubscriptionSet subscriptions;
};

TEST_F(ExtraPickaxeTest, APickUpPutsItsPickaxeInTheHandAndASecondOneIsLeftLying) {
  ASSERT_NE(manager, nullptr);
  engine::Ref<engine::GameObject> plain = DropPickup("extra");
  EXPECT_FALSE(plain) << "the pick-up is taken";
  ASSERT_NE(InHand(), nullptr);
  engine::GameObject& held = *manager->CurrentTemplate;
  EXPECT_EQ(held.tag(), "Pickaxe_Extra");
  EXPECT_EQ(held.transform().parent(), &player->FindChild("Miner/Body/ArmL/Hand")->transform());
  EXPECT_EQ(InHand()->PickaxeState, Extra::EPickaxeState::IN_HAND);
  EXPECT_EQ(InHand()->pickaxeType, Extra::EPickaxeType::EXTRA);
  // The thrower finds the miner's animator although its template is separate from the player's.
  EXPECT_EQ(InHand()->animator.get(), player->FindChild("Miner")->GetComponent<engine::Animator>());
  EXPECT_FALSE(InHand()->PickaxeCollider->enabled()) << "touches nothing in the hand";
  EXPECT_TRUE(manager->IsAdditionalPickaxeGetted);
  // While an extra pickaxe is held the main one is switched off for throwing, so one release
  // cannot launch both.
  EXPECT_FALSE(main->ShouldBeThrownNow);

  engine::Ref<engine::GameObject> tnt = DropPickup("tnt");
  EXPECT_TRUE(tnt) << "one extra pickaxe at a time";
  EXPECT_EQ(manager->CurrentTemplate->tag(), "Pickaxe_Extra");
  // Counting throwers in the world shows that the refused pick-up did not leave a second pickaxe
  // behind.
  EXPECT_EQ(world.FindObjectsOfType<Extra>().size(), 1u);
}

TEST_F(ExtraPickaxeTest, TheNextReleaseThrowsTheExtraPickaxeAndTheOneAfterTheMainOne) {
  DropPickup("extra");
  Extra* extra = InHand();
  ASSERT_NE(extra, nullptr);
  // The two events are raised apart here, not through Throw, to look at the state between them.
  GameAction::JoystickReleased.Raise({0, 1});
  EXPECT_EQ(extra->PickaxeState, Extra::EPickaxeState::ANIMATION);
  EXPECT_EQ(main->PickaxeState, MainState::IN_HAND);
  // Turning the miner between the events shows that the course is taken at the release frame, not
  // when the stick is let go. A yaw of 90 degrees turns +z into +x.
  player->FindChild("Miner")->transform().SetRotation(engine::EulerToQuat({0, 90, 0}));
  GameAction::PlayerAnimationThrowPickaxe.Raise();
  EXPECT_EQ(extra->PickaxeState, Extra::EPickaxeState::THROWING);
  EXPECT_EQ(extra->transform().parent(), nullptr);
  EXPECT_LT(glm::distance(extra->directionOfPickaxeMove, Vec3(1, 0, 0)), 1e-5f);
  EXPECT_LT(glm::distance(extra->pickAxeReflection->CurrentDirection, Vec3(1, 0, 0)), 1e-5f);
  EXPECT_TRUE(extra->ParticlesTrail->activeSelf());
  EXPECT_EQ(main->PickaxeState, MainState::IN_HAND);
  EXPECT_EQ(thrownEvents, 1);
  EXPECT_TRUE(main->ShouldBeThrownNow) << "back on at the release";
  EXPECT_FALSE(manager->IsAdditionalPickaxeGetted);

  Frames(10);
  // Copied before the miner turns and throws again, to compare the flying pickaxe with its earlier
  // course.
  const Vec3 course = extra->directionOfPickaxeMove;
  player->FindChild("Miner")->transform().SetRotation(engine::EulerToQuat({0, 0, 0}));
  Throw();
  EXPECT_EQ(main->PickaxeState, MainState::THROWING);
  EXPECT_EQ(extra->directionOfPickaxeMove, course) << "a flying extra pickaxe keeps its course";
  // Still one: throwing the main pickaxe does not raise the extra pickaxe's event.
  EXPECT_EQ(thrownEvents, 1);
}

TEST_F(ExtraPickaxeTest, WithoutABounceItIsRemovedAfterThreeSecondsABounceEveryTwoKeepsItFlying) {
  engine::Ref<Extra> idle = PickAndThrow("extra");
  ASSERT_TRUE(idle);
  const Vec3 start = idle->transform().position();
  // 177 / 60 = 2.95 s, just short of the three-second limit; the six frames further down bring it
  // to 3.05 s.
  Frames(177);  // 2.95 s
  ASSERT_TRUE(idle);
  // Seen up to one physics step behind its flight.
  EXPECT_NEAR(glm::distance(idle->transform().position(), start), 10 * 2.95f, 10 * 0.02f);
  Frames(6);
  EXPECT_FALSE(idle) << "no bounce for three seconds";

  engine::Ref<Extra> bouncing = PickAndThrow("extra");
  ASSERT_TRUE(bouncing);
  PickAxeReflection* reflection = bouncing->pickAxeReflection.get();
  const int limit = reflection->HitCountBeforeDestroy;
  ASSERT_EQ(limit, 4);
  // Three bounces two seconds apart add up to more than three seconds, so the pickaxe survives
  // only if a bounce restarts its timer.
  for (int bounce = 1; bounce < limit; ++bounce) {
    Frames(120);
    ASSERT_TRUE(bouncing) << "bounce " << bounce;
    // The direction flips between -z and +z, which keeps the pickaxe near its start instead of
    // letting it fly off.
    reflection->OnHitAction(bounce % 2 ? Vec3(0, 0, -1) : Vec3(0, 0, 1));
    EXPECT_FLOAT_EQ(bouncing->TimeToHitTimer, 0);
  }
  Frames(120);
  ASSERT_TRUE(bouncing) << "six seconds in the air on three bounces";
  reflection->OnHitAction(Vec3(1, 0, 0));  // the last bounce it has
  Frames(1);
  EXPECT_FALSE(bouncing);
}

// All the pickaxes are in the air together, and the two extra ones share a tag. A listener that
// matched bounces by tag alone would turn both.
TEST_F(ExtraPickaxeTest, BouncesTurnOnlyThePickaxeThatBounced) {
  engine::Ref<Extra> first = PickAndThrow("extra");
  engine::Ref<Extra> second = PickAndThrow("extra");
  ASSERT_TRUE(first && second);
  ASSERT_NE(first.get(), second.get());
  Throw();  // the main pickaxe too
  ASSERT_EQ(main->PickaxeState, MainState::THROWING);
  // The miner has not turned, so all three were thrown along +z.
  const Vec3 ahead(0, 0, 1);

  first->pickAxeReflection->OnHitAction(Vec3(1, 0, 0));
  EXPECT_EQ(first->directionOfPickaxeMove, Vec3(1, 0, 0));
  EXPECT_EQ(second->directionOfPickaxeMove, ahead) << "same tag, other pickaxe";
  EXPECT_EQ(main->directionOfPickaxeMove, ahead);

  main->pickAxeReflection->OnHitAction(Vec3(-1, 0, 0));
  EXPECT_EQ(main->directionOfPickaxeMove, Vec3(-1, 0, 0));
  EXPECT_EQ(first->directionOfPickaxeMove, Vec3(1, 0, 0));
  EXPECT_EQ(second->directionOfPickaxeMove, ahead);
}

TEST_F(ExtraPickaxeTest, ASpeedUpgradeReachesTheNextExtraPickaxeNotTheOneInHand) {
  DropPickup("extra");
  engine::Ref<Extra> held = InHand();
  ASSERT_TRUE(held);
  EXPECT_FLOAT_EQ(held->MovingSpeed, 10);
  // The level is stored before the event is raised, because the main thrower takes its new speed
  // from it when the event arrives.
  PlayerUpgradesScript::Pickaxe_Speed_Level(world, 2);
  GameAction::UpgradeBought.Raise();
  EXPECT_FLOAT_EQ(held->MovingSpeed, 10);
  EXPECT_FLOAT_EQ(main->MovingSpeed, 13) << "the main one follows the upgrade";
  // Empties the hand; a pick-up dropped while one is held would be left lying.
  Throw();
  DropPickup("tnt");
  // The new pickaxe reads the upgrade when it is made, while the one already thrown keeps its 10.
  EXPECT_FLOAT_EQ(InHand()->MovingSpeed, 13);
  EXPECT_FLOAT_EQ(held->MovingSpeed, 10);
}

TEST_F(ExtraPickaxeTest, FightModeRecoloursThePlainTrailButNotTheExplosiveOne) {
  engine::Ref<Extra> plain = PickAndThrow("extra");
  engine::Ref<Extra> tnt = PickAndThrow("tnt");
  ASSERT_TRUE(plain && tnt);
  const engine::Color tntBefore = tnt->PickaxeTrailParticles->startColor;
  const engine::Color red{1, 0, 0, 1};
  GameAction::ChangeColorOfPickaxeTrail.Raise(red);
  EXPECT_EQ(plain->PickaxeTrailParticles->startColor, red);
  EXPECT_EQ(tnt->PickaxeTrailParticles->startColor, tntBefore);
  // Makes the check above meaningful: had the explosive trail been red already, an unwanted
  // recolour would go unnoticed.
  EXPECT_NE(tntBefore, red);
}

TEST_F(ExtraPickaxeTest, TheShippedExtraPickaxesAreWiredUp) {
  ASSERT_EQ(manager->TemplatesOfAdditionalPickaxes.size(), 2u);
  EXPECT_EQ(manager->MainPickaxeThrower.get(), main);
  for (const char* kind : {"extra", "tnt"}) {
    // Adds the kind to failure messages, since both passes run the same lines.
    SCOPED_TRACE(kind);
    engine::Ref<engine::GameObject> pickup = DropPickup(kind);
    ASSERT_NE(InHand(), nullptr);
    Extra* extra = InHand();
    EXPECT_EQ(extra->gameObject().layer(), 9) << "blocks count it as a pickaxe";
    EXPECT_NE(extra->gameObject().tag(), "Pickaxe") << "the main pickaxe's bounces stay its own";
    EXPECT_NE(extra->PickaxeTrailParticles.get(), nullptr);
    // The plain pickaxe has a reflection component and the explosive one does not, so code that
    // handles either kind must allow for null.
    EXPECT_EQ(extra->pickaxeType == Extra::EPickaxeType::EXTRA,
              extra->pickAxeReflection.get() != nullptr);
    if (extra->pickAxeReflection) {
      EXPECT_TRUE(extra->pickAxeReflection->IsExtraPickaxe);
    }
    // Frees the hand so that the next kind can be picked up.
    Throw();
  }
}

// A block of the shipped mine blown to pieces: the pieces are debris on a layer that neither the
// miner, the pickaxes nor the monsters collide with, and the navigation mesh leaves them out.
TEST_F(ExtraPickaxeTest, ShatterPiecesAreDebrisThatBlocksNothing) {
  engine::GameObject& block =
      engine::Instantiate(world, *assets.LoadTemplate("templates/mine/block.json"), {4, 0.45f, 4},
                          engine::kIdentityRotation);
  auto* shatter = block.GetComponent<MeshDestroy>();
  ASSERT_NE(shatter, nullptr);
  // Lets the block start before it is broken up.
  world.Step(kExtraDt);
  shatter->DestroyMesh();
  // Copied because the list belongs to the block, which is gone after the next step.
  const std::vector<engine::Ref<engine::GameObject>> pieces = shatter->pieces();  // block goes
  world.Step(kExtraDt);
  ASSERT_EQ(pieces.size(), 4u);
  // The handle is checked before the piece is used for its layer.
  ASSERT_TRUE(pieces[0]);
  auto& physics = world.Get<engine::PhysicsSystem>();
  const int debris = pieces[0]->layer();
  EXPECT_EQ(debris, assets.settings().LayerByName("Debris"));
  for (const char* other : {"Player", "Pickaxe", "Enemy", "Debris"})
    EXPECT_FALSE(physics.LayersCollide(debris, assets.settings().LayerByName(other))) << other;
  // The pieces still land on the floor, so they do not fall through the mine.
  EXPECT_TRUE(physics.LayersCollide(debris, assets.settings().LayerByName("Floor")));
  engine::NavGeometry geometry;
  // Collects from all layers, so an empty result cannot come from a layer filter hiding the
  // pieces.
  engine::ColliderNavGeometry(world).CollectNavGeometry(engine::kAllLayers, geometry);
  EXPECT_TRUE(geometry.Empty()) << "pieces are moving bodies, not ground";
  for (int i = 0; i < 120; ++i) world.Step(kExtraDt);
  for (const auto& piece : pieces) EXPECT_FALSE(piece) << "gone within two seconds";
}

}  // namespace
}  // namespace delve::game
