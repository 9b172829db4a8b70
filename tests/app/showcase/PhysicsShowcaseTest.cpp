// The headless physics and navigation showcase scene, played frame by frame.
#include <gtest/gtest.h>

#include "app/Registration.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/SceneManager.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshSurface.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsSystem.h"

namespace delve::engine {
namespace {

// Counts what reaches an object: contacts with walls and trigger entries.
class Recorder : public Component {
 public:
  // Both handlers run inside world.Step, so the test reads these after stepping. An enter event
  // with no contact points still counts but leaves lastNormal as it was.
  int contacts = 0, triggers = 0;
  Vec3 lastNormal{0, 0, 0};
  void OnCollisionEnter(const Collision& c) override {
    ++contacts;
    if (!c.contacts.empty()) lastNormal = c.contacts[0].normal;
  }
  void OnTriggerEnter(Collider&) override { ++triggers; }
};

TEST(PhysicsShowcase, BallFallsOntoThePadFlyerHitsTheWallAgentWalksAroundTheBlock) {
  app::RegisterAllTypes();
  AssetDatabase assets(DELVE_ASSETS_DIR_FOR_TESTS);
  assets.LoadSettings();
  World world;
  auto& scenes = world.Get<SceneManager>();
  scenes.SetAssets(&assets);
  scenes.LoadSceneNow("scenes/physics_showcase.json");

  GameObject* ball = world.FindByName("Ball");
  GameObject* flyer = world.FindByName("Flyer");
  ASSERT_TRUE(ball && flyer);
  Recorder& ballLog = ball->AddComponent<Recorder>();
  Recorder& flyerLog = flyer->AddComponent<Recorder>();

  ASSERT_TRUE(world.FindObjectOfType<NavMeshSurface>()->BuildNavMesh());
  NavMeshAgent* walker = world.FindObjectOfType<NavMeshAgent>();
  ASSERT_NE(walker, nullptr);
  // One step passes before the destination is given, after the mesh is built. The path request
  // needs that mesh, so BuildNavMesh has to stay ahead of it.
  world.Step(1 / 60.f);
  ASSERT_TRUE(walker->SetDestination({4, 0, 0}));  // the long block stands in the way

  float walkerMinZ = 0, walkerMaxZ = 0;
  // 600 steps of 1/60 s make ten seconds of game time for all three movers.
  for (int frame = 0; frame < 600; ++frame) {
    // The flyer is moved by writing its position, as a thrown pickaxe is: 30 units per second.
    if (flyerLog.contacts == 0) {
      Vec3 p = flyer->transform().position();
      // 30 / 60 moves it 0.5 units a frame toward negative x. The write comes before Step so the
      // same frame can detect the wall, and it stops at the first contact, which leaves the flyer
      // where the collision put it.
      p.x -= 30.0f / 60.0f;
      flyer->transform().SetPosition(p);
    }
    world.Step(1 / 60.f);
    const Vec3 w = walker->transform().position();
    walkerMinZ = std::min(walkerMinZ, w.z);
    walkerMaxZ = std::max(walkerMaxZ, w.z);
  }
  EXPECT_NEAR(ball->transform().position().y, 0.3f, 0.05f) << "the ball rests on the floor";
  EXPECT_EQ(ballLog.triggers, 1) << "and entered the pad once";
  EXPECT_EQ(flyerLog.contacts, 1);
  EXPECT_GT(flyer->transform().position().x, -10.0f) << "the flyer did not pass through the wall";
  // The flyer travels toward negative x, so a wall facing it has a normal of +1 on x.
  EXPECT_NEAR(flyerLog.lastNormal.x, 1.0f, 1e-3);
  const Vec3 end = walker->transform().position();
  EXPECT_NEAR(end.x, 4.0f, 0.3f);
  EXPECT_NEAR(end.z, 0.0f, 0.3f);
  // Start and end both lie near z = 0, so the final position alone would not show a detour. The
  // recorded extremes do, whichever side the agent chose.
  EXPECT_TRUE(walkerMaxZ > 3.0f || walkerMinZ < -3.0f) << "the agent went round the block";
}

}  // namespace
}  // namespace delve::engine
