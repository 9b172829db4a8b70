// World placement is cached per transform; whatever moves, the values read must equal the ones
// computed from the local values up the chain.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/World.h"

namespace delve::engine {
namespace {

Mat4 FromScratch(const Transform& t) {
  return t.parent() != nullptr ? FromScratch(*t.parent()) * t.localMatrix() : t.localMatrix();
}

void ExpectFresh(const Transform& t, const std::string& step) {
  const Mat4 expected = FromScratch(t);
  const Mat4 cached = t.localToWorldMatrix();
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(cached[c][r], expected[c][r], 1e-5f) << step;
  }
  const Vec3 p = t.position();
  EXPECT_NEAR(p.x, expected[3][0], 1e-5f) << step;
  EXPECT_NEAR(p.y, expected[3][1], 1e-5f) << step;
  EXPECT_NEAR(p.z, expected[3][2], 1e-5f) << step;
  // The world rotation turns +Z the way the matrix does (scale aside).
  const Vec3 forward = glm::normalize(Vec3(expected * Vec4(0, 0, 1, 0)));
  const Vec3 cachedForward = t.forward();
  EXPECT_NEAR(glm::dot(forward, cachedForward), 1.0f, 1e-4f) << step;
}

TEST(TransformCache, ReadValuesFollowEveryChangeUpTheChain) {
  World world;
  GameObject& root = world.CreateObject("root");
  GameObject& mid = world.CreateObject("mid", &root);
  GameObject& leaf = world.CreateObject("leaf", &mid);
  GameObject& other = world.CreateObject("other");
  other.transform().SetLocalPosition({-3, 0, 7});
  other.transform().SetLocalEulerAngles({0, 45, 0});
  leaf.transform().SetLocalPosition({0, 0, 1});
  Transform& l = leaf.transform();

  const std::vector<std::pair<std::string, std::function<void()>>> steps = {
      {"root moved",
       [&] {
         root.transform().SetLocalPosition({5, 1, -2});
       }},
      {"mid turned",
       [&] {
         mid.transform().SetLocalEulerAngles({0, 90, 0});
       }},
      {"root scaled",
       [&] {
         root.transform().SetLocalScale({2, 2, 2});
       }},
      {"leaf placed in world",
       [&] {
         l.SetPosition({1, 2, 3});
       }},
      {"root turned",
       [&] {
         root.transform().SetRotation(EulerToQuat({10, 30, 0}));
       }},
      {"leaf moved under other", [&] { l.SetParent(&other.transform(), false); }},
      {"other moved",
       [&] {
         other.transform().SetLocalPosition({4, 0, 4});
       }},
      {"mid moved, leaf away",
       [&] {
         mid.transform().SetLocalPosition({9, 9, 9});
       }},
      {"leaf back, world kept", [&] { l.SetParent(&mid.transform(), true); }},
      {"leaf made a root", [&] { l.SetParent(nullptr, true); }},
      {"leaf under mid again", [&] { l.SetParent(&mid.transform(), false); }},
      {"mid moved",
       [&] {
         mid.transform().SetLocalPosition({-1, 0, 2});
       }},
  };
  ExpectFresh(l, "start");
  for (const auto& [name, change] : steps) {
    change();
    ExpectFresh(l, name);
    ExpectFresh(mid.transform(), name);
  }
  // A world placement survives the re-parenting that was asked to keep it.
  const Vec3 before = l.position();
  l.SetParent(&other.transform(), true);
  EXPECT_NEAR(glm::distance(l.position(), before), 0.0f, 1e-4f);
}

}  // namespace
}  // namespace delve::engine

namespace delve::engine {
namespace {

std::vector<std::string> Taken(World& world, int slot) {
  std::vector<std::string> names;
  world.TakeMovedTransforms(slot, [&](Transform& t) { names.push_back(t.gameObject().name()); });
  return names;
}

TEST(TransformWatchTest, ListsEachWatchedTransformOnceAfterAnyWriteThatMovesIt) {
  World world;
  const int a = world.OpenTransformWatch();
  const int b = world.OpenTransformWatch();
  GameObject& root = world.CreateObject("root");
  GameObject& child = world.CreateObject("child", &root);
  GameObject& grandchild = world.CreateObject("grandchild", &child);
  GameObject& other = world.CreateObject("other");
  world.WatchTransform(grandchild.transform(), a);
  world.WatchTransform(other.transform(), a);
  world.WatchTransform(grandchild.transform(), b);
  EXPECT_EQ(Taken(world, a), (std::vector<std::string>{"grandchild", "other"}));  // at once
  EXPECT_TRUE(Taken(world, a).empty());

  // Two writes to an ancestor before the slot is read: listed once, in both slots.
  root.transform().SetPosition({1, 0, 0});
  child.transform().SetLocalScale({2, 2, 2});
  EXPECT_EQ(Taken(world, a), (std::vector<std::string>{"grandchild"}));
  root.transform().SetLocalRotation(EulerToQuat({0, 90, 0}));
  EXPECT_EQ(Taken(world, a), (std::vector<std::string>{"grandchild"}));
  // Slot b was not read in between: still listed once.
  EXPECT_EQ(Taken(world, b), (std::vector<std::string>{"grandchild"}));

  // Re-parenting moves it; reading its placement elsewhere in between changes nothing.
  (void)grandchild.transform().position();
  grandchild.transform().SetParent(&other.transform(), false);
  EXPECT_EQ(Taken(world, a), (std::vector<std::string>{"grandchild"}));
  other.transform().SetPosition({0, 3, 0});
  (void)grandchild.transform().localToWorldMatrix();
  root.transform().SetPosition({5, 0, 0});  // no longer an ancestor
  EXPECT_EQ(Taken(world, a), (std::vector<std::string>{"other", "grandchild"}));

  // Once unwatched it is neither listed nor left in the list.
  other.transform().SetPosition({0, 4, 0});
  world.UnwatchTransform(other.transform(), a);
  world.UnwatchTransform(grandchild.transform(), a);
  EXPECT_TRUE(Taken(world, a).empty());
  other.transform().SetPosition({0, 5, 0});
  EXPECT_TRUE(Taken(world, a).empty());
  EXPECT_EQ(Taken(world, b), (std::vector<std::string>{"grandchild"}));
}

// Bodies are switched off and objects destroyed while they are listed (a level's gems hidden at
// start, a level torn down): their entries go, and the others keep their order.
TEST(TransformWatchTest, UnwatchingListedTransformsKeepsTheRestInOrder) {
  World world;
  const int slot = world.OpenTransformWatch();
  std::vector<GameObject*> objects;
  for (const char* name : {"a", "b", "c", "d"}) {
    objects.push_back(&world.CreateObject(name));
    world.WatchTransform(objects.back()->transform(), slot);
  }
  Taken(world, slot);
  for (GameObject* o : objects) o->transform().SetPosition({1, 0, 0});
  world.UnwatchTransform(objects[1]->transform(), slot);
  world.UnwatchTransform(objects[3]->transform(), slot);
  world.DestroyImmediate(*objects[1]);
  world.WatchTransform(world.CreateObject("e").transform(), slot);
  world.WatchTransform(objects[3]->transform(), slot);  // listed again, at the end
  EXPECT_EQ(Taken(world, slot), (std::vector<std::string>{"a", "c", "e", "d"}));
  objects[2]->transform().SetPosition({2, 0, 0});
  objects[0]->transform().SetPosition({2, 0, 0});
  EXPECT_EQ(Taken(world, slot), (std::vector<std::string>{"c", "a"}));
}

}  // namespace
}  // namespace delve::engine
