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
