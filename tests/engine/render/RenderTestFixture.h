#pragma once
// An offscreen window (SDL_VIDEODRIVER=offscreen, Mesa) with a headless world whose
// RenderSystem draws into it on demand, and a read-back of the last frame through a screenshot.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "tests/support/TempDir.h"

namespace delve::engine {

// Readable in failure messages.
std::string ToString(Color c);

struct Image {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;  // rows top first, as in the PNG
  // Pixel (x, y) with y from the bottom, like screen coordinates; channels 0..1.
  Color At(int x, int y) const;
};

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Renders one frame, saves it as a PNG and loads it back.
  Image Capture();
  // A path in the test's own temporary folder, removed with it.
  std::string TempPath(const std::string& name) const;

  std::unique_ptr<World> world;
  std::shared_ptr<Window> window;
  RenderSystem* render = nullptr;

 private:
  test_support::TempDir temp_{"render"};
};

}  // namespace delve::engine
