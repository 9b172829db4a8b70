// The miner's capsule: collide-and-slide against walls and blocks, triggers, teleports.
#include "engine/physics/CharacterController.h"
#include "tests/engine/physics/PhysicsFixture.h"

namespace delve::engine::testing {
namespace {

// Runs like the game's movement: Move by speed x frame time, then pin the height to the floor.
class Runner : public Component {
 public:
  Vec3 direction{0, 0, 0};
  float speed = 5.0f;
  void Update() override {
    auto* cc = GetComponent<CharacterController>();
    cc->Move(direction * speed * world().time().deltaTime);
    Vec3 p = transform().position();
    transform().SetPosition({p.x, 0, p.z});
  }
};

GameObject& Miner(World& world, Vec3 position) {
  GameObject& o = world.CreateObject("Miner");
  o.transform().SetPosition(position);
  CharacterController& cc = o.AddComponent<CharacterController>();
  cc.radius = 0.4f;
  cc.height = 1.8f;
  cc.center = {0, 0.9f, 0};
  o.AddComponent<Runner>();
  return o;
}

TEST(PhysicsControllerTest, SlidesAlongAWallAndStopsAtABlock) {
  World world;
  Floor(world);
  Box(world, "Wall", {2.25f, 1, 0}, {0.5f, 2, 40});    // near face x = 2
  Box(world, "Block", {1.0f, 0.5f, 6.0f}, {2, 1, 1});  // near face z = 5.5
  GameObject& miner = Miner(world, {0, 0, 0});
  Runner& runner = *miner.GetComponent<Runner>();
  runner.direction = glm::normalize(Vec3(1, 0, 1));
  Frames(world, 120);  // 10 units along the diagonal if nothing were in the way
  const Vec3 p = miner.transform().position();
  const float skin = miner.GetComponent<CharacterController>()->skinWidth;
  EXPECT_LE(p.x, 2.0f - 0.4f);                // never into the wall
  EXPECT_GE(p.x, 2.0f - 0.4f - 2.0f * skin);  // but right against it
  EXPECT_LE(p.z, 5.5f - 0.4f);                // stopped by the block
  EXPECT_GE(p.z, 5.5f - 0.4f - 4.0f * skin);
  EXPECT_EQ(p.y, 0.0f);
  EXPECT_TRUE(miner.GetComponent<CharacterController>()->isGrounded());
}

TEST(PhysicsControllerTest, NeverPassesThroughAThinWallEvenWhenFast) {
  World world;
  Floor(world);
  Box(world, "Wall", {3, 1, 0}, {0.1f, 2, 10});
  GameObject& miner = Miner(world, {0, 0, 0});
  Runner& runner = *miner.GetComponent<Runner>();
  runner.direction = {1, 0, 0};
  runner.speed = 60.0f;  // 1 unit per frame
  Frames(world, 30);
  EXPECT_LT(miner.transform().position().x, 3.0f - 0.05f - 0.4f + 1e-3f);
  EXPECT_TRUE(miner.GetComponent<CharacterController>()->collisionFlags() &
              CharacterController::kCollidedSides);
}

TEST(PhysicsControllerTest, WalksIntoTriggersWithoutBeingBlocked) {
  World world;
  Floor(world);
  GameObject& pad = Box(world, "Pad", {3, 0.5f, 0}, {1, 1, 1});
  pad.GetComponent<BoxCollider>()->isTrigger = true;
  Recorder& padLog = pad.AddComponent<Recorder>();
  GameObject& miner = Miner(world, {0, 0, 0});
  Recorder& minerLog = miner.AddComponent<Recorder>();
  miner.GetComponent<Runner>()->direction = {1, 0, 0};
  Frames(world, 48);  // to x = 4: on the pad
  EXPECT_NEAR(miner.transform().position().x, 4.0f, 0.01f);
  EXPECT_EQ(padLog.triggerEnters, 1);
  EXPECT_EQ(padLog.triggerExits, 0);
  EXPECT_GT(padLog.triggerStays, 0);
  EXPECT_EQ(minerLog.triggerEnters, 1);
  Frames(world, 24);
  EXPECT_EQ(padLog.triggerExits, 1);
  EXPECT_EQ(padLog.log, (std::vector<std::string>{"tenter:Miner", "texit:Miner"}));
}

TEST(PhysicsControllerTest, KeepsATeleportMadeWhileDisabled) {
  World world;
  Floor(world);
  Box(world, "Wall", {2.25f, 1, 0}, {0.5f, 2, 40});
  GameObject& miner = Miner(world, {0, 0, 0});
  CharacterController& cc = *miner.GetComponent<CharacterController>();
  Frames(world, 2);
  // Teleport to the far side of the wall, as the win room does.
  cc.SetEnabled(false);
  EXPECT_EQ(cc.Move({1, 0, 0}), 0);
  miner.transform().SetPosition({10, 0, 0});
  cc.SetEnabled(true);
  miner.GetComponent<Runner>()->direction = {-1, 0, 0};
  Frames(world, 120);
  // Walked back to the wall's far face (x = 2.5) and stopped there.
  EXPECT_GE(miner.transform().position().x, 2.5f + 0.4f);
  EXPECT_LE(miner.transform().position().x, 2.5f + 0.4f + 2.0f * cc.skinWidth);
}

TEST(PhysicsControllerTest, PushesOutOfABlockItStartsIn) {
  World world;
  Floor(world);
  Box(world, "Block", {0.6f, 0.5f, 0}, {1, 1, 1});  // face at x = 0.1, overlapping the capsule
  GameObject& miner = Miner(world, {0, 0, 0});
  miner.GetComponent<CharacterController>()->Move({0, 0, 0.01f});
  EXPECT_LE(miner.transform().position().x, 0.1f - 0.4f + 1e-3f);
}

}  // namespace
}  // namespace delve::engine::testing
