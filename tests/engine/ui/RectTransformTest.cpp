#include <gtest/gtest.h>

#include <cmath>

#include "UiFixture.h"
#include "engine/ui/RectTransform.h"

namespace delve::engine {
namespace {

using testing::UiFixture;

void ExpectRect(const Rect& got, const Rect& want) {
  EXPECT_NEAR(got.x, want.x, 1e-3f);
  EXPECT_NEAR(got.y, want.y, 1e-3f);
  EXPECT_NEAR(got.width, want.width, 1e-3f);
  EXPECT_NEAR(got.height, want.height, 1e-3f);
}

TEST(RectTransformTest, AnchorsPivotAndSizeOnTheCanvas) {
  struct Case {
    const char* what;
    Vec2 anchorMin, anchorMax, pivot, position, size;
    Rect expected;
  };
  const Case cases[] = {
      {"centred",
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0, 0},
       {100, 100},
       {490, 910, 100, 100}},
      {"bottom-left", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {50, 60}, {10, 20, 50, 60}},
      {"top-right, pivot at its corner",
       {1, 1},
       {1, 1},
       {1, 1},
       {-10, -10},
       {100, 50},
       {970, 1860, 100, 50}},
      {"centre anchor, pivot at its left",
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0, 0.5f},
       {0, 100},
       {200, 40},
       {540, 1040, 200, 40}},
      {"stretched with a margin",
       {0, 0},
       {1, 1},
       {0.5f, 0.5f},
       {0, 0},
       {-20, -40},
       {10, 20, 1060, 1880}},
      {"bottom strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 30}, {0, 200}, {0, 30, 1080, 200}},
      {"lower half", {0, 0}, {1, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0, 1080, 960}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UiFixture ui;
    auto& rt = ui.world.CreateObject("e", &ui.canvasObject).AddComponent<RectTransform>();
    rt.anchorMin = c.anchorMin;
    rt.anchorMax = c.anchorMax;
    rt.pivot = c.pivot;
    rt.anchoredPosition = c.position;
    rt.sizeDelta = c.size;
    ExpectRect(rt.ScreenRect(), c.expected);
  }
}

TEST(RectTransformTest, NestedElementsAndScaleAboutThePivot) {
  UiFixture ui;
  GameObject& panel = ui.Element("panel", {100, 200}, {400, 300});
  // A child stretched over the right half of the panel, through an object without a rect.
  GameObject& group = ui.world.CreateObject("group", &panel);
  auto& half = ui.world.CreateObject("half", &group).AddComponent<RectTransform>();
  half.anchorMin = {0.5f, 0};
  half.anchorMax = {1, 1};
  half.sizeDelta = {0, 0};
  ExpectRect(half.ScreenRect(), {300, 200, 200, 300});

  // Scaling the panel by half about its pivot (its bottom-left corner) halves everything under it.
  panel.transform().SetLocalScale({0.5f, 0.5f, 1});
  ExpectRect(panel.GetComponent<RectTransform>()->ScreenRect(), {100, 200, 200, 150});
  ExpectRect(half.ScreenRect(), {200, 200, 100, 150});

  // A zero scale about a centred pivot collapses the element onto its centre.
  auto& centred = ui.world.CreateObject("dot", &ui.canvasObject).AddComponent<RectTransform>();
  centred.gameObject().transform().SetLocalScale({0, 0, 1});
  ExpectRect(centred.ScreenRect(), {540, 960, 0, 0});
}

TEST(RectTransformTest, CanvasScalesFromItsReferenceResolution) {
  UiFixture ui;
  ui.input.SetScreenSize({540, 960});
  auto& rt = ui.world.CreateObject("e", &ui.canvasObject).AddComponent<RectTransform>();
  ExpectRect(rt.ScreenRect(), {245, 455, 50, 50});

  struct Case {
    float match;
    float scale;
  };
  // A taller phone: 1080x2400.
  for (const Case c : {Case{0, 1}, Case{1, 1.25f}, Case{0.5f, std::sqrt(1.25f)}}) {
    ui.canvas.matchWidthOrHeight = c.match;
    EXPECT_NEAR(ui.canvas.ScaleFactor({1080, 2400}), c.scale, 1e-5f) << c.match;
  }
  // Fitted inside, a landscape screen shows the whole portrait layout, by its height.
  ui.canvas.matchWidthOrHeight = 0;
  ui.canvas.fitInside = true;
  EXPECT_NEAR(ui.canvas.ScaleFactor({1920, 1080}), 0.5625f, 1e-5f);
  EXPECT_NEAR(ui.canvas.ScaleFactor({1080, 2400}), 1.0f, 1e-5f) << "portrait phones unchanged";
  // By the short side, a screen turned either way keeps its elements' size.
  ui.canvas.matchShortSide = true;
  for (const Vec2& screen : {Vec2(540, 960), Vec2(960, 540), Vec2(540, 1170), Vec2(1170, 540)})
    EXPECT_NEAR(ui.canvas.ScaleFactor(screen), 0.5f, 1e-5f) << screen.x << "x" << screen.y;
  ui.input.SetScreenSize({960, 540});
  const Rect root = ui.canvas.RootFrame().rect;
  EXPECT_NEAR(root.width, 1920, 1e-3f);
  EXPECT_NEAR(root.height, 1080, 1e-3f);
}

}  // namespace
}  // namespace delve::engine
