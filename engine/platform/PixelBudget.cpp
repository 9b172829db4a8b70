#include "engine/platform/PixelBudget.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <vector>

namespace delve::engine {

PixelBudget::PixelBudget() : PixelBudget(Options{}) {}

PixelBudget::PixelBudget(Options options) : options_(options), pixels_(options.pixels) {}

DrawingSize PixelBudget::Choose(double cssWidth, double cssHeight, double deviceRatio) const {
  if (!(cssWidth >= 1) || !(cssHeight >= 1)) return {1, 1};
  const double ratio = std::isfinite(deviceRatio) && deviceRatio > 0 ? deviceRatio : 1.0;
  const double area = cssWidth * cssHeight;
  // Scale 1/2 still reads; below it the picture is a blur.
  const double scale = std::max(0.5, std::min(ratio, std::sqrt(pixels_ / area)));
  return {std::max(1, static_cast<int>(std::lround(cssWidth * scale))),
          std::max(1, static_cast<int>(std::lround(cssHeight * scale)))};
}

bool PixelBudget::OnFrame(double ms) {
  recent_.push_back(ms);
  if (static_cast<int>(recent_.size()) > options_.window) recent_.pop_front();
  const auto isLong = [this](double frame) { return frame >= options_.longFrameMs; };
  if (std::count_if(recent_.begin(), recent_.end(), isLong) < options_.longFramesToLower ||
      pixels_ <= options_.minPixels)
    return false;
  std::vector<double> longFrames;
  std::copy_if(recent_.begin(), recent_.end(), std::back_inserter(longFrames), isLong);
  // A frame's time grows with the pixels it fills: the typical long frame says how far to go.
  auto middle = longFrames.begin() + static_cast<std::ptrdiff_t>(longFrames.size() / 2);
  std::nth_element(longFrames.begin(), middle, longFrames.end());
  const double share =
      std::clamp(options_.longFrameMs / *middle, options_.lowestShare, options_.lowerBy);
  pixels_ = std::max(options_.minPixels, pixels_ * share);
  // The frames that lowered it say nothing about the new size.
  recent_.clear();
  return true;
}

}  // namespace delve::engine
