#include <gtest/gtest.h>

#include <vector>

#include "engine/core/World.h"
#include "game/core/Extensions.h"
#include "game/core/GameAction.h"

namespace delve::game {
namespace {

using engine::World;

// A subscriber as every component is: it subscribes at start and its subscriptions end with it.
class ReleaseListener : public engine::Component {
 public:
  std::vector<Vec2>* received = nullptr;
  void Start() override {
    hub_.Add(GameAction::JoystickReleased.Subscribe(this, &ReleaseListener::OnReleased));
  }
  void OnReleased(Vec2 v) { received->push_back(v); }

 private:
  engine::SubscriptionSet hub_;
};

class GameActionTest : public testing::Test {
 protected:
  void SetUp() override { GameAction::ClearAll(); }
  void TearDown() override { GameAction::ClearAll(); }
};

TEST_F(GameActionTest, RaisingBeforeAnyStartDoesNothing) {
  EXPECT_FALSE(GameAction::JoystickReleased.HasSubscribers());
  GameAction::JoystickReleased.Raise({1, 0});
  GameAction::UpgradeBought.Raise();
}

TEST_F(GameActionTest, CreatedStartedAndDestroyedTwiceLeavesTheListAsItWas) {
  std::vector<Vec2> received;
  World world;
  for (int round = 0; round < 2; ++round) {
    auto& listener = world.CreateObject("l").AddComponent<ReleaseListener>();
    listener.received = &received;
    world.Step(0.1f);
    EXPECT_EQ(GameAction::JoystickReleased.RegistrationCount(), 1u);
    world.Destroy(&listener.gameObject());
    world.Step(0.1f);
    EXPECT_EQ(GameAction::JoystickReleased.RegistrationCount(), 0u);
  }
}

TEST_F(GameActionTest, EveryReleaseHandlerGetsTheSameVector) {
  std::vector<Vec2> a, b;
  World world;
  auto& first = world.CreateObject("a").AddComponent<ReleaseListener>();
  auto& second = world.CreateObject("b").AddComponent<ReleaseListener>();
  first.received = &a;
  second.received = &b;
  world.Step(0.1f);
  GameAction::JoystickReleased.Raise({0.25f, -0.5f});
  EXPECT_EQ(a, (std::vector<Vec2>{{0.25f, -0.5f}}));
  EXPECT_EQ(b, a);
}

TEST(Extensions, IsObjectInTestsTheLayerBitAsASignedValue) {
  World world;
  auto& object = world.CreateObject("o");
  const struct {
    int32_t mask;
    int layer;
    bool in;
  } cases[] = {
      {1 << 0, 0, true}, {1 << 3, 3, true},      {1 << 3, 4, false}, {~0, 30, true},
      {~0, 31, false},   {INT32_MIN, 31, false}, {0, 0, false},      {(1 << 30) | 1, 30, true},
  };
  for (const auto& c : cases) {
    object.SetLayer(c.layer);
    EXPECT_EQ(Extensions::IsObjectIn(c.mask, object), c.in)
        << "mask " << c.mask << " layer " << c.layer;
  }
}

}  // namespace
}  // namespace delve::game
