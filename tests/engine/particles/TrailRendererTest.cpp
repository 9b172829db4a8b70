#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/particles/TrailRenderer.h"

namespace delve::engine {
namespace {

constexpr float kTrailFrame = 0.1f;

TEST(TrailRendererTest, KeepsRecentPositionsAndFadesAlongThem) {
  World world{WorldOptions{.seed = 1, .headless = true}};
  GameObject& axe = world.CreateObject("Pickaxe");
  TrailRenderer& trail = axe.AddComponent<TrailRenderer>();
  trail.time = 0.3f;
  for (int i = 0; i < 10; ++i) {
    axe.transform().SetPosition({static_cast<float>(i), 0, 0});
    world.Step(kTrailFrame);
  }
  // Points no older than 0.3 s: the last four frames.
  ASSERT_EQ(trail.positionCount(), 4);
  EXPECT_FLOAT_EQ(trail.points().back().position.x, 9.0f);
  EXPECT_FLOAT_EQ(trail.points().front().position.x, 6.0f);

  EXPECT_EQ(trail.ColorAt(0.0), Color::White());
  EXPECT_FLOAT_EQ(trail.ColorAt(0.15).a, 0.5f);
  EXPECT_FLOAT_EQ(trail.WidthAt(0.15), 0.06f);
  trail.SetColor(Color::Red(), {1, 0, 0, 0});  // fight mode
  EXPECT_EQ(trail.ColorAt(0.0), Color::Red());

  // Standing still: the head follows, no new points; old ones fall away.
  for (int i = 0; i < 5; ++i) world.Step(kTrailFrame);
  EXPECT_EQ(trail.positionCount(), 1);

  // Switched off and on elsewhere: no streak from the old place.
  axe.SetActive(false);
  axe.transform().SetPosition({-50, 0, 0});
  axe.SetActive(true);
  world.Step(kTrailFrame);
  ASSERT_EQ(trail.positionCount(), 1);
  EXPECT_FLOAT_EQ(trail.points().front().position.x, -50.0f);
}

}  // namespace
}  // namespace delve::engine
