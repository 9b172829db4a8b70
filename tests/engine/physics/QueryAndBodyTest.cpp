// Sphere overlap and ray queries, rigid body forces, switching a body to kinematic and trigger,
// convex mesh colliders and the editor registration.
#include "engine/assets/AssetError.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsRegistration.h"
#include "tests/engine/physics/PhysicsFixture.h"

namespace delve::engine::testing {
namespace {

TEST(PhysicsQueryTest, OverlapSphereCountsAGrazeButNotAMiss) {
  World world;
  // Faces at x = 2.5 (block) and y = 2.5 (a rotated block's lowest corner is lower).
  GameObject& block = Box(world, "Block", {3, 0, 0}, {1, 1, 1});
  PhysicsSystem& physics = world.Get<PhysicsSystem>();
  struct Case {
    float radius;
    size_t found;
  };
  for (const Case& c : {Case{2.45f, 0}, Case{2.49f, 0}, Case{2.52f, 1}, Case{2.6f, 1}}) {
    SCOPED_TRACE(c.radius);
    const auto hits = physics.OverlapSphere({0, 0, 0}, c.radius);
    ASSERT_EQ(hits.size(), c.found);
    if (c.found == 1) {
      EXPECT_EQ(&hits[0]->gameObject(), &block);
    }
  }
}

TEST(PhysicsQueryTest, OverlapSphereFiltersSortsAndSeesMovesAtOnce) {
  World world;
  Box(world, "A", {1, 0, 0}, {1, 1, 1}, 3);
  GameObject& b = Box(world, "B", {-1, 0, 0}, {1, 1, 1}, 4);
  GameObject& zone = Box(world, "Zone", {0, 1, 0}, {1, 1, 1}, 3);
  zone.GetComponent<BoxCollider>()->isTrigger = true;
  GameObject& far = Box(world, "Far", {20, 0, 0}, {1, 1, 1}, 3);
  Frames(world, 1);
  PhysicsSystem& physics = world.Get<PhysicsSystem>();

  auto names = [](const std::vector<Collider*>& hits) {
    std::vector<std::string> out;
    for (Collider* c : hits) out.push_back(c->gameObject().name());
    return out;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(names(physics.OverlapSphere({0, 0, 0}, 1.0f)), (Names{"A", "B", "Zone"}));
  EXPECT_EQ(names(physics.OverlapSphere({0, 0, 0}, 1.0f, 1u << 3)), (Names{"A", "Zone"}));
  EXPECT_EQ(names(physics.OverlapSphere({0, 0, 0}, 1.0f, 1u << 3, false)), (Names{"A"}));

  // Moved and disabled in this frame, before any physics step.
  far.transform().SetPosition({0, -1, 0});
  b.GetComponent<BoxCollider>()->SetEnabled(false);
  EXPECT_EQ(names(physics.OverlapSphere({0, 0, 0}, 1.0f)), (Names{"A", "Zone", "Far"}));
}

TEST(PhysicsQueryTest, RaycastFindsTheNearestColliderOnTheMask) {
  World world;
  Box(world, "Near", {3, 0, 0}, {1, 1, 1}, 2);
  Box(world, "Far", {6, 0, 0}, {1, 1, 1}, 5);
  PhysicsSystem& physics = world.Get<PhysicsSystem>();
  RaycastHit hit;
  ASSERT_TRUE(physics.Raycast({0, 0, 0}, {2, 0, 0}, 100.0f, kAllLayers, &hit));
  EXPECT_EQ(hit.collider->gameObject().name(), "Near");
  EXPECT_NEAR(hit.distance, 2.5f, 1e-3f);
  EXPECT_TRUE(Near(hit.normal, {-1, 0, 0}));
  ASSERT_TRUE(physics.Raycast({0, 0, 0}, {1, 0, 0}, 100.0f, 1u << 5, &hit));
  EXPECT_EQ(hit.collider->gameObject().name(), "Far");
  EXPECT_FALSE(physics.Raycast({0, 0, 0}, {1, 0, 0}, 2.0f));
}

// Bullet refreshes the bounds of active bodies only: statics never, resting bodies not while they
// sleep. Whatever moves is refreshed when it is synced, so queries see it where it is now.
TEST(PhysicsQueryTest, QueriesSeeARestingBodyAndAStaticWhereTheyWereMovedTo) {
  World world;
  Floor(world);
  GameObject& ball = Ball(world, "Ball", {0, 0.5f, 0}, 0.5f);
  GameObject& wall = Box(world, "Wall", {5, 0.5f, 0}, {1, 1, 1});
  // A static under a parent that is moved, as blocks are under their level.
  GameObject& level = world.CreateObject("Level");
  Box(world, "Block", {0, 0.5f, -5}, {1, 1, 1}).transform().SetParent(&level.transform());
  Frames(world, 240);  // the ball settles and goes to sleep
  ASSERT_TRUE(ball.GetComponent<Rigidbody>()->IsSleeping());
  PhysicsSystem& physics = world.Get<PhysicsSystem>();
  RaycastHit hit;
  ball.transform().SetPosition({0, 0.5f, 10});
  wall.transform().SetPosition({-5, 0.5f, 0});
  ASSERT_TRUE(physics.Raycast({0, 0.5f, 20}, {0, 0, -1}, 100.0f, kAllLayers, &hit));
  EXPECT_EQ(hit.collider->gameObject().name(), "Ball");
  EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
  ASSERT_TRUE(physics.Raycast({-10, 0.5f, 0}, {1, 0, 0}, 100.0f, kAllLayers, &hit));
  EXPECT_EQ(hit.collider->gameObject().name(), "Wall");
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
  EXPECT_FALSE(physics.Raycast({10, 0.5f, 0}, {-1, 0, 0}, 9.0f));  // nothing left where it was
  level.transform().SetPosition({0, 0, -10});
  ASSERT_TRUE(physics.Raycast({0, 0.5f, -30}, {0, 0, 1}, 100.0f, kAllLayers, &hit));
  EXPECT_EQ(hit.collider->gameObject().name(), "Block");
  EXPECT_NEAR(hit.distance, 14.5f, 1e-3f);
}

TEST(PhysicsBodyTest, ForceModesChangeVelocityAsDocumented) {
  struct Case {
    ForceMode mode;
    float expected;  // dv for a force of 10 on a mass of 2 over one 0.02 s step
  };
  for (const Case& c :
       {Case{ForceMode::kForce, 10.0f / 2 * 0.02f}, Case{ForceMode::kAcceleration, 10.0f * 0.02f},
        Case{ForceMode::kImpulse, 10.0f / 2}, Case{ForceMode::kVelocityChange, 10}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    World world;
    GameObject& o = Ball(world, "Body", {0, 5, 0}, 0.5f, false);
    Rigidbody& body = *o.GetComponent<Rigidbody>();
    body.mass = 2.0f;
    body.AddForce({10, 0, 0}, c.mode);
    world.Step(0.02f);
    EXPECT_NEAR(body.velocity().x, c.expected, 1e-4f);
    world.Step(0.02f);  // applied once only
    EXPECT_NEAR(body.velocity().x, c.expected, 1e-4f);
  }
}

TEST(PhysicsBodyTest, GravityConstraintsAndTeleports) {
  World world;
  GameObject& o = Ball(world, "Body", {0, 5, 0}, 0.5f);
  Rigidbody& body = *o.GetComponent<Rigidbody>();
  world.Step(0.02f);
  EXPECT_NEAR(body.velocity().y, -9.81f * 0.02f, 1e-4f);
  body.constraints = RigidbodyConstraints::kFreezePositionY;
  body.SetVelocity({1, 0, 0});
  for (int i = 0; i < 50; ++i) world.Step(0.02f);
  EXPECT_NEAR(o.transform().position().x, 1.0f, 1e-3f);
  EXPECT_LT(std::abs(o.transform().position().y - 5.0f), 0.01f);
  // Writing the transform moves the body; it keeps its velocity.
  o.transform().SetPosition({-3, 2, 0});
  world.Step(0.02f);
  EXPECT_NEAR(o.transform().position().x, -3.0f + 0.02f, 1e-3f);
  EXPECT_NEAR(o.transform().position().y, 2.0f, 1e-3f);
}

TEST(PhysicsBodyTest, SleepingGemIsCollectedByAMovingTriggerAndThenFollowsItsTransform) {
  // The game's pick-up: a gem at rest on the floor, the player's trigger volume (no rigidbody,
  // moved by its transform) walks over it; the gem then becomes a kinematic trigger.
  World world;
  Floor(world);
  GameObject& gem = Ball(world, "Gem", {0, 0.3f, 0}, 0.2f);
  Rigidbody& gemBody = *gem.GetComponent<Rigidbody>();
  Frames(world, 240);
  ASSERT_TRUE(gemBody.IsSleeping());

  GameObject& player = Box(world, "Player", {-4, 1, 0}, {1, 2, 1});
  player.GetComponent<BoxCollider>()->isTrigger = true;
  Recorder& playerLog = player.AddComponent<Recorder>();
  playerLog.onTriggerEnter = [&](Collider& other) {
    other.GetComponent<Rigidbody>()->isKinematic = true;
    other.isTrigger = true;
  };
  Recorder& gemLog = gem.AddComponent<Recorder>();
  for (int i = 0; i < 60 && playerLog.triggerEnters == 0; ++i) {
    player.transform().SetPosition(player.transform().position() + Vec3(0.1f, 0, 0));
    world.Step(kFrame);
  }
  ASSERT_EQ(playerLog.triggerEnters, 1);
  Frames(world, 2);
  ASSERT_GE(gemLog.log.size(), 2u);
  EXPECT_EQ(gemLog.log[0], "tenter:Player");
  EXPECT_EQ(gemLog.log[1], "exit:Floor");
  gem.transform().SetPosition({0, 3, 0});
  Frames(world, 30);
  EXPECT_NEAR(gem.transform().position().y, 3.0f, 1e-4f);
  EXPECT_EQ(playerLog.triggerExits, 1);
}

// A gem that came to rest on a block, the block then broken or switched off.
TEST(PhysicsBodyTest, ABodyAsleepOnAColliderFallsWhenTheColliderGoes) {
  for (const bool destroy : {true, false}) {
    SCOPED_TRACE(destroy);
    World world;
    Floor(world);
    GameObject& block = Box(world, "Block", {0, 0.5f, 0}, {1, 1, 1});
    GameObject& gem = Ball(world, "Gem", {0, 1.25f, 0}, 0.25f);
    Frames(world, 240);
    ASSERT_TRUE(gem.GetComponent<Rigidbody>()->IsSleeping());
    ASSERT_NEAR(gem.transform().position().y, 1.25f, 0.02f);
    if (destroy) {
      world.Destroy(&block);
    } else {
      block.GetComponent<BoxCollider>()->SetEnabled(false);
    }
    Frames(world, 60);
    EXPECT_NEAR(gem.transform().position().y, 0.25f, 0.02f) << "on the floor";
  }
}

// A piece of debris shrinking away, a gem flying to the backpack growing smaller: the body keeps
// its motion and its contacts follow the new size.
TEST(PhysicsBodyTest, ABodyScaledEveryFrameKeepsItsMotionAndRestsOnItsNewSize) {
  World world;
  Floor(world);
  GameObject& crate = Box(world, "Crate", {0, 0.5f, 0}, {1, 1, 1});
  crate.AddComponent<Rigidbody>();
  GameObject& flyer = Ball(world, "Flyer", {10, 5, 0}, 0.5f, false);
  Rigidbody& flyerBody = *flyer.GetComponent<Rigidbody>();
  flyerBody.SetVelocity({0, 0, 2});
  Frames(world, 30);
  for (int i = 1; i <= 30; ++i) {
    const Vec3 scale(1.0f - 0.5f * static_cast<float>(i) / 30.0f);
    crate.transform().SetLocalScale(scale);
    flyer.transform().SetLocalScale(scale);
    world.Step(kFrame);
  }
  Frames(world, 60);
  EXPECT_NEAR(crate.transform().position().y, 0.25f, 0.02f) << "half the size, on the floor";
  EXPECT_NEAR(flyerBody.velocity().z, 2.0f, 1e-3f);
  EXPECT_NEAR(flyer.transform().position().z, 2.0f * 2.0f, 0.05f);
  // A sphere query sees the size it has now.
  PhysicsSystem& physics = world.Get<PhysicsSystem>();
  EXPECT_TRUE(physics.OverlapSphere({0, 0.6f, 0}, 0.1f).empty());
  EXPECT_EQ(physics.OverlapSphere({0, 0.4f, 0}, 0.1f).size(), 1u);
}

// A collider put under a moving body becomes part of it (no contact with it, carried along);
// taken out again it is on its own and the body meets it.
TEST(PhysicsBodyTest, AColliderReparentedUnderABodyJoinsItAndLeavesIt) {
  World world;
  GameObject& ball = Ball(world, "Ball", {0, 0, 0}, 0.5f, false);
  Recorder& log = ball.AddComponent<Recorder>();
  GameObject& tag = Box(world, "Tag", {0, 0, 0.6f}, {0.4f, 0.4f, 0.4f});
  Frames(world, 1);
  tag.transform().SetParent(&ball.transform());
  ball.GetComponent<Rigidbody>()->SetVelocity({0, 0, 1});
  Frames(world, 30);
  EXPECT_TRUE(log.log.empty()) << "a part of the ball does not touch it";
  EXPECT_NEAR(tag.transform().position().z, 0.6f + 0.5f, 0.02f);
  PhysicsSystem& physics = world.Get<PhysicsSystem>();
  const auto found = physics.OverlapSphere(tag.transform().position(), 0.05f);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(&found[0]->gameObject(), &tag);

  tag.transform().SetParent(nullptr);
  tag.transform().SetPosition({0, 0, 3});
  Frames(world, 150);
  ASSERT_FALSE(log.log.empty()) << "on its own again, the tag is in the ball's way";
  EXPECT_EQ(log.log[0], "enter:Tag");
}

TEST(PhysicsBodyTest, ConvexMeshColliderRestsOnItsPoints) {
  World world;
  Floor(world);
  GameObject& piece = world.CreateObject("Piece");
  piece.transform().SetPosition({0, 1, 0});
  piece.transform().SetLocalScale({2, 2, 2});
  MeshCollider& mesh = piece.AddComponent<MeshCollider>();
  // A tetrahedron whose lowest point is 0.25 below the origin (0.5 once scaled).
  mesh.vertices = {{0, -0.25f, 0.3f}, {0.3f, -0.25f, -0.2f}, {-0.3f, -0.25f, -0.2f}, {0, 0.3f, 0}};
  piece.AddComponent<Rigidbody>();
  Frames(world, 120);
  EXPECT_NEAR(piece.transform().position().y, 0.5f, 0.02f);
}

TEST(PhysicsRegistrationTest, EveryComponentAndFieldIsRegisteredByMemberName) {
  ComponentRegistry registry;
  RegisterPhysicsComponents(registry);
  const std::vector<std::pair<const char*, std::vector<const char*>>> expected = {
      {"BoxCollider", {"isTrigger", "center", "size"}},
      {"SphereCollider", {"isTrigger", "center", "radius"}},
      {"CapsuleCollider", {"isTrigger", "center", "radius", "height", "direction"}},
      {"MeshCollider", {"isTrigger", "center", "vertices"}},
      {"CharacterController", {"center", "radius", "height", "skinWidth", "slopeLimit"}},
      {"Rigidbody", {"mass", "drag", "useGravity", "isKinematic", "constraints"}},
  };
  for (const auto& [type, fields] : expected) {
    const TypeInfo* info = registry.FindComponent(type);
    ASSERT_NE(info, nullptr) << type;
    for (const char* field : fields) EXPECT_NE(info->FindField(field), nullptr) << type << field;
  }
}

// A collider of a size or centre far beyond any level would hand the navigation build a tile
// count beyond an int; the template naming it is refused instead.
TEST(PhysicsRegistrationTest, ColliderSizesAndCentresBeyondTheWorldLimitAreRefused) {
  ComponentRegistry registry;
  RegisterPhysicsComponents(registry);
  const struct {
    const char* type;
    const char* field;
    const char* value;
    const char* path;
  } cases[] = {
      {"BoxCollider", "size", "[-2147483649, 1, 1]", "/size/0"},
      {"BoxCollider", "size", "[1, 1e7, 1]", "/size/1"},
      {"SphereCollider", "center", "[0, 0, -20000]", "/center/2"},
  };
  for (const auto& c : cases) {
    const TypeInfo* info = registry.FindComponent(c.type);
    ASSERT_NE(info, nullptr);
    const std::shared_ptr<Component> component = info->createComponent();
    ReadContext ctx("templates/wall.json", nullptr);
    ReadContext::Scope scope(ctx, c.field);
    try {
      info->FindField(c.field)->read(component.get(), nlohmann::json::parse(c.value), ctx);
      ADD_FAILURE() << c.type << " " << c.field << " " << c.value << " was accepted";
    } catch (const AssetError& e) {
      const std::string what = e.what();
      for (const char* part : {"templates/wall.json", c.path, "out of range"})
        EXPECT_NE(what.find(part), std::string::npos) << what;
    }
  }
  // The largest level's floor is well inside.
  const TypeInfo* box = registry.FindComponent("BoxCollider");
  const std::shared_ptr<Component> floor = box->createComponent();
  ReadContext ctx("templates/floor.json", nullptr);
  box->FindField("size")->read(floor.get(), nlohmann::json::parse("[256, 1, 256]"), ctx);
}

}  // namespace
}  // namespace delve::engine::testing
