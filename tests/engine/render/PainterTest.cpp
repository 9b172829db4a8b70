/*
 * Draws through the 2D painter into a real frame and checks the pixels that come back. Most tests
 * hand a drawing callback to Paint, which runs it as an overlay for one capture and returns the
 * image; painter and image both count y upwards from the bottom. Shapes, masks and pictures are
 * probed at chosen points, while text is checked by counting lit pixels or by comparing whole
 * images. Two tests at the end need no frame: they cover finding and loading a font file and
 * decoding UTF-8.
 */
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>

#include "RenderTestFixture.h"
#include "engine/render/Font.h"
#include "engine/render/GlPainter2D.h"

namespace delve::engine {
namespace {

// Allows each channel two steps of 8-bit rounding, with half a step to spare. Alpha is not
// compared.
bool Near(Color pixel, Color expected, float tolerance = 2.5f / 255.0f) {
  return std::abs(pixel.r - expected.r) <= tolerance &&
         std::abs(pixel.g - expected.g) <= tolerance && std::abs(pixel.b - expected.b) <= tolerance;
}

// No camera: the frame is cleared to black and only the overlay draws.
class PainterTest : public RenderTest {
 protected:
  // The callback runs inside Capture, so locals it captures by reference are filled in by the time
  // this returns. Removing the overlay afterwards keeps one picture's drawing out of the next when
  // a test paints several times.
  Image Paint(std::function<void(Painter2D&)> draw) {
    const int id = render->AddOverlay(std::move(draw));
    Image image = Capture();
    render->RemoveOverlay(id);
    return image;
  }
};

constexpr Color kBlack{0, 0, 0, 1};

TEST_F(PainterTest, ShapesCoverTheirPixelsOnly) {
  const Image image = Paint([](Painter2D& p) {
    EXPECT_EQ(p.ScreenSize(), Vec2(540, 960));
    p.FillRect({10, 10, 100, 50}, {0, 1, 0, 1});
    // The corner's arc is centred at (230, 40) with radius 30. The probe at (202, 12) lies 28 away
    // on both axes, about 39.6 in all, so it must stay black.
    p.FillRect({200, 10, 100, 100}, {1, 0, 0, 1}, 30.0f);
    // The probe at (440, 440) is 40 off on both axes, about 56.6 from the centre and so past the
    // radius of 50, while (400, 445) is 45 away and inside.
    p.FillCircle({400, 400}, 50, {0, 0, 1, 1});
    p.DrawRing({150, 700}, 60, 10, {1, 1, 1, 1});
    p.FillRect({10, 300, 100, 100}, {1, 1, 1, 0.5f});  // half transparent over black
  });
  EXPECT_TRUE(Near(image.At(12, 12), {0, 1, 0, 1}));
  EXPECT_TRUE(Near(image.At(108, 58), {0, 1, 0, 1}));
  EXPECT_TRUE(Near(image.At(112, 30), kBlack));
  EXPECT_TRUE(Near(image.At(250, 60), {1, 0, 0, 1}));
  EXPECT_TRUE(Near(image.At(202, 12), kBlack));  // cut off by the rounded corner
  EXPECT_TRUE(Near(image.At(400, 400), {0, 0, 1, 1}));
  EXPECT_TRUE(Near(image.At(400, 445), {0, 0, 1, 1}));
  EXPECT_TRUE(Near(image.At(440, 440), kBlack));        // inside the square, outside the circle
  EXPECT_TRUE(Near(image.At(205, 700), {1, 1, 1, 1}));  // on the ring
  EXPECT_TRUE(Near(image.At(150, 700), kBlack));        // its hole
  EXPECT_NEAR(image.At(50, 350).r, 0.5f, 0.02f);
}

TEST_F(PainterTest, TextRendersInsideItsMeasuredBox) {
  const std::string text = "Delve 123";
  Vec2 size;
  const Rect box{20, 700, 500, 80};
  const Image image = Paint([&](Painter2D& p) {
    size = p.MeasureText(text, 60, false);
    p.DrawText(box, text, 60, {1, 1, 1, 1}, TextAlign::kLeft, false);
  });
  EXPECT_GT(size.x, 200.0f);
  // The measured height is the requested text size, not the height of the tallest glyph.
  EXPECT_EQ(size.y, 60.0f);
  int lit = 0, stray = 0;
  float minX = 1e9f, maxX = -1e9f, sumY = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // Skips the faint pixels of smoothed edges, so only clearly lit ones count as text.
      if (image.At(x, y).r < 0.5f) continue;
      if (box.Contains({static_cast<float>(x), static_cast<float>(y)})) {
        ++lit;
        minX = std::min(minX, static_cast<float>(x));
        maxX = std::max(maxX, static_cast<float>(x));
        sumY += static_cast<float>(y);
      } else {
        ++stray;
      }
    }
  }
  EXPECT_GT(lit, 1000);
  EXPECT_EQ(stray, 0);
  EXPECT_LT(minX, box.x + 10);
  // The slack is for the blank space a font leaves beside a glyph: the advance width reaches a
  // little past the last lit pixel.
  EXPECT_NEAR(maxX, box.x + size.x, 8.0f);
  EXPECT_NEAR(sumY / static_cast<float>(lit), box.Center().y, 8.0f);  // vertically centred
}

TEST_F(PainterTest, TextAlignmentAndWeight) {
  float regular = 0, bold = 0;
  const Rect box{0, 400, 540, 100};
  const Image image = Paint([&](Painter2D& p) {
    regular = p.MeasureText("MMMM", 40, false).x;
    bold = p.MeasureText("MMMM", 40, true).x;
    p.DrawText(box, "MMMM", 40, {1, 1, 1, 1}, TextAlign::kRight, true);
  });
  EXPECT_GT(bold, regular);
  float maxX = 0, minX = 1e9f;
  for (int y = 400; y < 500; ++y) {
    for (int x = 0; x < 540; ++x) {
      if (image.At(x, y).r > 0.5f) {
        maxX = std::max(maxX, static_cast<float>(x));
        minX = std::min(minX, static_cast<float>(x));
      }
    }
  }
  EXPECT_GT(maxX, 530.0f);
  // Right-aligned in a box ending at x = 540, the text must start one bold width to the left of
  // that edge. Laying it out with the regular widths would put the start elsewhere.
  EXPECT_NEAR(minX, 540.0f - bold, 6.0f);
}

// A label lays its text out once and draws it again at each outline offset: the run must give
// the width MeasureText gives and draw exactly what DrawText draws wherever it is placed.
TEST_F(PainterTest, ATextRunLaidOutOnceDrawsAsDrawTextDoes) {
  struct Case {
    std::string text;
    float height;
    bool bold;
    TextAlign align;
  };
  const Case cases[] = {{"AVATAR To", 37.5f, false, TextAlign::kCenter},
                        {"need 28 more \xE2\x9D\xA4", 23.0f, true, TextAlign::kLeft},
                        {"Wy.", 61.0f, false, TextAlign::kRight}};
  for (const Case& c : cases) {
    float measured = 0.0f;
    TextRun run;
    bool laidOut = false;
    // With no width, the box is a single x that the text starts at, is centred on or ends at. The
    // fractional position would bring out any difference in rounding between the two ways of
    // drawing.
    const Rect at{270.3f, 480.6f, 0.0f, c.height};
    const Image once = Paint([&](Painter2D& p) {
      // Laying out and drawing a run are called on the OpenGL painter. Casting to a reference
      // throws if the overlay is given another kind, rather than yielding a null pointer.
      auto& gl = dynamic_cast<GlPainter2D&>(p);
      measured = gl.MeasureText(c.text, c.height, c.bold).x;
      laidOut = gl.LayoutText(c.text, c.height, c.bold, run);
      // The same offsets in the same order as in the second picture: the copies overlap, and
      // smoothed edges blend with what is already there.
      for (const Vec2& d : {Vec2(-2.5f, 0), Vec2(0, 3.25f), Vec2(0, 0)})
        gl.DrawTextRun(run, {at.x + d.x, at.y + d.y, 0.0f, c.height}, {1, 1, 1, 1}, c.align);
    });
    const Image each = Paint([&](Painter2D& p) {
      for (const Vec2& d : {Vec2(-2.5f, 0), Vec2(0, 3.25f), Vec2(0, 0)}) {
        p.DrawText({at.x + d.x, at.y + d.y, 0.0f, c.height}, c.text, c.height, {1, 1, 1, 1},
                   c.align, c.bold);
      }
    });
    ASSERT_TRUE(laidOut) << c.text;
    EXPECT_GT(measured, c.height) << c.text;
    EXPECT_EQ(run.width, measured) << c.text;
    EXPECT_FALSE(run.glyphs.empty()) << c.text;
    ASSERT_EQ(once.rgba.size(), each.rgba.size());
    // Byte for byte, with no tolerance. Comparing inside EXPECT_TRUE keeps a failure from printing
    // pixel data.
    EXPECT_TRUE(once.rgba == each.rgba) << c.text;
  }
}

// Glyphs are packed into a size's atlas as text first needs them, after the atlas is on the GPU:
// those of a later frame must show as fully as the first frame's.
TEST_F(PainterTest, GlyphsFirstNeededInALaterFrameShowToo) {
  // Counts bright pixels in rows 380 to 459 and in columns from x0 up to, but not including, x1.
  const auto lit = [](const Image& image, int x0, int x1) {
    int n = 0;
    for (int y = 380; y < 460; ++y) {
      for (int x = x0; x < x1; ++x) n += image.At(x, y).r > 0.5f ? 1 : 0;
    }
    return n;
  };
  const Image first = Paint([](Painter2D& p) {
    p.DrawText({20, 380, 200, 80}, "HH", 45, {1, 1, 1, 1}, TextAlign::kLeft, false);
  });
  const Image later = Paint([](Painter2D& p) {
    p.DrawText({20, 380, 200, 80}, "HH", 45, {1, 1, 1, 1}, TextAlign::kLeft, false);
    // Moved by 280 whole pixels, so the glyphs land on the pixel grid just as before and must
    // light exactly as many pixels.
    p.DrawText({300, 380, 200, 80}, "HH", 45, {1, 1, 1, 1}, TextAlign::kLeft, false);
    // A hex escape swallows all the hex digits after it, so the character following the heart must
    // not be 0 to 9 or a to f.
    p.DrawText({20, 200, 500, 80}, "kQ\xE2\x9D\xA4wz", 45, {1, 1, 1, 1}, TextAlign::kLeft, false);
  });
  const int before = lit(first, 0, 270);
  EXPECT_GT(before, 300);
  EXPECT_EQ(lit(later, 0, 270), before);
  EXPECT_EQ(lit(later, 280, 540), before);  // the same glyphs at another place
  int added = 0;
  for (int y = 200; y < 280; ++y) {
    for (int x = 20; x < 520; ++x) added += later.At(x, y).r > 0.5f ? 1 : 0;
  }
  // If "HH" lights 500 pixels, the new line must light more than 1000, so it cannot pass with its
  // new glyphs mostly blank.
  EXPECT_GT(added, 2 * before);
}

TEST_F(PainterTest, TextDrawnAgainLooksAsItDidAndEveryChangeShows) {
  // Lines come back frame after frame (a HUD): the same text, size and weight draw the same;
  // a changed digit, size or weight, or a text that went and came back, draws anew.
  const auto line = [this](const std::string& text, float size, bool bold) {
    return Paint([&](Painter2D& p) {
      p.DrawText({20, 380, 500, 80}, text, size, {1, 1, 1, 1}, TextAlign::kLeft, bold);
    });
  };
  const Image first = line("GEMS 12", 45, false);
  EXPECT_EQ(line("GEMS 12", 45, false).rgba, first.rgba);
  // Each case changes one thing only, so text, size and weight must each be enough to give a new
  // picture.
  for (const auto& [text, size, bold] :
       {std::tuple{"GEMS 13", 45.0f, false}, std::tuple{"GEMS 12", 46.0f, false},
        std::tuple{"GEMS 12", 45.0f, true}}) {
    EXPECT_NE(line(text, size, bold).rgba, first.rgba) << text << " " << size << " " << bold;
  }
  // Sixty other lines go by first, so the old one must come back unchanged whether or not anything
  // was kept for it.
  for (int i = 0; i < 60; ++i) line("LINE " + std::to_string(i), 30, false);  // many others
  EXPECT_EQ(line("GEMS 12", 45, false).rgba, first.rgba);
}

TEST_F(PainterTest, MaskKeepsDrawsInsideOrOutside) {
  const Color red{1, 0, 0, 1}, green{0, 1, 0, 1};
  const Image image = Paint([&](Painter2D& p) {
    // What is drawn between BeginMask and EndMask sets the mask's shape. Draws after it are kept
    // inside until DrawOnlyOutsideMask turns the test round, and ClearMask lifts it.
    p.BeginMask();
    p.FillCircle({270, 480}, 100, {1, 1, 1, 1});
    p.EndMask();
    p.FillRect({0, 0, 540, 960}, green);  // inside only
    p.DrawOnlyOutsideMask(true);
    // Covers the whole screen after the green, so green left in the circle shows that the red was
    // held out of it.
    p.FillRect({0, 0, 540, 960}, red);
    p.ClearMask();
    p.FillRect({0, 0, 20, 20}, {0, 0, 1, 1});
  });
  EXPECT_TRUE(Near(image.At(270, 480), green));
  EXPECT_TRUE(Near(image.At(270, 570), green));
  EXPECT_TRUE(Near(image.At(100, 100), red));
  // 80 off on both axes is about 113 from the centre, past the radius of 100. The green probe at
  // (270, 570) is 90 away, inside.
  EXPECT_TRUE(Near(image.At(270 + 80, 480 + 80), red));  // in the circle's square, not in it
  EXPECT_TRUE(Near(image.At(5, 5), {0, 0, 1, 1}));
}

TEST_F(PainterTest, PicturesDrawUprightAndMissingOnesAsTint) {
  const std::filesystem::path dir = std::filesystem::path(TempPath("assets"));
  std::filesystem::create_directories(dir / "ui");
  // 2x2: top row red, bottom row green.
  const unsigned char pixels[] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
  // The last argument is the length of a row in bytes: 2 pixels of 4 bytes each. The writer
  // returns 0 on failure.
  ASSERT_NE(stbi_write_png((dir / "ui/flag.png").c_str(), 2, 2, 4, pixels, 8), 0);
  render->SetAssetRoot(dir.string());
  const Image image = Paint([](Painter2D& p) {
    p.DrawImage({100, 100, 200, 200}, "ui/flag.png", {1, 1, 1, 1});
    p.DrawImage({350, 100, 100, 100}, "ui/missing.png", {0, 0, 1, 1});
  });
  // PNG rows run from the top while y counts upwards, so the first row, red, must appear at the
  // higher y.
  EXPECT_TRUE(Near(image.At(200, 280), {1, 0, 0, 1}));
  EXPECT_TRUE(Near(image.At(200, 120), {0, 1, 0, 1}));
  EXPECT_TRUE(Near(image.At(400, 150), {0, 0, 1, 1}));
  std::filesystem::remove_all(dir);
}

TEST_F(PainterTest, ScreenshotIsAReadablePng) {
  const std::string path = TempPath("shot.png");
  render->AddOverlay([](Painter2D& p) { p.FillRect({0, 0, 540, 480}, {1, 0.5f, 0, 1}); });
  // The frame has to be drawn first, since the screenshot is taken from it.
  ASSERT_TRUE(render->RenderFrame());
  ASSERT_TRUE(render->SaveScreenshot(path));
  int w = 0, h = 0, channels = 0;
  // Asking for 0 channels keeps the file's own count, so the check for 4 below is about the file
  // and not about a conversion. The caller owns the buffer and must free it.
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 0);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(w, 540);
  EXPECT_EQ(h, 960);
  EXPECT_EQ(channels, 4);
  // Rows count from the top here, unlike At. Pixel (10, 950) starts at byte (950 * 540 + 10) * 4 =
  // 2052040.
  const auto pixel = [&](int x, int row) { return &data[(static_cast<size_t>(row) * w + x) * 4]; };
  EXPECT_EQ(pixel(10, 950)[0], 255);  // row 950 from the top is near the bottom: orange
  EXPECT_NEAR(pixel(10, 950)[1], 128, 1);
  EXPECT_EQ(pixel(10, 10)[0], 0);  // the top half is the black clear colour
  EXPECT_EQ(pixel(10, 10)[3], 255);
  stbi_image_free(data);
  std::filesystem::remove(path);
  // A path that cannot be written is reported by the return value, not by an exception.
  EXPECT_FALSE(render->SaveScreenshot("/nonexistent-dir/shot.png"));
}

TEST(FontTest, FindsTheFontOrSaysWhereItLooked) {
  EXPECT_NO_THROW(Font(Font::FindFile(false)));
  EXPECT_NO_THROW(Font(Font::FindFile(true)));
  const char* previous = std::getenv("DELVE_FONT");
  setenv("DELVE_FONT", "/nonexistent/font.ttf", 1);
  // A wrong override falls back to the installed font rather than failing.
  EXPECT_NE(Font::FindFile(false).find("DejaVuSans.ttf"), std::string::npos);
  if (previous != nullptr) {
    setenv("DELVE_FONT", previous, 1);
  } else {
    unsetenv("DELVE_FONT");
  }
  // The constructor does not fall back as FindFile does: a path it cannot load throws, and the
  // message names that path.
  try {
    Font bad("/nonexistent/font.ttf");
    FAIL() << "expected an error";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("/nonexistent/font.ttf"), std::string::npos);
  }
}

TEST(FontTest, DecodesUtf8) {
  struct Case {
    std::string input;
    std::u32string expected;
  };
  // In the second case C3 A9 carries the bits 00011 and 101001, which join to E9. Bytes that form
  // no valid character become one U+FFFD each, so bad input is not dropped and does not stop the
  // decoding. C0 AF would spell "/" in two bytes where one is enough, which UTF-8 forbids.
  const Case cases[] = {
      {"abc", U"abc"},
      {"\xC3\xA9t\xC3\xA9", U"\u00E9t\u00E9"},
      {"\xE2\x9D\xA4 x", U"\u2764 x"},
      {"\xF0\x9F\x92\x8E", U"\U0001F48E"},
      {"a\xFFz", U"a\uFFFDz"},        // invalid byte
      {"\xE2\x9D", U"\uFFFD\uFFFD"},  // truncated sequence
      {"\xC0\xAF", U"\uFFFD\uFFFD"},  // overlong
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeUtf8(c.input), c.expected) << c.input;
}

}  // namespace
}  // namespace delve::engine
