// Draws the showcase scene offscreen through the real program and checks the picture.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"

namespace {

// Runs the built program through the shell, lets it save a screenshot, then decodes that PNG and
// tests the colour at six points. Points are fractions of the picture, and each is paired with a
// loose colour predicate so that shading may vary. The run must succeed and the picture must
// decode before any point is sampled, because sampling reads the pixel buffer directly.
struct Pixel {
  int r, g, b;
};

class Picture {
 public:
  explicit Picture(const std::string& path) {
    // The last argument forces three bytes per pixel, which At relies on; channels_ receives the
    // file's own count. A failed load returns null, which ok() reports.
    data_ = stbi_load(path.c_str(), &width_, &height_, &channels_, 3);
  }
  ~Picture() { stbi_image_free(data_); }
  bool ok() const { return data_ != nullptr; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Fractions of the picture from the top-left.
  Pixel At(double fx, double fy) const {
    // Scaling by size minus one keeps 1.0 on the last pixel. In a 540 by 960 picture, (0.12, 0.47)
    // becomes x = 64 and y = 450, at byte (450 * 540 + 64) * 3 = 729192.
    const int x = static_cast<int>(fx * (width_ - 1)), y = static_cast<int>(fy * (height_ - 1));
    const unsigned char* p = data_ + (y * width_ + x) * 3;
    return {p[0], p[1], p[2]};
  }

 private:
  unsigned char* data_ = nullptr;
  int width_ = 0, height_ = 0, channels_ = 0;
};

TEST(ShowcaseRender, ShowsEachFacilityWhereTheSceneSaysInItsColours) {
  const delve::test_support::TempDir dir("showcase");
  const auto png = dir.path() / "showcase.png";
  // The program opens GL too: no leak reports from Mesa's driver under ASan (see NoLeakCheck.cpp).
  const std::string command =
      std::string("SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0 ") + DELVE_BINARY +
      " --headless --scene scenes/showcase.json --frames 30 --screenshot " + png.string() +
      " > /dev/null 2>&1";
  // system() gives the shell's wait status, so zero means the program itself exited with 0.
  ASSERT_EQ(std::system(command.c_str()), 0);
  Picture picture(png.string());
  ASSERT_TRUE(picture.ok());
  EXPECT_EQ(picture.width(), 540);
  EXPECT_EQ(picture.height(), 960);
  const struct {
    const char* what;
    double x, y;
    // The lambdas capture nothing, so they convert to plain function pointers.
    bool (*looks)(Pixel);
  } checks[] = {
      {"red box on the left", 0.12, 0.47,
       [](Pixel p) { return p.r > 150 && p.g < 110 && p.b < 110; }},
      {"blue sphere on the right", 0.88, 0.40, [](Pixel p) { return p.b > 150 && p.r < 110; }},
      {"orange button at the top", 0.35, 0.13,
       [](Pixel p) { return p.r > 200 && p.g > 100 && p.g < 180 && p.b < 90; }},
      {"dark sky behind the title", 0.05, 0.02,
       [](Pixel p) { return p.r < 60 && p.g < 60 && p.b < 60; }},
      {"brown floor below", 0.5, 0.95, [](Pixel p) { return p.r > p.b + 20 && p.r < 160; }},
      {"joystick handle in the lower half", 0.5, 0.75,
       [](Pixel p) { return p.r > 200 && p.g > 200 && p.b > 200; }},
  };
  for (const auto& c : checks) {
    const Pixel p = picture.At(c.x, c.y);
    EXPECT_TRUE(c.looks(p)) << c.what << ": got " << p.r << "," << p.g << "," << p.b;
  }
}

}  // namespace
