// The shipped monsters, hearts and bursts, loaded and run as the game loads them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/Registration.h"
#include "engine/animation/Animator.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/Template.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshSurface.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UiParticles.h"
#include "game/combat/EnemiesAnimationEventsInvoker.h"
#include "game/combat/EnemyManager.h"
#include "game/combat/PlayerFightMonstersManager.h"
#include "game/core/DataContainerAsset.h"
#include "game/core/Extensions.h"
#include "tests/game/combat/CombatFixture.h"

namespace delve::game {
namespace {

using engine::GameObject;
using engine::Vec3;
using State = EnemyManager::EEnemyState;

// Tests that need just one kind use index 0; the others loop over both.
const std::vector<std::string> kMonsters = {"templates/combat/monster.json",
                                            "templates/combat/monster_big.json"};

// Loads the shipped assets and project settings on top of the plain combat world, and counts bites
// and deaths through the game's global events.
class CombatContent : public testing::CombatTest {
 protected:
  void SetUp() override {
    app::RegisterAllTypes();
    // Must come before the subscriptions below: the base set-up clears every GameAction event,
    // which would remove the two counters. The DELVE_ASSETS environment variable has to name the
    // asset folder.
    CombatTest::SetUp();
    db = std::make_unique<engine::AssetDatabase>(std::getenv("DELVE_ASSETS"));
    db->LoadSettings();
    app::ApplyProjectSettings(world, *db);
    subs.Add(GameAction::PlayerHitByEnemy.Subscribe([this](Vec3) { ++bites; }));
    subs.Add(GameAction::EnemyDeath.Subscribe([this](GameObject*) { ++deaths; }));
  }
  GameObject& Place(const std::string& path, Vec3 at = Vec3(0)) {
    return engine::Instantiate(world, *db->LoadTemplate(path), at, engine::kIdentityRotation);
  }
  // Resolves names through the shipped project settings, so these tests use the game's own layer
  // numbers and not the fixture's kPickaxeLayer.
  int Layer(const std::string& name) const { return db->settings().LayerByName(name); }
  // A static box standing on the floor (a wall or an unbroken block).
  GameObject& Box(Vec3 centre, Vec3 size, const std::string& layer) {
    GameObject& o = world.CreateObject("Box");
    o.SetLayer(Layer(layer));
    o.transform().SetPosition(centre);
    // The size goes on the collider and is the full extent around the centre: a floor centred at y
    // -0.5 with height 1 has its top at 0.
    o.AddComponent<engine::BoxCollider>().size = size;
    return o;
  }

  std::unique_ptr<engine::AssetDatabase> db;
  int bites = 0;
  int deaths = 0;
  // Declared last, so it is destroyed before the counters its handlers write to.
  engine::SubscriptionSet subs;
};

// Checks the templates' settings against each other without playing a fight, so a bad edit to the
// data is reported as the rule it breaks.
TEST_F(CombatContent, MonstersAreWiredAsTheirRulesNeedAndSlowerThanARunningMiner) {
  const float minerSpeed =
      db->LoadDataAsset<DataContainerAsset>("data/tuning.json")->PlayerBaseMovementSpeed;
  for (const std::string& path : kMonsters) {
    SCOPED_TRACE(path);
    GameObject& root = Place(path, Vec3(0, 0, 0));
    EXPECT_EQ(root.layer(), Layer("Enemy"));
    auto* manager = root.GetComponent<EnemyManager>();
    ASSERT_NE(manager, nullptr);
    GameObject& pickaxe = world.CreateObject("Pickaxe");
    pickaxe.SetLayer(Layer("Pickaxe"));
    // Two separate settings have to agree for a hit: the monster's own mask must contain the
    // pickaxe layer, and the physics layer table must let the two layers meet.
    EXPECT_TRUE(Extensions::IsObjectIn(manager->PickaxeLayerMask, pickaxe));
    EXPECT_TRUE(world.Get<engine::PhysicsSystem>().LayersCollide(Layer("Enemy"), Layer("Pickaxe")));
    auto* trigger = root.GetComponent<engine::Collider>();
    ASSERT_NE(trigger, nullptr);
    EXPECT_TRUE(trigger->isTrigger);
    ASSERT_NE(manager->EnemyPlane.get(), nullptr);
    ASSERT_NE(manager->ParticlesOnDeath.get(), nullptr);
    EXPECT_FALSE(manager->KindName.empty()) << "the lose panel names the monster";

    auto* agent = root.GetComponent<engine::NavMeshAgent>();
    ASSERT_NE(agent, nullptr);
    // The margin is a fifth of the miner's speed: if the tuning said 5, the monster would have to
    // stay below 4.
    EXPECT_LT(agent->speed, minerSpeed * 0.8f) << "a miner running with the stick held gets away";
    EXPECT_GT(agent->speed, 1.5f) << "one standing still is caught";
    // An agent that stopped farther out than its attack distance would stand there without ever
    // coming into reach.
    EXPECT_LT(agent->stoppingDistance, manager->DistanceToAttackPlayer) << "it gets close enough";

    // The model is the root's direct child and carries the animator and the invoker.
    auto* invoker = root.GetComponentInChildren<EnemiesAnimationEventsInvoker>();
    ASSERT_NE(invoker, nullptr);
    // The component search is not limited to direct children, so the parent is checked separately.
    EXPECT_EQ(invoker->transform().parent(), &root.transform());
    auto* animator = invoker->gameObject().GetComponent<engine::Animator>();
    ASSERT_NE(animator, nullptr);
    ASSERT_TRUE(animator->controller);
    EXPECT_EQ(animator->controller->Problems(), "");
    EXPECT_TRUE(invoker->ParticlesOnDeath);
    world.Destroy(&root);
    Frames(1);
  }
}

// What makes a monster fair to a person: it climbs visibly out of its block during its start
// delay, each bite winds up long enough to read (and to throw at it), and after a bite it stays put
// long enough for a running miner to get clear. Then it dies, shrinks away and leaves a burst.
TEST_F(CombatContent, EachKindHatchesInSightWindsUpItsBitesAndLetsARunnerGetAway) {
  const float minerSpeed =
      db->LoadDataAsset<DataContainerAsset>("data/tuning.json")->PlayerBaseMovementSpeed;
  // One list for all three events, so their order can be compared and not just their number. The
  // subscriptions are made once, outside the loop, and the list is emptied for each kind.
  std::vector<std::string> told;
  subs.Add(GameAction::EnemyBiteWindUp.Subscribe(
      [&](GameObject* m) { told.push_back(m->name() + " winds up"); }));
  subs.Add(GameAction::EnemyBiteLanded.Subscribe(
      [&](GameObject* m) { told.push_back(m->name() + " bites"); }));
  subs.Add(GameAction::PlayerHitByEnemy.Subscribe([&](Vec3) { told.push_back("heart"); }));
  for (const std::string& path : kMonsters) {
    SCOPED_TRACE(path);
    bites = deaths = 0;
    told.clear();
    // The miner is not moved again, so every bite and pause below is timed against a target
    // standing half a unit away.
    player->transform().SetPosition(Vec3(0.5f, 0, 0));
    GameObject& root = Place(path, Vec3(0));
    // Tells later whether the object still exists; root is a plain reference and must not be used
    // once the monster has been removed.
    engine::Ref<GameObject> monster(&root);
    auto* manager = root.GetComponent<EnemyManager>();
    GameObject* body = root.FindChild("Model/Body");
    GameObject* shell = root.FindChild("Model/Shell/Piece0");
    GameObject* tell = root.FindChild("Model/Tell");
    // Stops before a null pointer is used if a template no longer has one of these paths.
    ASSERT_TRUE(body && shell && tell);

    // The hatch: under the floor in its block's shell at first, out and standing before it moves.
    Frames(1);
    EXPECT_LT(body->transform().localPosition().y, -0.3f);
    EXPECT_GT(shell->transform().localScale().y, 0.5f);
    // Stops just short of the first move. With a delay of 1.5 s this runs 84 frames after the one
    // above, about 1.42 s in all, so the state must still be IDLE.
    Seconds(manager->DelayBetweenStartChasing - 0.1f);
    EXPECT_EQ(manager->enemyState, State::IDLE);
    EXPECT_NEAR(body->transform().localPosition().y, 0.0f, 0.05f) << "out before it moves";
    EXPECT_NEAR(shell->transform().localScale().y, 0.0f, 1e-3f) << "the shell has fallen away";

    // The bite, frame by frame from the moment the monster stops to bite.
    float t = 0, attackAt = -1, biteAt = -1, secondBiteAt = -1, chasingAgainAt = -1;
    // The first and third keep the largest value seen, so they start at 0; lowest keeps the
    // smallest and starts at 1, the unsquashed height.
    float tellSeen = 0, lowest = 1, tellWhileDazed = 0;
    // The event times stay at -1 until seen, because 0 is a real time: the first frame is recorded
    // as t = 0. The loop ends at the second bite or after 6 seconds, and in the latter case
    // secondBiteAt is still negative and fails its assertion.
    for (; t < 6.0f && secondBiteAt < 0; t += testing::kFrame) {
      Frames(1);
      if (manager->enemyState == State::ATTACK && attackAt < 0) attackAt = t;
      // Sampled from the start of the attack up to and including the frame of the first bite,
      // since biteAt is set only after this block.
      if (biteAt < 0 && attackAt >= 0) {
        tellSeen = std::max(tellSeen, tell->transform().localScale().x);
        lowest = std::min(lowest, body->transform().localScale().y);
      }
      if (bites == 1 && biteAt < 0) biteAt = t;
      if (biteAt >= 0 && chasingAgainAt < 0 && manager->enemyState == State::CHASING)
        chasingAgainAt = t;
      // Leaves the ring 0.15 s to disappear after the bite, then watches it until the monster
      // chases again.
      if (biteAt >= 0 && chasingAgainAt < 0 && t > biteAt + 0.15f)
        tellWhileDazed = std::max(tellWhileDazed, tell->transform().localScale().x);
      if (bites == 2) secondBiteAt = t;
    }
    ASSERT_GE(attackAt, 0.0f);
    ASSERT_GE(secondBiteAt, 0.0f);
    EXPECT_GE(biteAt - attackAt, 0.6f) << "a wind-up a person can read and answer";
    EXPECT_LT(lowest, 0.85f) << "squashed while winding up";
    // The ring's scale is compared with a diameter: a reach of 1.2 needs more than 2.4.
    EXPECT_GT(tellSeen, 2.0f * manager->DistanceToAttackPlayer)
        << "the warning ring shows the reach";
    EXPECT_EQ(tellWhileDazed, 0.0f) << "and is gone after the bite";
    // Dazed after a bite: a miner running meanwhile ends four reaches away.
    EXPECT_GE((chasingAgainAt - biteAt) * minerSpeed, 4.0f * manager->DistanceToAttackPlayer);
    EXPECT_GE(secondBiteAt - biteAt, 1.5f);
    // The loop stops in the frame of the second bite, so exactly two rounds are logged, each as
    // wind-up, bite, heart.
    EXPECT_EQ(told, (std::vector<std::string>{root.name() + " winds up", root.name() + " bites",
                                              "heart", root.name() + " winds up",
                                              root.name() + " bites", "heart"}));

    // Kills the monster directly, without a pickaxe; the touch itself has its own test. The death
    // is checked after 0.5 s, the removal after 1.1 s.
    manager->OnHitAction();
    Seconds(0.5f);
    EXPECT_EQ(deaths, 1);
    Seconds(0.6f);
    EXPECT_FALSE(monster) << "shrunk away and removed";
    // The burst has to be found now, or its absence two seconds later would prove nothing.
    ASSERT_NE(world.FindByName("MonsterBurst"), nullptr);
    Seconds(2.0f);
    EXPECT_EQ(world.FindByName("MonsterBurst"), nullptr) << "the burst removes itself";
  }
}

TEST_F(CombatContent, APickaxeKillsAMonsterAtItsFirstTouchOutAndBack) {
  for (bool returning : {false, true}) {
    SCOPED_TRACE(returning ? "returning" : "flying out");
    player->transform().SetPosition(Vec3(0, 0, -8));
    GameObject& root = Place(kMonsters[0], Vec3(0, 0, 0));
    auto* manager = root.GetComponent<EnemyManager>();
    GameObject& pickaxe = world.CreateObject("Pickaxe");
    pickaxe.SetLayer(Layer("Pickaxe"));
    pickaxe.transform().SetPosition(Vec3(-3, 0.5f, 0));
    auto& sphere = pickaxe.AddComponent<engine::SphereCollider>();
    sphere.radius = 0.25f;
    // On its way out the pickaxe is a solid collider and on its way back a trigger; both kinds of
    // contact have to kill.
    sphere.isTrigger = returning;
    pickaxe.AddComponent<engine::Rigidbody>().isKinematic = true;
    Frames(2);
    // 10 units a second, as the pickaxe flies.
    for (int i = 0; i < 20 && manager->enemyState != State::DEAD; ++i) {
      // Each frame adds a sixth of a unit. All 20 frames would carry the pickaxe from -3 to about
      // 0.33, past the monster's centre, so the x < 0 check below shows that the hit came on the
      // near side.
      pickaxe.transform().SetPosition(pickaxe.transform().position() + Vec3(10.0f / 60.0f, 0, 0));
      Frames(1);
    }
    EXPECT_EQ(manager->enemyState, State::DEAD);
    EXPECT_LT(pickaxe.transform().position().x, 0.0f) << "at the first touch";
    // Both objects go before the second pass, so that it starts with a new monster and a new
    // pickaxe.
    world.Destroy(&root);
    world.Destroy(&pickaxe);
    Frames(1);
  }
}

// A monster shut in by blocks (on the level grid: blocks at half-unit centres) stays in; once one
// breaks and the mesh is rebuilt, it comes out.
TEST_F(CombatContent, MonstersWalkThroughBrokenBlocksOnlyAfterTheRebuild) {
  Box(Vec3(0, -0.5f, 0), Vec3(14, 1, 14), "Floor");
  std::vector<GameObject*> ring;
  for (int x = -1; x <= 1; ++x) {
    for (int z = -1; z <= 1; ++z) {
      if (x == 0 && z == 0) continue;
      // Eight blocks surround the cell centred on (0.5, 0.5). Each is 0.9 wide, so the inner faces
      // lie at -0.05 and 1.05, and the monster has a space 1.1 wide.
      ring.push_back(&Box(Vec3(x + 0.5f, 0.45f, z + 0.5f), Vec3(0.9f), "Mineral"));
    }
  }
  GameObject& levelRoot = world.CreateObject("Level");
  auto& surface = levelRoot.AddComponent<engine::NavMeshSurface>();
  // Built while the whole ring stands, so the mesh has no way out.
  ASSERT_TRUE(surface.BuildNavMesh());
  player->transform().SetPosition(Vec3(4.5f, 0, 0.5f));
  GameObject& root = Place(kMonsters[0], Vec3(0.5f, 0, 0.5f));
  auto* manager = root.GetComponent<EnemyManager>();
  Seconds(5.0f);
  EXPECT_EQ(manager->enemyState, State::CHASING);
  // The block faces are 0.55 from the cell's centre, so a limit of 0.6 is passed only by going
  // into or through a block.
  EXPECT_LT(std::abs(root.transform().position().x - 0.5f), 0.6f) << "never through a block";
  EXPECT_LT(std::abs(root.transform().position().z - 0.5f), 0.6f);

  for (GameObject* block : ring) {
    // Picks only the block at (1.5, 0.5), on the miner's side. The corner blocks with the same x
    // differ by 1 in z.
    if (block->transform().position().x > 1.0f &&
        std::abs(block->transform().position().z - 0.5f) < 0.1f)
      world.Destroy(block);
  }
  // Lets the destroyed block leave the world before the mesh is built again from what remains.
  Frames(1);
  ASSERT_TRUE(surface.BuildNavMesh());
  Seconds(3.0f);
  EXPECT_EQ(manager->enemyState, State::ATTACK) << "reached the miner through the gap";
  // The ring's outer face is at 1.95, so the monster is clear of it and did not bite from inside.
  EXPECT_GT(root.transform().position().x, 2.5f);
}

}  // namespace
}  // namespace delve::game
