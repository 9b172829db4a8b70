// Contact and trigger messages: normals, one begin and one end per touch, stays, exits on removal,
// kinematic bodies moved by their transform, the layer matrix, and changes made inside messages.
#include <glm/gtx/string_cast.hpp>

#include "engine/physics/CapsuleCollider.h"
#include "tests/engine/physics/PhysicsFixture.h"

namespace delve::engine::testing {
namespace {

// A thrown pickaxe: a kinematic box that the game moves every frame, mirrored in the horizontal
// plane on each contact, the way the game's pickaxe does it.
class Flyer : public Component {
 public:
  Vec3 direction{1, 0, 0};
  float speed = 8.0f;
  bool reflect = true;
  std::vector<Vec3> hitPositions;

  void Update() override {
    transform().SetPosition(transform().position() + direction * speed * world().time().deltaTime);
  }
  void OnCollisionEnter(const Collision& c) override {
    hitPositions.push_back(transform().position());
    if (!reflect || c.contacts.empty()) return;
    Vec3 n = c.contacts[0].normal;
    n.y = 0;
    if (glm::length(n) > 0) direction = glm::normalize(Reflect(direction, glm::normalize(n)));
  }
};

GameObject& Pickaxe(World& world, Vec3 position, Vec3 direction, float speed, bool reflect) {
  GameObject& o = Box(world, "Pickaxe", position, {0.2f, 0.2f, 0.2f});
  o.AddComponent<Rigidbody>().isKinematic = true;
  Flyer& flyer = o.AddComponent<Flyer>();
  flyer.direction = glm::normalize(direction);
  flyer.speed = speed;
  flyer.reflect = reflect;
  o.AddComponent<Recorder>();
  return o;
}

TEST(PhysicsContactTest, NormalsPointTowardTheReceiver) {
  struct Case {
    const char* name;
    bool dropBall;  // else a pickaxe thrown along `direction` at a wall facing -X
    Vec3 direction;
    Vec3 moverNormal;  // seen by the mover
    float turnCosine;  // cosine between the flight before and after the bounce
  };
  const float s = std::sqrt(0.5f);
  const Case cases[] = {
      {"wall head-on", false, {1, 0, 0}, {-1, 0, 0}, -1.0f},
      {"wall at 45 degrees", false, {s, 0, s}, {-1, 0, 0}, 0.0f},
      {"floor", true, {0, -1, 0}, {0, 1, 0}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    GameObject* mover = nullptr;
    GameObject* target = nullptr;
    if (c.dropBall) {
      target = &Floor(world);
      mover = &Ball(world, "Ball", {0, 1, 0}, 0.25f);
      mover->AddComponent<Recorder>();
    } else {
      target = &Box(world, "Wall", {3, 0.5f, 0}, {0.5f, 3, 12});
      mover = &Pickaxe(world, {0, 0.5f, 0}, c.direction, 8.0f, true);
    }
    Recorder& targetLog = target->AddComponent<Recorder>();
    Frames(world, 60);
    Recorder& moverLog = *mover->GetComponent<Recorder>();
    ASSERT_EQ(moverLog.collisionEnters, 1);
    ASSERT_EQ(targetLog.collisionEnters, 1);
    ASSERT_FALSE(moverLog.firstContacts.empty());
    ASSERT_FALSE(targetLog.firstContacts.empty());
    EXPECT_TRUE(Near(moverLog.firstContacts[0].normal, c.moverNormal, 0.02f))
        << glm::to_string(moverLog.firstContacts[0].normal);
    EXPECT_TRUE(Near(targetLog.firstContacts[0].normal, -c.moverNormal, 0.02f))
        << glm::to_string(targetLog.firstContacts[0].normal);
    if (!c.dropBall) {
      const Vec3 after = mover->GetComponent<Flyer>()->direction;
      EXPECT_NEAR(glm::dot(glm::normalize(c.direction), after), c.turnCosine, 0.02f);
    }
  }
}

TEST(PhysicsContactTest, OneBeginWhileTouchingAndOneEndWhenApart) {
  World world;
  Floor(world).AddComponent<Recorder>();
  GameObject& crate = Box(world, "Crate", {0, 0.6f, 0}, {0.5f, 0.5f, 0.5f});
  Rigidbody& body = crate.AddComponent<Rigidbody>();
  Recorder& log = crate.AddComponent<Recorder>();
  Frames(world, 240);  // long enough for the resting body to fall asleep
  EXPECT_TRUE(body.IsSleeping());
  EXPECT_EQ(log.collisionEnters, 1);
  EXPECT_EQ(log.collisionExits, 0);
  EXPECT_LT(crate.transform().position().y, 0.3f);

  body.useGravity = false;
  body.SetVelocity({0, 5, 0});
  Frames(world, 30);
  EXPECT_EQ(log.collisionEnters, 1);
  EXPECT_EQ(log.collisionExits, 1);
  EXPECT_EQ(world.FindByName("Floor")->GetComponent<Recorder>()->log,
            (std::vector<std::string>{"enter:Crate", "exit:Crate"}));
}

TEST(PhysicsContactTest, TriggerStaysEveryPhysicsStepAndExitsWhenTheOtherGoes) {
  enum class Removal { kDestroy, kDisableCollider, kDeactivate, kWalkOut };
  for (Removal removal :
       {Removal::kDestroy, Removal::kDisableCollider, Removal::kDeactivate, Removal::kWalkOut}) {
    SCOPED_TRACE(static_cast<int>(removal));
    World world;
    GameObject& pad = Box(world, "Pad", {0, 0.5f, 0}, {2, 1, 2});
    pad.GetComponent<BoxCollider>()->isTrigger = true;
    Recorder& padLog = pad.AddComponent<Recorder>();
    StepCounter& counter = pad.AddComponent<StepCounter>();
    GameObject& gem = Ball(world, "Gem", {0, 0.5f, 0}, 0.2f, false);
    Recorder& gemLog = gem.AddComponent<Recorder>();

    Frames(world, 30);
    EXPECT_EQ(padLog.triggerEnters, 1);
    EXPECT_EQ(gemLog.triggerEnters, 1);
    // The entering step has no stay; every later step has exactly one.
    EXPECT_EQ(padLog.triggerStays, counter.steps - 1);
    EXPECT_EQ(padLog.collisionEnters, 0);

    switch (removal) {
      case Removal::kDestroy:
        world.Destroy(&gem);
        break;
      case Removal::kDisableCollider:
        gem.GetComponent<SphereCollider>()->SetEnabled(false);
        break;
      case Removal::kDeactivate:
        gem.SetActive(false);
        break;
      case Removal::kWalkOut:
        gem.transform().SetPosition({5, 0.5f, 0});
        break;
    }
    Frames(world, 10);
    EXPECT_EQ(padLog.triggerExits, 1);
    EXPECT_EQ(padLog.triggerEnters, 1);
    const int stays = padLog.triggerStays;
    Frames(world, 10);
    EXPECT_EQ(padLog.triggerStays, stays);
    EXPECT_EQ(padLog.log.back(), "texit:Gem");
  }
}

TEST(PhysicsContactTest, FastKinematicBodyStopsAtAThinWallAndBouncesBack) {
  // 30 units/s is 0.5 per frame and up to 1.0 per physics step: more than the 0.5 wall plus the
  // 0.2 pickaxe. The wall's near face is at x = 4.75, so the pickaxe touches it at x = 4.65.
  for (float start : {0.0f, 0.13f, 0.29f, 0.41f}) {
    SCOPED_TRACE(start);
    World world;
    GameObject& wall = Box(world, "Wall", {5, 0.5f, 0}, {0.5f, 3, 12});
    Recorder& wallLog = wall.AddComponent<Recorder>();
    GameObject& pickaxe = Pickaxe(world, {start, 0.5f, 0}, {1, 0, 0}, 30.0f, true);
    Frames(world, 60);
    const Flyer& flyer = *pickaxe.GetComponent<Flyer>();
    ASSERT_EQ(flyer.hitPositions.size(), 1u);
    EXPECT_NEAR(flyer.hitPositions[0].x, 4.65f, 0.03f);
    EXPECT_EQ(wallLog.collisionEnters, 1);
    EXPECT_EQ(wallLog.collisionExits, 1);
    EXPECT_LT(pickaxe.transform().position().x, 0.0f);
    EXPECT_LT(flyer.direction.x, 0.0f);
  }
}

TEST(PhysicsContactTest, KinematicBodyThatStoodStillStillMakesContacts) {
  // A kinematic body left alone for seconds must not fall asleep, or it stops testing its pairs.
  for (bool trigger : {false, true}) {
    SCOPED_TRACE(trigger);
    World world;
    Box(world, "Block", {0, 0.5f, 0}, {1, 1, 1});
    GameObject& probe = Box(world, "Probe", {1.5f, 0.5f, 0}, {0.2f, 0.2f, 0.2f});
    probe.GetComponent<BoxCollider>()->isTrigger = trigger;
    probe.AddComponent<Rigidbody>().isKinematic = true;
    Recorder& log = probe.AddComponent<Recorder>();
    Frames(world, 300);
    probe.transform().SetPosition({0.55f, 0.5f, 0});
    Frames(world, 120);
    EXPECT_EQ(log.collisionEnters + log.triggerEnters, 1);
    EXPECT_EQ(log.collisionExits + log.triggerExits, 0);
    if (trigger) {
      EXPECT_GE(log.triggerStays, 98);
    }
  }
}

TEST(PhysicsContactTest, NonBlockingContactLetsAKinematicBodyPassThrough) {
  // A pickaxe that does not bounce off an object flies on through it: one begin, one end.
  World world;
  GameObject& block = Box(world, "Block", {3, 0.5f, 0}, {1, 1, 1});
  Recorder& blockLog = block.AddComponent<Recorder>();
  GameObject& pickaxe = Pickaxe(world, {0, 0.5f, 0}, {1, 0, 0}, 8.0f, false);
  Frames(world, 90);
  EXPECT_GT(pickaxe.transform().position().x, 8.0f);
  EXPECT_EQ(blockLog.log, (std::vector<std::string>{"enter:Pickaxe", "exit:Pickaxe"}));
}

TEST(PhysicsContactTest, ColliderOnAChildOfABodyReportsToBothObjects) {
  World world;
  Box(world, "Wall", {3, 0.5f, 0}, {0.5f, 3, 12});
  GameObject& pickaxe = world.CreateObject("Pickaxe");
  pickaxe.transform().SetPosition({0, 0.5f, 0});
  pickaxe.AddComponent<Rigidbody>().isKinematic = true;
  pickaxe.AddComponent<Flyer>();
  Recorder& rootLog = pickaxe.AddComponent<Recorder>();
  GameObject& head = Box(world, "Head", {0, 0, 0}, {0.2f, 0.2f, 0.2f});
  head.transform().SetParent(&pickaxe.transform(), false);
  Recorder& headLog = head.AddComponent<Recorder>();
  // A second collider of the same body never touches the first.
  GameObject& handle = Box(world, "Handle", {0, 0, 0}, {0.1f, 0.6f, 0.1f});
  handle.transform().SetParent(&pickaxe.transform(), false);
  Frames(world, 60);
  EXPECT_EQ(headLog.log, (std::vector<std::string>{"enter:Wall", "exit:Wall"}));
  EXPECT_EQ(rootLog.log, headLog.log);
  EXPECT_EQ(head.transform().localPosition(), Vec3(0, 0, 0));  // the stop moved the body
  EXPECT_LT(pickaxe.transform().position().x, 0.0f);
}

TEST(PhysicsContactTest, StaticCollidersNeverReportToEachOther) {
  World world;
  Recorder& a = Box(world, "A", {0, 0, 0}, {1, 1, 1}).AddComponent<Recorder>();
  GameObject& b = Box(world, "B", {3, 0, 0}, {1, 1, 1});
  Recorder& bLog = b.AddComponent<Recorder>();
  Frames(world, 5);
  b.transform().SetPosition({0.5f, 0, 0});  // moved into A by its transform
  Frames(world, 5);
  EXPECT_TRUE(a.log.empty());
  EXPECT_TRUE(bLog.log.empty());
}

TEST(PhysicsContactTest, LayerMatrixFiltersContactsAndTriggers) {
  World world;
  PhysicsSystem& physics = world.Get<PhysicsSystem>();
  physics.SetLayerCollision(8, 9, false);
  EXPECT_FALSE(physics.LayersCollide(9, 8));
  EXPECT_TRUE(physics.LayersCollide(8, 8));
  Floor(world, 9);
  GameObject& ghost = Ball(world, "Ghost", {-2, 1, 0}, 0.25f);
  ghost.SetLayer(8);
  Recorder& ghostLog = ghost.AddComponent<Recorder>();
  GameObject& solid = Ball(world, "Solid", {2, 1, 0}, 0.25f);
  Recorder& solidLog = solid.AddComponent<Recorder>();
  GameObject& zone = Box(world, "Zone", {-2, -3, 0}, {2, 1, 2}, 9);
  zone.GetComponent<BoxCollider>()->isTrigger = true;
  Frames(world, 90);
  EXPECT_LT(ghost.transform().position().y, -5.0f);  // fell through the floor and the zone
  EXPECT_TRUE(ghostLog.log.empty());
  EXPECT_EQ(solidLog.collisionEnters, 1);
  EXPECT_NEAR(solid.transform().position().y, 0.25f, 0.05f);

  // Turning the pair back on takes effect for bodies already in the world.
  physics.SetLayerCollision(8, 9, true);
  ghost.transform().SetPosition({-2, 0.5f, 0});
  ghost.GetComponent<Rigidbody>()->SetVelocity({0, 0, 0});
  Frames(world, 60);
  EXPECT_EQ(ghostLog.collisionEnters, 1);
  EXPECT_NEAR(ghost.transform().position().y, 0.25f, 0.05f);
}

TEST(PhysicsContactTest, CreateDestroyAndDisableInsideMessagesIsSafe) {
  World world;
  Floor(world);
  GameObject& block = Box(world, "Block", {0, 0.5f, 0}, {1, 1, 1});
  Recorder& blockLog = block.AddComponent<Recorder>();
  int spawned = 0;
  blockLog.onCollisionEnter = [&](const Collision& c) {
    // Break: spill a gem, remove what hit us, switch our collider off.
    GameObject& gem = Ball(world, "Gem" + std::to_string(spawned++), {0, 2, 0}, 0.1f);
    gem.GetComponent<Rigidbody>()->AddForce({0, 1, 0}, ForceMode::kImpulse);
    world.Destroy(c.gameObject);
    c.gameObject->SetActive(false);
    block.GetComponent<BoxCollider>()->SetEnabled(false);
    world.Get<PhysicsSystem>().OverlapSphere({0, 0.5f, 0}, 2.0f);
  };
  Pickaxe(world, {-3, 0.5f, 0}, {1, 0, 0}, 10.0f, true);
  Ball(world, "Rock", {0.3f, 3, 0}, 0.2f);  // would land on the block
  Frames(world, 120);
  EXPECT_EQ(spawned, 1);
  EXPECT_EQ(world.FindByName("Pickaxe"), nullptr);
  GameObject* gem = world.FindByName("Gem0");
  ASSERT_NE(gem, nullptr);
  EXPECT_NEAR(gem->transform().position().y, 0.1f, 0.05f);  // simulated, resting on the floor
  EXPECT_EQ(blockLog.collisionExits, 1);                    // the pickaxe's contact ended
  EXPECT_LT(world.FindByName("Rock")->transform().position().y, 0.3f);  // block is off
}

}  // namespace
}  // namespace delve::engine::testing
