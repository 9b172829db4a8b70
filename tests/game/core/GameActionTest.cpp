/*
 * Checks the game's event hub: which events it has, who receives each one and with what payload,
 * and that registrations go away with their owners. The hub is shared by the whole program, so the
 * fixture empties it around each test. ForEach visits the events with generic lambdas that deduce
 * each payload, and Samples supplies a matching value, so one test body covers every signature.
 * ReleaseListener plays the part of a component whose subscription follows its lifetime in a
 * World. A separate test at the end covers the layer mask helper.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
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
  // Not owned. It has to be set before the first release is raised, and the vector must outlive
  // the listener's subscription.
  std::vector<Vec2>* received = nullptr;
  void Start() override {
    // Subscribing here rather than on construction means there is no registration until the world
    // has stepped once.
    hub_.Add(GameAction::JoystickReleased.Subscribe(this, &ReleaseListener::OnReleased));
  }
  void OnReleased(Vec2 v) { received->push_back(v); }

 private:
  // Holds the subscription for as long as the component lives. Its destruction ends the
  // registration, so no explicit unsubscribe is needed.
  engine::SubscriptionSet hub_;
};

class GameActionTest : public testing::Test {
 protected:
  // Cleared before as well as after, since a registration left by anything that ran earlier would
  // upset the exact counts below.
  void SetUp() override { GameAction::ClearAll(); }
  void TearDown() override { GameAction::ClearAll(); }
};

// One distinct sample per payload type, so a handler that got another event's payload shows it.
struct Samples {
  GameObject* object = nullptr;
  ExtraPickaxeThrower* thrower = nullptr;
  // Each instantiation keeps only the branch for its own type, which is what lets one function
  // return values as unrelated as a string and a pointer.
  template <class T>
  T Get() const {
    if constexpr (std::is_same_v<T, Vec2>) return Vec2(0.25f, -0.5f);
    if constexpr (std::is_same_v<T, Vec3>) return Vec3(1.5f, 0.0f, -2.0f);
    if constexpr (std::is_same_v<T, std::string>) return "Pickaxe";
    if constexpr (std::is_same_v<T, Color>) return Color{0.1f, 0.2f, 0.3f, 0.4f};
    if constexpr (std::is_same_v<T, GameObject*>) return object;
    if constexpr (std::is_same_v<T, ExtraPickaxeThrower*>) return thrower;
  }
};

TEST_F(GameActionTest, RaisingWithNoSubscriberDoesNothing) {
  Samples samples;
  GameAction::ForEach([&]<class... Args>(std::string_view name, Event<Args...>& event) {
    EXPECT_FALSE(event.HasSubscribers()) << name;
    // The pack expands to one sample per parameter, and to no arguments at all for an event
    // without a payload.
    event.Raise(samples.Get<Args>()...);
    EXPECT_EQ(event.RegistrationCount(), 0u) << name;
  });
}

TEST_F(GameActionTest, TheHubHasItsEventsInDeclarationOrder) {
  const std::vector<std::string_view> expected{"OnLevelStarted",
                                               "OnLevelFinished",
                                               "JoystickPressed",
                                               "JoystickReleased",
                                               "ShootingButtonPressed",
                                               "ShootingButtonReleased",
                                               "PickaxeReflect",
                                               "PickaxeShouldReturn",
                                               "PickaxeBackHitSomething",
                                               "ShootExtraPickaxeFromAnimation",
                                               "ExtraPickaxeThrown",
                                               "ExtraPickaxeDestroyed",
                                               "AdditionalPickaxeUsed",
                                               "PlayerAnimationThrowPickaxe",
                                               "EnemyCreated",
                                               "EnemyDeath",
                                               "FightModeEnabled",
                                               "FightModeDisabled",
                                               "PlayerHitByEnemy",
                                               "UpgradeBought",
                                               "ArtifactUnlocked",
                                               "ChangeColorOfPickaxeTrail",
                                               "LevelWon",
                                               "LevelFailed",
                                               "DoFade",
                                               "TelportPlayerWhenFaded",
                                               "DisablePickaxeThrowing",
                                               "EnemyBiteWindUp",
                                               "EnemyBiteLanded"};
  EXPECT_EQ(GameAction::Names(), expected);
  // An unknown name gives an empty optional, not a subscription that never fires.
  EXPECT_FALSE(GameAction::SubscribeByName("NoSuchEvent", [] {}).has_value());
}

// Every event reaches its own typed handlers with its payload, and the handler watching it by
// name, and nothing else; clearing the hub removes every registration.
TEST_F(GameActionTest, EveryEventReachesItsOwnHandlersWithItsPayloadAndClearAllEmptiesAll) {
  World world;
  // A real object makes the GameObject* payload non-null, so a handler that received a null
  // pointer instead would fail the comparison.
  Samples samples{&world.CreateObject("monster"), nullptr};
  const std::vector<std::string_view> names = GameAction::Names();
  std::vector<int> byName(names.size(), 0);
  std::vector<int> typed(names.size(), 0);
  // Declared after the counters, so the subscriptions are destroyed before the vectors their
  // handlers write to.
  engine::SubscriptionSet subs;
  for (size_t i = 0; i < names.size(); ++i) {
    auto sub = GameAction::SubscribeByName(names[i], [&byName, i] { ++byName[i]; });
    ASSERT_TRUE(sub.has_value()) << names[i];
    subs.Add(std::move(*sub));
  }
  size_t index = 0;
  GameAction::ForEach([&]<class... Args>(std::string_view name, Event<Args...>& event) {
    const size_t mine = index++;
    // mine and name are captured by value because they belong to this one visit, while the handler
    // runs in a later pass. The rest outlives the handlers and is captured by reference.
    subs.Add(event.Subscribe(std::function<void(Args...)>([&, mine, name](Args... args) {
      ++typed[mine];
      // Comparing tuples works for any number of arguments, including none.
      EXPECT_EQ(std::tuple(args...), std::tuple(samples.Get<Args>()...)) << name;
    })));
  });
  ASSERT_EQ(index, names.size());

  index = 0;
  GameAction::ForEach([&]<class... Args>(std::string_view name, Event<Args...>& event) {
    const size_t mine = index++;
    EXPECT_EQ(name, names[mine]);
    // One registration by name and one typed.
    EXPECT_EQ(event.RegistrationCount(), 2u) << name;
    event.Raise(samples.Get<Args>()...);
    for (size_t i = 0; i < names.size(); ++i) {
      // Events are raised in index order, so after event 2 the counters 0 to 2 must be 1 and the
      // rest 0. A stray or doubled delivery shows up at the raise that caused it.
      const int want = i <= mine ? 1 : 0;
      EXPECT_EQ(byName[i], want) << "raised " << name << ", watched " << names[i];
      EXPECT_EQ(typed[i], want) << "raised " << name << ", typed " << names[i];
    }
  });

  // subs still holds its subscriptions here, so the zero counts come from the hub dropping them
  // and not from their owner.
  GameAction::ClearAll();
  GameAction::ForEach([](std::string_view name, auto& event) {
    EXPECT_EQ(event.RegistrationCount(), 0u) << name;
    EXPECT_FALSE(event.HasSubscribers()) << name;
  });
}

TEST_F(GameActionTest, CreatedStartedAndDestroyedTwiceLeavesTheListAsItWas) {
  std::vector<Vec2> received;
  World world;
  // The second round shows that the first left nothing behind: a leftover would make the count 2
  // instead of 1.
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
  // The masked bit counts only when it is positive as a signed 32-bit number. Bit 30 gives
  // 1073741824 and is in; bit 31 gives INT32_MIN, which is negative, so layer 31 is never in, even
  // with every bit set.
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
