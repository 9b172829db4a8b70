#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Event.h"
#include "engine/core/World.h"

namespace delve::engine {
namespace {

class Listener : public Component {
 public:
  std::vector<std::string>* log = nullptr;
  std::string name;
  Event<int>* event = nullptr;
  void OnValue(int v) { log->push_back(name + ":" + std::to_string(v)); }
  void OnValueAndLeave(int v) {
    OnValue(v);
    event->Unsubscribe(this, &Listener::OnValueAndLeave);
  }
  void Other(int v) { log->push_back(name + "-other:" + std::to_string(v)); }
};

struct Fixture {
  std::vector<std::string> log;
  World world;
  Event<int> event;
  Listener& Make(const std::string& name) {
    Listener& l = world.CreateObject(name).AddComponent<Listener>();
    l.log = &log;
    l.name = name;
    l.event = &event;
    return l;
  }
};

TEST(CoreEvent, RaiseCallsInSubscriptionOrderWithTheSamePayload) {
  Fixture f;
  Listener& a = f.Make("a");
  Listener& b = f.Make("b");
  f.event.Raise(1);  // nobody yet: nothing happens
  f.event.Subscribe(&a, &Listener::OnValue);
  f.event.Subscribe(&b, &Listener::OnValue);
  f.event.Subscribe(&a, &Listener::Other);
  f.event.Raise(7);
  EXPECT_EQ(f.log, (std::vector<std::string>{"a:7", "b:7", "a-other:7"}));
}

TEST(CoreEvent, DoubleRegistrationRunsTwiceAndOneUnsubscribeLeavesOne) {
  Fixture f;
  Listener& a = f.Make("a");
  Listener& b = f.Make("b");
  f.event.Subscribe(&a, &Listener::OnValue);
  f.event.Subscribe(&b, &Listener::OnValue);
  f.event.Subscribe(&a, &Listener::OnValue);
  f.event.Unsubscribe(&a, &Listener::OnValue);  // removes the most recent registration
  f.event.Unsubscribe(&b, &Listener::Other);    // not registered: no-op
  f.event.Raise(2);
  EXPECT_EQ(f.log, (std::vector<std::string>{"a:2", "b:2"}));
  f.event.Unsubscribe(&a, &Listener::OnValue);
  f.event.Unsubscribe(&b, &Listener::OnValue);
  EXPECT_EQ(f.event.RegistrationCount(), 0u);
}

TEST(CoreEvent, ChangesDuringARaiseApplyToLaterRaisesOnly) {
  Fixture f;
  Listener& a = f.Make("a");
  Listener& b = f.Make("b");
  Listener& c = f.Make("c");
  f.event.Subscribe(&a, &Listener::OnValueAndLeave);
  f.event.Subscribe(&b, &Listener::OnValue);
  int lateCalls = 0;
  f.event.Subscribe([&](int) {
    f.event.Subscribe(&c, &Listener::OnValue);
    ++lateCalls;
  });
  f.event.Raise(1);
  EXPECT_EQ(f.log, (std::vector<std::string>{"a:1", "b:1"}));
  f.log.clear();
  f.event.Raise(2);
  EXPECT_EQ(f.log, (std::vector<std::string>{"b:2", "c:2"}));
}

TEST(CoreEvent, DestroyedSubscriberIsNeverCalled) {
  Fixture f;
  Listener& a = f.Make("a");
  Listener& b = f.Make("b");
  f.event.Subscribe(&a, &Listener::OnValue);  // never unsubscribed
  f.event.Subscribe(&b, &Listener::OnValue);
  f.world.Destroy(&a.gameObject());
  f.world.Step(0.1f);
  f.event.Raise(3);
  EXPECT_EQ(f.log, (std::vector<std::string>{"b:3"}));
  f.world.Destroy(&b.gameObject());
  f.world.Step(0.1f);
  EXPECT_FALSE(f.event.HasSubscribers());
}

}  // namespace
}  // namespace delve::engine
