#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/RefList.h"
#include "engine/core/World.h"

namespace delve::engine {
namespace {

// Records every callback as "<name>.<callback>" into a shared log.
class Probe : public Component {
 public:
  explicit Probe(std::vector<std::string>* log = nullptr, std::string name = "")
      : log_(log), name_(std::move(name)) {}
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void OnDisable() override { Note("OnDisable"); }
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); }
  void OnDestroy() override { Note("OnDestroy"); }
  std::function<void()> onStart;

 private:
  void Note(const char* what) {
    if (log_) log_->push_back(name_ + "." + what);
  }
  std::vector<std::string>* log_;
  std::string name_;
};

class Marker : public Component {};

std::vector<std::string> Filter(const std::vector<std::string>& log, const std::string& suffix) {
  std::vector<std::string> out;
  for (const auto& e : log) {
    if (e.size() >= suffix.size() &&
        e.compare(e.size() - suffix.size(), suffix.size(), suffix) == 0)
      out.push_back(e);
  }
  return out;
}

TEST(CoreLifecycle, AwakeAndEnableAtOnceStartNextFrameParentBeforeChild) {
  std::vector<std::string> log;  // outlives the world: OnDestroy writes to it
  World world;
  GameObject& parent = world.CreateObject("parent");
  parent.AddComponent<Probe>(&log, "p");
  GameObject& child = world.CreateObject("child", &parent);
  child.AddComponent<Probe>(&log, "c");
  EXPECT_EQ(log, (std::vector<std::string>{"p.Awake", "p.OnEnable", "c.Awake", "c.OnEnable"}));
  world.Step(1 / 60.f);
  EXPECT_EQ(Filter(log, "Start"), (std::vector<std::string>{"p.Start", "c.Start"}));
  // Start comes before the first Update of the same frame.
  EXPECT_EQ(log[4], "p.Start");
  EXPECT_EQ(log[6], "p.Update");
}

TEST(CoreLifecycle, DormantHierarchyRunsEveryAwakeBeforeAnyEnable) {
  std::vector<std::string> log;  // outlives the world: OnDestroy writes to it
  World world;
  GameObject& root = world.CreateObject("root", nullptr, /*dormant=*/true);
  root.AddComponent<Probe>(&log, "r");
  GameObject& child = world.CreateObject("child", &root, true);
  child.AddComponent<Probe>(&log, "c");
  EXPECT_TRUE(log.empty());
  world.Awaken(root);
  EXPECT_EQ(log, (std::vector<std::string>{"r.Awake", "c.Awake", "r.OnEnable", "c.OnEnable"}));
}

TEST(CoreLifecycle, InactiveObjectGetsNoCallbacksAndStartsWhenFirstActive) {
  std::vector<std::string> log;  // outlives the world: OnDestroy writes to it
  World world;
  GameObject& o = world.CreateObject("o");
  o.SetActive(false);
  o.AddComponent<Probe>(&log, "o");
  for (int i = 0; i < 3; ++i) world.Step(1 / 60.f);
  EXPECT_TRUE(log.empty());
  o.SetActive(true);
  world.Step(1 / 60.f);
  EXPECT_EQ(log, (std::vector<std::string>{"o.Awake", "o.OnEnable", "o.Start", "o.Update"}));
  log.clear();
  o.SetActive(false);
  world.Step(1 / 60.f);
  EXPECT_EQ(log, (std::vector<std::string>{"o.OnDisable"}));
}

TEST(CoreLifecycle, SwitchedOffBeforeItsStartItStartsWhenSwitchedOnAgain) {
  // Awoken while live, switched off before the first frame, switched on some frames later.
  for (const bool byObject : {true, false}) {
    std::vector<std::string> log;
    World world;
    GameObject& o = world.CreateObject("o");
    Probe& probe = o.AddComponent<Probe>(&log, "o");
    if (byObject)
      o.SetActive(false);
    else
      probe.SetEnabled(false);
    for (int i = 0; i < 3; ++i) world.Step(1 / 60.f);
    EXPECT_EQ(log, (std::vector<std::string>{"o.Awake", "o.OnEnable", "o.OnDisable"})) << byObject;
    log.clear();
    if (byObject)
      o.SetActive(true);
    else
      probe.SetEnabled(true);
    world.Step(1 / 60.f);
    EXPECT_EQ(log, (std::vector<std::string>{"o.OnEnable", "o.Start", "o.Update"})) << byObject;
  }
}

TEST(CoreLifecycle, DestroyHappensAtTheEndOfTheFrameAndHandlesGoMissing) {
  std::vector<std::string> log;  // outlives the world: OnDestroy writes to it
  World world;
  GameObject& o = world.CreateObject("o");
  Probe& probe = o.AddComponent<Probe>(&log, "o");
  GameObject& child = world.CreateObject("child", &o);
  Ref<GameObject> objectRef(&o);
  Ref<Probe> probeRef(&probe);
  Ref<GameObject> childRef(&child);
  world.Step(1 / 60.f);
  world.Destroy(&o);
  EXPECT_TRUE(objectRef);  // still there until the frame ends
  log.clear();
  world.Step(1 / 60.f);
  EXPECT_EQ(log, (std::vector<std::string>{"o.Update", "o.OnDisable", "o.OnDestroy"}));
  EXPECT_FALSE(objectRef);
  EXPECT_FALSE(probeRef);
  EXPECT_FALSE(childRef);
  EXPECT_TRUE(objectRef.IsMissing());
  EXPECT_EQ(world.ObjectCount(), 0u);
}

TEST(CoreLifecycle, DelayedDestroyWaitsForGameTime) {
  World world;
  GameObject& o = world.CreateObject("o");
  Ref<GameObject> ref(&o);
  world.Destroy(&o, 0.5f);
  int frames = 0;
  while (ref && frames < 100) {
    world.Step(0.1f);
    ++frames;
  }
  EXPECT_EQ(frames, 5);
}

TEST(CoreLifecycle, SearchFollowsHierarchyOrder) {
  World world;
  GameObject& a = world.CreateObject("a");
  GameObject& a1 = world.CreateObject("a1", &a);
  GameObject& b = world.CreateObject("b");
  Marker& mb = b.AddComponent<Marker>();
  Marker& ma1 = a1.AddComponent<Marker>();
  a1.SetTag("Gem");
  b.SetTag("Gem");
  EXPECT_EQ(world.FindObjectOfType<Marker>(), &ma1);
  EXPECT_EQ(world.FindObjectsOfType<Marker>(), (std::vector<Marker*>{&ma1, &mb}));
  EXPECT_EQ(world.FindWithTag("Gem"), &a1);
  EXPECT_EQ(a.GetComponentInChildren<Marker>(), &ma1);
  EXPECT_EQ(a1.GetComponentInParent<Marker>(), &ma1);
  EXPECT_EQ(a.FindChild("a1"), &a1);
  a1.SetActive(false);
  EXPECT_EQ(world.FindWithTag("Gem"), &b);
  EXPECT_EQ(a.GetComponentInChildren<Marker>(), nullptr);
  EXPECT_EQ(a.GetComponentInChildren<Marker>(true), &ma1);
}

TEST(CoreLifecycle, RememberedSearchesSeeEveryChangeOfTheScene) {
  // Searches are kept between frames; each kind of change must show in the next answer.
  World world;
  GameObject& a = world.CreateObject("a");
  GameObject& b = world.CreateObject("b");
  Marker& ma = a.AddComponent<Marker>();
  EXPECT_EQ(world.FindObjectsOfType<Marker>(), (std::vector<Marker*>{&ma}));
  EXPECT_EQ(world.FindWithTag("Gem"), nullptr);
  Marker& mb = b.AddComponent<Marker>();
  b.SetTag("Gem");
  EXPECT_EQ(world.FindObjectsOfType<Marker>(), (std::vector<Marker*>{&ma, &mb}));
  EXPECT_EQ(world.FindWithTag("Gem"), &b);
  b.transform().SetParent(&a.transform());  // still a's subtree after a's own marker
  a.transform().SetParent(&b.transform());  // refused: would make a cycle
  EXPECT_EQ(world.FindObjectsOfType<Marker>(), (std::vector<Marker*>{&ma, &mb}));
  ma.SetEnabled(false);
  EXPECT_EQ(world.FindObjectsOfType<Marker>(), (std::vector<Marker*>{&mb}));
  EXPECT_EQ(world.FindObjectsOfType<Marker>(true), (std::vector<Marker*>{&ma, &mb}));
  b.SetActive(false);
  EXPECT_TRUE(world.FindObjectsOfType<Marker>().empty());
  EXPECT_EQ(world.FindWithTag("Gem"), nullptr);
  b.SetActive(true);
  b.SetTag("Rock");
  EXPECT_EQ(world.FindWithTag("Gem"), nullptr);
  EXPECT_EQ(world.FindObjectOfType<Marker>(), &mb);
  world.Destroy(&b);
  world.Step(0.0f);
  EXPECT_EQ(world.FindObjectOfType<Marker>(), nullptr);
}

// Runs an action once from its own Update.
class Toggle : public Component {
 public:
  std::function<void()> action;
  void Update() override {
    if (action) std::exchange(action, nullptr)();
  }
};

TEST(CoreLifecycle, SwitchedOnAgainItUpdatesInCreationOrderFromItsPlace) {
  // Components switched off leave the per-frame lists; switched on again they must be called
  // as if they had stayed: this frame when their place is still ahead, next frame when passed.
  std::vector<std::string> log;  // outlives the world: OnDisable writes to it
  World world;
  Toggle& first = world.CreateObject("first").AddComponent<Toggle>();
  Probe& a = world.CreateObject("a").AddComponent<Probe>(&log, "a");
  Probe& b = world.CreateObject("b").AddComponent<Probe>(&log, "b");
  Probe& c = world.CreateObject("c").AddComponent<Probe>(&log, "c");
  Toggle& last = world.CreateObject("last").AddComponent<Toggle>();
  world.Step(0.1f);
  const auto updates = [&] {
    log.clear();
    world.Step(0.1f);
    return Filter(log, ".Update");
  };
  b.gameObject().SetActive(false);
  a.SetEnabled(false);
  updates();
  EXPECT_EQ(updates(), (std::vector<std::string>{"c.Update"}));

  // From the last component: a and b are behind it, so they wait for the next frame.
  last.action = [&] {
    b.gameObject().SetActive(true);
    a.SetEnabled(true);
  };
  EXPECT_EQ(updates(), (std::vector<std::string>{"c.Update"}));
  EXPECT_EQ(updates(), (std::vector<std::string>{"a.Update", "b.Update", "c.Update"}));

  // From the first: all three are ahead of it and run this frame, in order.
  a.SetEnabled(false);
  c.gameObject().SetActive(false);
  updates();
  EXPECT_EQ(updates(), (std::vector<std::string>{"b.Update"}));
  first.action = [&] {
    c.gameObject().SetActive(true);
    a.SetEnabled(true);
  };
  EXPECT_EQ(updates(), (std::vector<std::string>{"a.Update", "b.Update", "c.Update"}));
}

TEST(CoreLifecycle, WorldPlacementSurvivesReparenting) {
  World world;
  GameObject& parent = world.CreateObject("parent");
  parent.transform().SetPosition({10, 0, 0});
  parent.transform().SetEulerAngles({0, 90, 0});
  GameObject& o = world.CreateObject("o");
  o.transform().SetPosition({10, 0, 5});
  o.transform().SetParent(&parent.transform(), true);
  const Vec3 p = o.transform().position();
  EXPECT_NEAR(p.x, 10, 1e-4);
  EXPECT_NEAR(p.z, 5, 1e-4);
  // Yaw 90 turns +Z into +X: a world offset of +5 Z is a local offset of -5 X.
  EXPECT_NEAR(o.transform().localPosition().x, -5, 1e-4);
  EXPECT_EQ(world.Roots().size(), 1u);
}

TEST(CoreLifecycle, ComponentAddedDuringUpdateStartsNextFrame) {
  std::vector<std::string> log;  // outlives the world: OnDestroy writes to it
  World world;
  GameObject& o = world.CreateObject("o");
  class Spawner : public Component {
   public:
    explicit Spawner(std::vector<std::string>* l) : log(l) {}
    void Update() override {
      if (!done) gameObject().AddComponent<Probe>(log, "late");
      done = true;
    }
    std::vector<std::string>* log;
    bool done = false;
  };
  o.AddComponent<Spawner>(&log);
  world.Step(1 / 60.f);
  EXPECT_EQ(log, (std::vector<std::string>{"late.Awake", "late.OnEnable"}));
  world.Step(1 / 60.f);
  EXPECT_EQ(log.at(2), "late.Start");
}

TEST(CoreLifecycle, FixedStepsFollowGameTime) {
  World world;
  class Counter : public Component {
   public:
    void FixedUpdate() override {
      ++steps;
      dt = world().time().deltaTime;
    }
    int steps = 0;
    float dt = 0;
  };
  Counter& c = world.CreateObject("o").AddComponent<Counter>();
  for (int i = 0; i < 60; ++i) world.Step(1 / 60.f);
  EXPECT_NEAR(c.steps, 50, 1);  // one second of 0.02 s steps
  EXPECT_FLOAT_EQ(c.dt, 0.02f);
}

// What a subsystem keeps of its enabled components: order of adding, once each, and neither the
// removed nor the destroyed after a prune (a new one may take a destroyed one's address).
TEST(RefListTest, KeepsAddingOrderAndDropsTheRemovedAndTheDestroyed) {
  World world;
  RefList<Marker> list;
  std::vector<Marker*> m;
  for (const char* name : {"a", "b", "c", "d"}) {
    m.push_back(&world.CreateObject(name).AddComponent<Marker>());
    list.Add(*m.back());
  }
  const auto names = [&] {
    list.Prune();
    std::vector<std::string> out;
    for (const Ref<Marker>& r : list.Items()) out.push_back(r.get() ? r->gameObject().name() : "?");
    return out;
  };
  list.Add(*m[0]);  // listed already
  list.Remove(*m[1]);
  list.Add(*m[1]);  // back, at the end
  list.Remove(*m[2]);
  EXPECT_EQ(names(), (std::vector<std::string>{"a", "d", "b"}));
  world.DestroyImmediate(m[3]->gameObject());  // gone without being removed
  Marker& e = world.CreateObject("e").AddComponent<Marker>();
  list.Add(e);
  list.Add(*m[2]);
  EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "e", "c"}));
  list.Remove(*m[0]);
  list.Remove(e);
  EXPECT_EQ(names(), (std::vector<std::string>{"b", "c"}));
}

}  // namespace
}  // namespace delve::engine
