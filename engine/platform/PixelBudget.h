#pragma once
// Chooses how many pixels a frame draws on a screen whose pixels are finer than its layout units
// (a phone's browser: CSS pixels times the device pixel ratio). The full device resolution can
// cost more than the GPU fills in a frame, so the drawing size is the layout size scaled by at
// most the device ratio and at most what a budget of pixels allows; frames that run long lower the
// budget, down to a floor. Each change of size costs a long frame of its own (the GPU reallocates
// the canvas), so frames far over the limit lower it in one step to about what they can afford.
#include <deque>

namespace delve::engine {

struct DrawingSize {
  int width = 0;
  int height = 0;
};

class PixelBudget {
 public:
  struct Options {
    double pixels = 600000;      // the starting budget
    double minPixels = 200000;   // never below this (nor below the layout size at scale 1/2)
    double longFrameMs = 34;     // a frame this long or longer is long
    int window = 30;             // frames looked at
    int longFramesToLower = 10;  // this many long frames in the window lower the budget
    double lowerBy = 0.7;        // the new budget, as a share of the old, at most
    double lowestShare = 0.25;   // and at least (frames many times too long)
  };

  PixelBudget();
  explicit PixelBudget(Options options);

  // The drawing size for a layout of `cssWidth` x `cssHeight` at `deviceRatio`.
  DrawingSize Choose(double cssWidth, double cssHeight, double deviceRatio) const;
  // One frame took `ms`; true when the budget was lowered (choose the size again).
  bool OnFrame(double ms);
  double pixels() const { return pixels_; }

 private:
  Options options_;
  double pixels_;
  std::deque<double> recent_;  // the last frames' times, ms
};

}  // namespace delve::engine
