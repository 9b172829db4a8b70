/*
 * Builds small element trees, draws them into a recording painter and compares the lines, which
 * fixes draw order, scaling, alpha, masking and pressed tint together. Positions are in screen
 * pixels after the canvas scale, and a child's position adds to its parent's. The last test is
 * separate: it checks the names under which UI components and fields are registered for reading
 * from JSON.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "RecordingPainter.h"
#include "UiFixture.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRegistration.h"

namespace delve::engine {
namespace {

using testing::RecordingPainter;

// Drawn only outside its mask, as an overlay with a hole.
struct CutOut : Image {
  // Only the stencil comparison changes; the rest of the material stays as Image set it up. The
  // comparison decides both where the image is drawn and where it takes pointers.
  UiMaterial GetMaterialForRendering() const override {
    UiMaterial m = Image::GetMaterialForRendering();
    m.SetInt(UiMaterial::kStencilComp, UiMaterial::kStencilNotEqual);
    return m;
  }
};

struct UiDrawTest : ::testing::Test, testing::UiFixture {
  RecordingPainter painter;
  // Clears the painter first, so the result holds one frame only. It returns a copy, which a later
  // Draw does not alter.
  std::vector<std::string> Draw() {
    painter.ops.clear();
    world.Get<UiSystem>().Draw(painter);
    return painter.ops;
  }
};

TEST_F(UiDrawTest, HierarchyOrderSortingOrderAndGroupAlpha) {
  GameObject& overlay = world.CreateObject("Overlay");
  overlay.AddComponent<Canvas>().sortingOrder = 1;  // enabled later, drawn above anyway
  Element("top", {0, 0}, {10, 10}, &overlay).AddComponent<Image>();
  GameObject& panel = Element("panel", {100, 100}, {200, 100});
  panel.AddComponent<Image>().cornerRadius = 8;
  panel.AddComponent<CanvasGroup>().alpha = 0.5f;
  auto& label = Element("label", {0, 0}, {200, 100}, &panel).AddComponent<Text>();
  label.text = "42";
  label.fontSize = 40;
  // Multiplies with the panel group's 0.5, giving the 0.25 expected below.
  label.color.a = 0.5f;
  auto& heart = Element("heart", {10, 10}, {50, 50}, &panel).AddComponent<Image>();
  // With a picture set, the element is drawn as an image line even though its shape is a circle.
  heart.picture = "ui/heart.png";
  heart.shape = ImageShape::kCircle;
  Element("hidden", {0, 0}, {5, 5}, &panel).AddComponent<Image>().gameObject().SetActive(false);

  EXPECT_EQ(Draw(), (std::vector<std::string>{
                        "rect 100 100 200 100 a=0.5 r=8",
                        "text '42' 100 100 200 100 h=40 a=0.25 align=1",
                        "image ui/heart.png 110 110 50 50 a=0.5",
                        "rect 0 0 10 10 a=1 r=0",
                    }));

  // At half the reference resolution everything, font and corners included, halves.
  input.SetScreenSize({540, 960});
  // Lengths halve, with the corner radius going from 8 to 4, but alpha does not.
  EXPECT_EQ(Draw()[0], "rect 50 50 100 50 a=0.5 r=4");
  EXPECT_EQ(Draw()[1], "text '42' 50 50 100 50 h=20 a=0.25 align=1");
}

TEST_F(UiDrawTest, FillPressedTintAndCircles) {
  auto& bar = Element("bar", {0, 0}, {400, 20}).AddComponent<Image>();
  // The fill shortens the drawn width: 400 * 0.25 = 100.
  bar.fillAmount = 0.25f;
  auto& dot = Element("dot", {500, 500}, {100, 60}).AddComponent<Image>();
  // The circle sits at the rectangle's centre, (550, 530), with half the shorter side as radius:
  // 60 / 2 = 30.
  dot.shape = ImageShape::kCircle;
  dot.gameObject().AddComponent<Button>().pressedColor = {1, 1, 1, 0.5f};
  EXPECT_EQ(Draw(), (std::vector<std::string>{"rect 0 0 100 20 a=1 r=0", "circle 550 530 30 a=1"}));
  Tap(1, TouchAction::kDown, {550, 530});
  EXPECT_EQ(Draw()[1], "circle 550 530 30 a=0.5");
  Tap(1, TouchAction::kUp, {580, 500});  // a corner of the rectangle, outside the circle
  // Inside the rectangle but 48 px left of the centre, beyond the radius of 30, so the button is
  // not pressed and the tint stays off.
  Tap(2, TouchAction::kDown, {502, 502});
  EXPECT_EQ(Draw()[1], "circle 550 530 30 a=1");
}

TEST_F(UiDrawTest, MaskShowsChildrenInsideAndCutOutsOutside) {
  GameObject& hole = Element("hole", {100, 100}, {50, 50});
  hole.AddComponent<Image>().shape = ImageShape::kCircle;
  // The hidden graphic is still drawn between begin-mask and end-mask, as it gives the mask its
  // shape.
  hole.AddComponent<Mask>().showMaskGraphic = false;
  Element("inside", {0, 0}, {10, 10}, &hole).AddComponent<Image>();
  // The offset cancels the parent's (100, 100), so the cover fills the whole screen although it is
  // a child of the hole.
  Element("cover", {-100, -100}, {1080, 1920}, &hole).AddComponent<CutOut>();
  Element("after", {0, 0}, {1, 1}).AddComponent<Image>();
  // The mask is cleared once the hole's children are done, so the sibling "after" is drawn without
  // it.
  EXPECT_EQ(Draw(), (std::vector<std::string>{
                        "begin-mask",
                        "circle 125 125 25 a=1",
                        "end-mask",
                        "inside-mask",
                        "rect 100 100 10 10 a=1 r=0",
                        "outside-mask",
                        "rect 0 0 1080 1920 a=1 r=0",
                        "clear-mask",
                        "rect 0 0 1 1 a=1 r=0",
                    }));
  // The cut-out takes pointers only where it shows: outside the hole.
  UiSystem& ui = world.Get<UiSystem>();
  EXPECT_EQ(ui.Raycast({500, 500}), world.FindByName("cover")->GetComponent<Graphic>());
  // Here the cover is cut away and "inside" ends at 110, so the hit falls to the hole's own
  // graphic, even though that is not shown.
  EXPECT_EQ(ui.Raycast({125, 125}), hole.GetComponent<Graphic>());
}

TEST(UiRegistrationTest, FieldsAreRegisteredByMemberName) {
  ComponentRegistry& registry = ComponentRegistry::Global();  // templates read through this one
  RegisterUiComponents(registry);
  const std::pair<const char*, std::vector<const char*>> expected[] = {
      {"RectTransform", {"anchorMin", "anchorMax", "pivot", "anchoredPosition", "sizeDelta"}},
      {"Canvas", {"referenceResolution", "matchWidthOrHeight", "sortingOrder"}},
      {"CanvasGroup", {"alpha", "blocksRaycasts", "interactable"}},
      {"Image", {"color", "raycastTarget", "picture", "fillAmount", "cornerRadius", "shape"}},
      {"Text", {"color", "text", "fontSize", "alignment", "bold"}},
      {"Mask", {"showMaskGraphic"}},
      {"Button", {"interactable", "pressedColor"}},
      {"Joystick", {"floating", "deadZone", "handleRange", "baseColor", "handleColor"}},
  };
  // Checks only that these names exist; a further registered field does not fail the test, while a
  // renamed one does.
  for (const auto& [type, fields] : expected) {
    const TypeInfo* info = registry.FindComponent(type);
    // Must be an ASSERT, since the loop below dereferences info.
    ASSERT_NE(info, nullptr) << type;
    for (const char* field : fields)
      EXPECT_NE(info->FindField(field), nullptr) << type << "." << field;
  }
  // Values set by name land on the members, enumerations by their names.
  Image image;
  ReadContext ctx("panel.json", nullptr);
  const TypeInfo* info = registry.FindComponent("Image");
  // The image belongs to no world or object, so this tests just the lookup by name and the
  // conversion from JSON.
  info->FindField("shape")->read(&image, nlohmann::json("circle"), ctx);
  info->FindField("color")->read(&image, nlohmann::json::array({1, 0, 0, 0.5}), ctx);
  EXPECT_EQ(image.shape, ImageShape::kCircle);
  EXPECT_EQ(image.color, (Color{1, 0, 0, 0.5f}));
}

}  // namespace
}  // namespace delve::engine
