/*
 * Checks that materials and render components can be read from JSON asset files. The fixture makes
 * a temporary asset folder and registers the render components; each test writes its files there
 * and then opens an asset database over the folder with that registry. Materials are loaded
 * directly, one of them malformed to check the error text, and a template is turned into an object
 * in a headless world whose components are then inspected.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/AssetError.h"
#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderRegistration.h"
#include "engine/render/TextMesh.h"
#include "tests/support/TempDir.h"

namespace delve::engine {
namespace {

class RenderRegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root / "materials");
    std::filesystem::create_directories(root / "templates");
    RegisterRenderComponents(registry);
  }
  // The stream is a temporary, so the file is flushed and closed when the statement ends and can
  // be read straight away. It does not create folders: path must lie in one that SetUp made.
  void Write(const std::string& path, const std::string& text) {
    std::ofstream(root / path) << text;
  }

  delve::test_support::TempDir temp_{"render-registration"};
  // Members are initialised in the order they are declared, so temp_ has to stay above this line.
  std::filesystem::path root = temp_.path();
  ComponentRegistry registry;
};

TEST_F(RenderRegistrationTest, MaterialAssetReadsItsProperties) {
  Write("materials/sand.json", R"({"type": "Material", "shader": "unlit",
      "colors": {"_BaseColor": [0.9, 0.8, 0.5, 1], "_EmissionColor": "#ff000080"},
      "floats": {"_Glossiness": 0.2}, "vectors": {"_Offset": [1, 2, 0, 0]}})");
  AssetDatabase db(root, registry);
  const auto material = db.LoadDataAsset<Material>("materials/sand.json");
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->shader(), "unlit");
  EXPECT_FLOAT_EQ(material->color().g, 0.8f);
  // Colours may be lists of numbers or hex strings. In "#ff000080" the last two digits are alpha:
  // 80 in hex is 128, giving 128 / 255, about 0.502.
  EXPECT_FLOAT_EQ(material->GetColor("_EmissionColor").a, 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(material->GetFloat("_Glossiness"), 0.2f);
  EXPECT_EQ(material->GetVector("_Offset"), Vec4(1, 2, 0, 0));
}

TEST_F(RenderRegistrationTest, MalformedMaterialNamesFileAndField) {
  Write("materials/bad.json", R"({"type": "Material", "floats": {"_Glossiness": "shiny"}})");
  AssetDatabase db(root, registry);
  try {
    db.LoadDataAsset<Material>("materials/bad.json");
    FAIL() << "expected an error";
  } catch (const AssetError& error) {
    // Whoever edits the asset has only this message to go by, so it must name both the file and
    // the property.
    const std::string message = error.what();
    EXPECT_NE(message.find("bad.json"), std::string::npos) << message;
    EXPECT_NE(message.find("_Glossiness"), std::string::npos) << message;
  }
}

TEST_F(RenderRegistrationTest, TemplateSetsRendererCameraAndLabelFields) {
  Write("materials/red.json", R"({"type": "Material", "colors": {"_BaseColor": [1, 0, 0, 1]}})");
  Write("templates/pad.json", R"({"name": "Pad", "components": [
      {"type": "MeshRenderer", "mesh": "cylinder", "sharedMaterial": "materials/red.json",
       "castShadows": false},
      {"type": "Camera", "fieldOfView": 40, "backgroundColor": [0, 0, 0, 1]},
      {"type": "TextMesh", "text": "250", "alignment": "Left", "characterSize": 0.3}]})");
  AssetDatabase db(root, registry);
  World world(WorldOptions{.seed = 1, .headless = true});
  GameObject& pad = Instantiate(world, *db.LoadTemplate("templates/pad.json"));
  auto* renderer = pad.GetComponent<MeshRenderer>();
  ASSERT_NE(renderer, nullptr);
  EXPECT_EQ(renderer->mesh, "cylinder");
  EXPECT_FALSE(renderer->castShadows);
  // The template gives the material as a path, which must have been resolved to a loaded material
  // by now. Its file names no shader, so that field may be left out.
  ASSERT_NE(renderer->sharedMaterial, nullptr);
  EXPECT_EQ(renderer->currentMaterial().color(), (Color{1, 0, 0, 1}));
  EXPECT_EQ(pad.GetComponent<Camera>()->fieldOfView, 40.0f);
  // The template spells the alignment as the text "Left", which has to be turned into the enum
  // value.
  EXPECT_EQ(pad.GetComponent<TextMesh>()->alignment, TextAlign::kLeft);
  EXPECT_EQ(pad.GetComponent<TextMesh>()->text, "250");
}

}  // namespace
}  // namespace delve::engine
