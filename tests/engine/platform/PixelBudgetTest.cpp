// The drawing size: the layout size scaled by the device ratio, but never past the pixel budget,
// and a budget that long frames lower down to its floor.
#include <gtest/gtest.h>

#include "engine/platform/PixelBudget.h"

namespace delve::engine {
namespace {

TEST(PixelBudget, ScalesByTheDeviceRatioUpToTheBudget) {
  PixelBudget::Options options;
  options.pixels = 600000;
  const PixelBudget budget(options);
  struct Case {
    double width, height, ratio;
    int wantWidth, wantHeight;
  };
  for (const Case c : {
           Case{412, 915, 1.0, 412, 915},     // at scale 1 it fits: no more than the screen has
           Case{412, 915, 2.625, 520, 1154},  // the full 1082 x 2402 would be 4x the budget
           Case{360, 800, 3.0, 520, 1155},
           Case{915, 412, 2.625, 1154, 520},  // landscape: the same pixels turned
           Case{100, 100, 0.0, 100, 100},     // a nonsense ratio counts as 1
       }) {
    const DrawingSize size = budget.Choose(c.width, c.height, c.ratio);
    EXPECT_EQ(size.width, c.wantWidth) << c.width << "x" << c.height << " @" << c.ratio;
    EXPECT_EQ(size.height, c.wantHeight) << c.width << "x" << c.height << " @" << c.ratio;
    EXPECT_LE(size.width * size.height, options.pixels * 1.01);
  }
  EXPECT_EQ(budget.Choose(0, 0, 2.0).width, 1) << "a canvas not laid out yet still gets a size";
}

TEST(PixelBudget, LongFramesLowerTheBudgetDownToTheFloor) {
  PixelBudget::Options options;
  options.pixels = 600000;
  options.minPixels = 200000;
  PixelBudget budget(options);
  // Smooth frames and the odd long one change nothing.
  for (int i = 0; i < 100; ++i) EXPECT_FALSE(budget.OnFrame(i % 20 == 0 ? 60.0 : 16.7));
  EXPECT_EQ(budget.pixels(), 600000);
  int lowered = 0;
  for (int i = 0; i < 400; ++i) lowered += budget.OnFrame(60.0) ? 1 : 0;
  EXPECT_GE(lowered, 2);
  EXPECT_EQ(budget.pixels(), 200000) << "never below the floor";
  const DrawingSize size = budget.Choose(412, 915, 2.625);
  EXPECT_LT(size.width, 412) << "below the layout size once the budget is that low";
  EXPECT_GE(size.width, 206) << "but never under half of it";
}

TEST(PixelBudget, FramesFarTooLongLowerItFurtherInOneStep) {
  // Every change of size costs a frame of its own: frames three times too long go most of the way
  // at once, frames just over the limit take the usual step.
  struct Case {
    double frameMs, wantPixels;
  };
  for (const Case c :
       {Case{40.0, 420000}, Case{102.0, 200000}, Case{68.0, 300000}, Case{1000.0, 150000}}) {
    PixelBudget::Options options;
    options.pixels = 600000;
    options.minPixels = 100000;
    PixelBudget budget(options);
    bool lowered = false;
    for (int i = 0; i < options.longFramesToLower && !lowered; ++i)
      lowered = budget.OnFrame(c.frameMs);
    EXPECT_TRUE(lowered) << c.frameMs;
    EXPECT_NEAR(budget.pixels(), c.wantPixels, 1.0) << c.frameMs << " ms frames";
  }
}

}  // namespace
}  // namespace delve::engine
