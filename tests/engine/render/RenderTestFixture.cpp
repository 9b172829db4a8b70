/*
 * Renders frames off screen for tests and hands them back as pixels. SetUp creates a hidden
 * window, then a headless world whose render system draws to it. Capture depends on both, passing
 * the frame through a temporary PNG.
 */
#include "RenderTestFixture.h"

#include <stb_image.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace delve::engine {

// Row 0 is the bottom, while stb_image stores the top row first: with height 960, y = 0 reads
// stored row 959.
Color Image::At(int x, int y) const {
  const size_t i = (static_cast<size_t>(height - 1 - y) * width + x) * 4;
  return {rgba[i] / 255.0f, rgba[i + 1] / 255.0f, rgba[i + 2] / 255.0f, rgba[i + 3] / 255.0f};
}

std::string ToString(Color c) {
  // Appended piece by piece: GCC 12 at -O3 misreads `"(" + std::string` (-Wrestrict).
  std::string out = "(";
  for (const float v : {c.r, c.g, c.b}) out += std::to_string(v) + ", ";
  out += std::to_string(c.a);
  out += ')';
  return out;
}

void RenderTest::SetUp() {
  // The 0 keeps a driver already set in the environment.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  try {
    window = std::make_shared<Window>(WindowOptions{.width = 540, .height = 960, .hidden = true});
  } catch (const std::exception& error) {
    // Returns from SetUp, so no world is built.
    GTEST_SKIP() << "no offscreen GL context: " << error.what();
  }
  world = std::make_unique<World>(WorldOptions{.seed = 1, .headless = true});
  render = &world->Get<RenderSystem>();
  render->SetWindow(window);
}

void RenderTest::TearDown() {
  // Destroyed while the fixture still holds the window.
  world.reset();
  window.reset();
}

std::string RenderTest::TempPath(const std::string& name) const {
  return (temp_.path() / name).string();
}

Image RenderTest::Capture() {
  const std::string path = TempPath("capture.png");
  EXPECT_TRUE(render->RenderFrame());
  EXPECT_TRUE(render->SaveScreenshot(path));
  Image image;
  int channels = 0;
  // The 4 forces RGBA output, matching the stride in At.
  unsigned char* pixels = stbi_load(path.c_str(), &image.width, &image.height, &channels, 4);
  EXPECT_NE(pixels, nullptr) << path;
  if (pixels != nullptr) {
    image.rgba.assign(pixels, pixels + static_cast<size_t>(image.width) * image.height * 4);
    stbi_image_free(pixels);
  }
  std::filesystem::remove(path);
  return image;
}

}  // namespace delve::engine
