/*
 * Pins down how an event treats its receivers: calling order, changes made during a raise, and
 * what ends a registration. Listeners write their name and the payload to a shared log, and most
 * tests compare that log with the exact expected sequence. A registration ends through its
 * Subscription, through Unsubscribe or Clear, or with the receiver's removal from the World. Tests
 * keep each Subscription in a variable, a set or the listener itself, since dropping it ends the
 * registration.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/World.h"

namespace delve::engine {
namespace {

// The pointers start out null, so log must be set before any handler runs, and event too before
// OnValueAndLeave.
class Listener : public Component {
 public:
  std::vector<std::string>* log = nullptr;
  std::string name;
  Event<int>* event = nullptr;
  Subscription own;  // set by tests that let the listener drop itself
  void OnValue(int v) { log->push_back(name + ":" + std::to_string(v)); }
  void OnValueAndLeave(int v) {
    OnValue(v);
    event->Unsubscribe(this, &Listener::OnValueAndLeave);
  }
  void Other(int v) { log->push_back(name + "-other:" + std::to_string(v)); }
};

// Members are destroyed in reverse order: the event goes first, then the world with its listeners,
// whose own subscriptions may therefore outlive the event. The log goes last.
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
  SubscriptionSet subs;
  subs.Add(f.event.Subscribe(&a, &Listener::OnValue));
  subs.Add(f.event.Subscribe(&b, &Listener::OnValue));
  subs.Add(f.event.Subscribe(&a, &Listener::Other));
  f.event.Raise(7);
  // Order follows the registrations, not the receivers, so a's second handler runs after b.
  EXPECT_EQ(f.log, (std::vector<std::string>{"a:7", "b:7", "a-other:7"}));
  subs.Clear();
  EXPECT_EQ(f.event.RegistrationCount(), 0u);
  EXPECT_FALSE(f.event.HasSubscribers());
}

TEST(CoreEvent, DoubleRegistrationRunsTwiceAndOneUnsubscribeLeavesOne) {
  Fixture f;
  Listener& a = f.Make("a");
  Listener& b = f.Make("b");
  Subscription a1 = f.event.Subscribe(&a, &Listener::OnValue);
  Subscription b1 = f.event.Subscribe(&b, &Listener::OnValue);
  Subscription a2 = f.event.Subscribe(&a, &Listener::OnValue);
  f.event.Unsubscribe(&a, &Listener::OnValue);  // removes the most recent registration (a2's)
  f.event.Unsubscribe(&b, &Listener::Other);    // not registered: no-op
  f.event.Raise(2);
  // The order shows which one went: had the first registration of a been removed, b would come
  // before a.
  EXPECT_EQ(f.log, (std::vector<std::string>{"a:2", "b:2"}));
  a2.Reset();  // already gone: must not take a1 with it
  EXPECT_EQ(f.event.RegistrationCount(), 2u);
  // Move assignment first ends the registration the target holds, so only b is left.
  a1 = std::move(b1);  // a1's registration ends, b's moves over
  f.log.clear();
  f.event.Raise(3);
  EXPECT_EQ(f.log, (std::vector<std::string>{"b:3"}));
}

TEST(CoreEvent, ChangesDuringARaiseFollowTheDocumentedRules) {
  Fixture f;
  Listener& a = f.Make("a");
  Listener& b = f.Make("b");
  Listener& c = f.Make("c");
  Listener& d = f.Make("d");
  SubscriptionSet subs;
  subs.Add(f.event.Subscribe(&a, &Listener::OnValueAndLeave));  // leaves after running
  subs.Add(f.event.Subscribe(&b, &Listener::OnValue));
  Subscription late;
  subs.Add(f.event.Subscribe([&](int v) {
    // The guard keeps the nested raise, which runs this callback again, from subscribing c twice.
    // The test on v below ends the nesting after one level.
    if (!late.Holds()) late = f.event.Subscribe(&c, &Listener::OnValue);  // from the next raise
    if (v == 1) f.event.Raise(10);  // a nested raise does not see c either
    d.own.Reset();                  // d has not run yet: skipped now, and from then on
  }));
  d.own = f.event.Subscribe(&d, &Listener::OnValue);
  f.event.Raise(1);
  // The nested raise finds a already gone, so b logs 10; it also drops d before the outer raise
  // gets there.
  EXPECT_EQ(f.log, (std::vector<std::string>{"a:1", "b:1", "b:10"}));
  f.log.clear();
  f.event.Raise(2);
  EXPECT_EQ(f.log, (std::vector<std::string>{"b:2", "c:2"}));
  // Left are b, the lambda and c.
  EXPECT_EQ(f.event.RegistrationCount(), 3u);
}

TEST(CoreEvent, ClearDuringARaiseStopsTheRestAndLeavesSubscriptionsHarmless) {
  Fixture f;
  Listener& a = f.Make("a");
  Subscription clear = f.event.Subscribe([&](int) { f.event.Clear(); });
  Subscription after = f.event.Subscribe(&a, &Listener::OnValue);
  f.event.Raise(1);
  EXPECT_TRUE(f.log.empty());
  EXPECT_EQ(f.event.RegistrationCount(), 0u);
  Subscription again = f.event.Subscribe(&a, &Listener::OnValue);
  // Removal goes by registration, not by receiver and handler; otherwise this would take away the
  // new one, which has the same pair.
  after.Reset();  // its id is gone; the new registration stays
  f.event.Raise(2);
  EXPECT_EQ(f.log, (std::vector<std::string>{"a:2"}));
}

TEST(CoreEvent, AComponentsMemberSubscriptionEndsWithIt) {
  Fixture f;
  Listener& a = f.Make("a");
  Listener& b = f.Make("b");
  a.own = f.event.Subscribe(&a, &Listener::OnValue);
  b.own = f.event.Subscribe(&b, &Listener::OnValue);
  f.world.Destroy(&a.gameObject());
  // Destroy only marks the object until the next Step, so a:3 is still logged while a:4 is not.
  f.event.Raise(3);  // destruction requested, not yet carried out: a still runs
  f.world.Step(0.1f);
  f.event.Raise(4);
  EXPECT_EQ(f.log, (std::vector<std::string>{"a:3", "b:3", "b:4"}));
  EXPECT_EQ(f.event.RegistrationCount(), 1u);
  f.world.Destroy(&b.gameObject());
  f.world.Step(0.1f);
  EXPECT_EQ(f.event.RegistrationCount(), 0u);
}

TEST(CoreEvent, ADestroyedReceiverKeptAliveElsewhereIsSkipped) {
  Fixture f;
  Listener& a = f.Make("a");
  const std::shared_ptr<Object> held = a.shared_from_this();  // outlives the world's removal
  Subscription s = f.event.Subscribe(&a, &Listener::OnValue);
  f.world.Destroy(&a.gameObject());
  f.world.Step(0.1f);
  // The held pointer keeps the listener's memory and s is never reset, so the event has to notice
  // the removal from the world itself rather than wait for a destructor.
  EXPECT_FALSE(f.event.HasSubscribers());
  f.event.Raise(5);
  EXPECT_TRUE(f.log.empty());
}

TEST(CoreEvent, ReceiversTheWorldDoesNotOwnAreCalledWhileTheirSubscriptionLives) {
  std::vector<std::string> log;
  Event<int> event;
  Listener loose;  // a component outside any world
  loose.log = &log;
  loose.name = "loose";
  struct Plain {
    std::vector<std::string>* log;
    void On(int v) { log->push_back("plain:" + std::to_string(v)); }
  } plain{&log};
  // No world tracks these receivers, so their subscriptions must end before they do. Declared
  // last, s1 and s2 are destroyed first.
  Subscription s1 = event.Subscribe(&loose, &Listener::OnValue);
  Subscription s2 = event.Subscribe(&plain, &Plain::On);
  EXPECT_TRUE(event.HasSubscribers());
  event.Raise(1);
  s1.Reset();
  event.Raise(2);
  EXPECT_EQ(log, (std::vector<std::string>{"loose:1", "plain:1", "plain:2"}));
}

TEST(CoreEvent, ASubscriptionMayOutliveItsEvent) {
  Subscription s;
  {
    Event<int> event;
    // The event dies at the end of this block while s still refers to its registration, so Reset
    // must cope with an event that is gone.
    s = event.Subscribe([](int) {});
  }
  s.Reset();  // nothing to remove from, and no crash
  EXPECT_FALSE(s.Holds());
}

}  // namespace
}  // namespace delve::engine
