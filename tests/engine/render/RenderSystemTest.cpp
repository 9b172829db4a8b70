#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "RenderTestFixture.h"
#include "engine/core/GameObject.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/Camera.h"
#include "engine/render/InstanceUnroller.h"
#include "engine/render/KeepInSight.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/ScreenVignette.h"
#include "engine/render/TextMesh.h"

namespace delve::engine {
namespace {

constexpr Color kBackground{0.2f, 0.4f, 0.6f, 1.0f};

bool NearColour(Color pixel, Color expected, float tolerance = 2.5f / 255.0f) {
  return std::abs(pixel.r - expected.r) <= tolerance &&
         std::abs(pixel.g - expected.g) <= tolerance && std::abs(pixel.b - expected.b) <= tolerance;
}

class SceneTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    if (IsSkipped()) return;
    GameObject& cameraObject = world->CreateObject("Main Camera");
    cameraObject.SetTag("MainCamera");
    cameraObject.transform().SetPosition({0, 0, -10});
    camera = &cameraObject.AddComponent<Camera>();
    camera->backgroundColor = kBackground;
    GameObject& sun = world->CreateObject("Sun");
    sun.transform().SetRotation(LookRotation(glm::normalize(Vec3(0.2f, -0.4f, 1.0f))));
    sun.AddComponent<Light>();
  }

  MeshRenderer& Add(const std::string& mesh, Vec3 position, float scale, Color color) {
    GameObject& object = world->CreateObject(mesh);
    object.transform().SetPosition(position);
    object.transform().SetLocalScale(Vec3(scale));
    auto& renderer = object.AddComponent<MeshRenderer>();
    renderer.mesh = mesh;
    renderer.material().SetColor(color);
    return renderer;
  }

  Camera* camera = nullptr;
};

bool Reddish(Color p) { return p.r > 0.5f && p.g < 0.25f && p.b < 0.25f; }
bool Bluish(Color p) { return p.b > 0.5f && p.r < 0.3f && p.g < 0.3f; }
bool Greenish(Color p) { return p.g > 0.5f && p.r < 0.3f && p.b < 0.3f; }

TEST_F(SceneTest, ShapesAppearWhereTheLeftHandedCameraPutsThem) {
  Add("box", {0, 0, 0}, 2.0f, {1, 0, 0, 1});
  Add("sphere", {2.2f, 0, 0}, 1.5f, {0, 0, 1, 1});
  // A quad faces -Z, towards this camera: it shows only if front faces are kept.
  Add("quad", {-2.2f, 0, 0}, 1.5f, {0, 1, 0, 1});
  const Image image = Capture();
  ASSERT_EQ(image.width, 540);
  ASSERT_EQ(image.height, 960);

  EXPECT_TRUE(Reddish(image.At(270, 480))) << ToString(image.At(270, 480));
  const Vec2 sphere = render->WorldToScreen({2.2f, 0, 0});
  EXPECT_GT(sphere.x, 400.0f);  // +X is screen-right when looking along +Z
  EXPECT_TRUE(Bluish(image.At(static_cast<int>(sphere.x), static_cast<int>(sphere.y))))
      << ToString(image.At(static_cast<int>(sphere.x), static_cast<int>(sphere.y)));
  EXPECT_TRUE(Greenish(image.At(270 - (static_cast<int>(sphere.x) - 270), 480)));
  EXPECT_TRUE(NearColour(image.At(3, 3), kBackground));
  EXPECT_TRUE(NearColour(image.At(536, 956), kBackground));
  EXPECT_TRUE(NearColour(image.At(270, 900), kBackground));
}

TEST_F(SceneTest, LitFacesAreBrighterThanShadedOnes) {
  // The sun shines along +Z and down: the box face towards the camera and its top are lit, and
  // the underside, seen from below, only gets the ground half of the ambient colour.
  camera->transform().SetPosition({0, -4, -6});
  camera->transform().SetRotation(LookRotation(glm::normalize(Vec3(0, 4, 6))));
  Add("box", {0, 0, 0}, 2.0f, {1, 1, 1, 1});
  const Image image = Capture();
  const Vec2 underside = render->WorldToScreen({0, -1, 0});
  const Vec2 front = render->WorldToScreen({0, 0.2f, -1});
  const Color dark = image.At(static_cast<int>(underside.x), static_cast<int>(underside.y) + 3);
  const Color bright = image.At(static_cast<int>(front.x), static_cast<int>(front.y));
  EXPECT_LT(dark.r, render->ambientColor().r) << ToString(dark);
  EXPECT_GT(dark.r, 0.1f) << ToString(dark);
  EXPECT_GT(bright.r, dark.r + 0.3f) << ToString(bright);
}

// Looking down at a floor at y = 0, as the game's camera does.
class FloorTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    if (IsSkipped()) return;
    camera->transform().SetPosition({0, 8, -5});
    camera->transform().SetRotation(LookRotation(glm::normalize(Vec3(0, -8, 5))));
    // The game's sun: high, from behind the camera's left.
    world->FindByName("Sun")->transform().SetRotation(EulerToQuat({55, 35, 0}));
    Add("plane", {0, 0, 0}, 2.0f, {0.6f, 0.5f, 0.4f, 1});
  }
  Color At(const Image& image, Vec3 world) const {
    const Vec2 p = render->WorldToScreen(world);
    return image.At(static_cast<int>(p.x), static_cast<int>(p.y));
  }
};

TEST_F(FloorTest, BlobShadowsDarkenTheFloorUnderThemInOneDrawAndFadeWithHeight) {
  const Color bare = At(Capture(), {0, 0, 0});
  const int callsBefore = render->drawCallsLastFrame();
  BlobShadow* shadows[3];
  const float xs[] = {-3, 0, 3};
  for (int i = 0; i < 3; ++i) {
    GameObject& object = world->CreateObject("Caster");
    object.transform().SetPosition({xs[i], i == 2 ? 2.0f : 0.0f, 0});
    shadows[i] = &object.AddComponent<BlobShadow>();
    shadows[i]->radius = 0.8f;
  }
  world->Step(1.0f / 60);
  const Image image = Capture();
  EXPECT_EQ(render->drawCallsLastFrame(), callsBefore + 1) << "every blob in one draw";
  const Color under = At(image, {0, 0, 0});
  EXPECT_LT(under.r, bare.r * 0.7f) << ToString(under);
  EXPECT_LT(At(image, {-3, 0, 0}).r, bare.r * 0.7f);
  // Beyond the radius the floor is untouched; under a raised object the shadow is fainter.
  EXPECT_NEAR(At(image, {1.5f, 0, 0}).r, bare.r, 0.02f);
  EXPECT_GT(At(image, {3, 0, 0}).r, under.r + 0.05f);
  EXPECT_LT(shadows[2]->StrengthAt(2.0f), shadows[2]->StrengthAt(0.0f));
  EXPECT_GT(shadows[2]->RadiusAt(2.0f), shadows[2]->RadiusAt(0.0f));
}

TEST_F(FloorTest, BlockTopsAreBrighterThanTheirSidesAndSidesDarkenTowardsTheFloor) {
  MeshRenderer& block = Add("box", {0, 0.5f, 0}, 1.0f, {0.9f, 0.9f, 0.9f, 1});
  (void)block;
  const Image image = Capture();
  const Color top = At(image, {0, 1.0f, 0.1f});
  const Color high = At(image, {0, 0.85f, -0.5f});
  const Color low = At(image, {0, 0.08f, -0.5f});
  EXPECT_GT(top.r, high.r + 0.05f) << ToString(top) << " " << ToString(high);
  EXPECT_GT(high.r, low.r + 0.1f) << ToString(high) << " " << ToString(low);
}

TEST_F(FloorTest, TheVignetteDarkensTheCornersAndLeavesTheMiddle) {
  const Image plain = Capture();
  world->CreateObject("Camera Look").AddComponent<ScreenVignette>().strength = 0.6f;
  const Image shaded = Capture();
  EXPECT_LT(shaded.At(5, 5).r + shaded.At(5, 5).g, plain.At(5, 5).r + plain.At(5, 5).g - 0.1f);
  EXPECT_NEAR(shaded.At(270, 480).r, plain.At(270, 480).r, 0.02f);
}

TEST_F(SceneTest, IdenticalObjectsShareOneDrawCall) {
  for (int i = 0; i < 100; ++i) {
    MeshRenderer& box = Add("box", {(i % 10) - 4.5f, (i / 10) - 4.5f, 5.0f}, 0.5f,
                            {static_cast<float>(i) / 100.0f, 0.5f, 0.5f, 1});
    (void)box;
  }
  ASSERT_TRUE(render->RenderFrame());
  EXPECT_EQ(render->drawCallsLastFrame(), 1);

  // A different look is a second batch, however many objects it has.
  for (int i = 0; i < 10; ++i)
    Add("box", {i - 4.5f, 6, 5}, 0.5f, {1, 1, 1, 1}).material().SetFloat("_Radius", 0.5f);
  const Mesh& sphere = *Mesh::Builtin("sphere");
  for (int i = 0; i < 50; ++i) {
    render->DrawMesh(sphere, glm::translate(Mat4(1.0f), Vec3(i * 0.1f, -6, 5)), Color{0, 1, 0, 1});
  }
  ASSERT_TRUE(render->RenderFrame());
  EXPECT_EQ(render->drawCallsLastFrame(), 3);

  // Queued meshes last until the next frame starts.
  ASSERT_TRUE(render->RenderFrame());
  EXPECT_EQ(render->drawCallsLastFrame(), 3);
  world->Step(1.0f / 60);
  ASSERT_TRUE(render->RenderFrame());
  EXPECT_EQ(render->drawCallsLastFrame(), 2);
}

// Gems of every kind differ only in their colour and the light they give off, walls and blocks
// in their colour and shine: one draw call, each instance with its own glow and shine.
TEST_F(SceneTest, ObjectsThatDifferOnlyInTheirGlowOrShineShareOneDrawCall) {
  // The sun behind the camera: a shiny face towards it gets a highlight.
  world->FindByName("Sun")->transform().SetRotation(LookRotation(Vec3(0, 0, 1)));
  Add("box", {-2.2f, 0, 0}, 2.0f, {0.2f, 0.2f, 0.2f, 1});
  MeshRenderer& glowing = Add("box", {0, 0, 0}, 2.0f, {0.2f, 0.2f, 0.2f, 1});
  glowing.material().SetColor(Material::kEmissionColor, {0.6f, 0, 0, 1});
  MeshRenderer& shiny = Add("box", {2.2f, 0, 0}, 2.0f, {0.2f, 0.2f, 0.2f, 1});
  shiny.material().SetFloat(Material::kGlossiness, 0.8f);
  const Image image = Capture();
  EXPECT_EQ(render->drawCallsLastFrame(), 1);
  const auto at = [&](Vec3 p) {
    const Vec2 s = render->WorldToScreen(p);
    return image.At(static_cast<int>(s.x), static_cast<int>(s.y));
  };
  const Color plain = at({-2.2f, 0, -1}), glow = at({0, 0, -1}), shine = at({2.2f, 0, -1});
  EXPECT_NEAR(glow.r - plain.r, 0.6f, 3.0f / 255) << ToString(plain) << " " << ToString(glow);
  EXPECT_NEAR(glow.g, plain.g, 2.0f / 255);
  EXPECT_GT(shine.g, plain.g + 0.1f) << ToString(plain) << " " << ToString(shine);
}

// A faded instance must not make the solid ones of its look see-through: they still hide what
// stands behind them, whatever order the two were made in.
TEST_F(SceneTest, SolidObjectsHideWhatIsBehindThemWhenAnotherOfTheirLookIsFaded) {
  Add("box", {0, 0, 0}, 2.0f, {1, 0, 0, 1});
  Add("box", {0, 0, 3}, 3.0f, {0, 0, 1, 0.5f});
  const Image image = Capture();
  EXPECT_TRUE(Reddish(image.At(270, 480))) << ToString(image.At(270, 480));
  EXPECT_EQ(render->drawCallsLastFrame(), 2);
}

// Pieces of a shattered block are small meshes of their own: those of one look are gathered
// into one draw call a frame, and show exactly what drawing each on its own would.
TEST_F(SceneTest, SmallRunTimeMeshesOfOneLookDrawInOneCallAndLookTheSame) {
  std::vector<MeshRenderer*> pieces;
  for (int i = 0; i < 24; ++i) {
    const Color color = i % 3 == 0 ? Color{0, 0, 1, 1} : Color{1, 0, 0, 1};
    MeshRenderer& piece =
        Add("box", {(i % 6) - 2.5f, (i / 6) - 1.5f, 2.0f}, 0.3f + 0.02f * i, color);
    piece.transform().SetRotation(EulerToQuat({i * 17.0f, i * 29.0f, 0}));
    if (i == 5) piece.transform().SetLocalScale({0.6f, 0.2f, 0.4f});  // a squashed one
    pieces.push_back(&piece);
  }
  const Image drawnOneByOne = Capture();
  for (MeshRenderer* piece : pieces)
    piece->SetMesh(std::make_shared<Mesh>(*Mesh::FindBuiltin("box")));
  const Image merged = Capture();
  EXPECT_EQ(render->drawCallsLastFrame(), 2);  // one a colour
  EXPECT_EQ(render->lastFrameStats().culled, 0);
  ASSERT_EQ(merged.rgba.size(), drawnOneByOne.rgba.size());
  int differing = 0;
  for (size_t i = 0; i < merged.rgba.size(); ++i)
    differing += std::abs(merged.rgba[i] - drawnOneByOne.rgba[i]) > 3 ? 1 : 0;
  // Rounding may move an edge pixel; nothing more.
  EXPECT_LT(differing, 40) << "of " << merged.rgba.size() / 4 << " pixels";

  // Each piece is placed afresh every frame; one that leaves the view leaves the merged mesh.
  pieces[0]->transform().SetPosition({0, 0, -20});
  pieces[1]->transform().SetPosition({0, 3.5f, 2});
  const Image moved = Capture();
  EXPECT_EQ(render->lastFrameStats().culled, 1);
  const Vec2 at = render->WorldToScreen({0, 3.5f, 2});
  EXPECT_TRUE(Reddish(moved.At(static_cast<int>(at.x), static_cast<int>(at.y))));
  const Vec2 left = render->WorldToScreen({-2.5f, -1.5f, 2});
  EXPECT_TRUE(
      NearColour(moved.At(static_cast<int>(left.x), static_cast<int>(left.y)), kBackground));

  // A big run-time mesh is drawn from its own buffers, not copied every frame.
  Mesh big = Mesh::Sphere(0.5f, 40, 30);
  ASSERT_GT(big.positions.size(), 512u);
  big.RecalculateNormals();
  pieces[2]->SetMesh(std::make_shared<Mesh>(big));
  EXPECT_TRUE(render->RenderFrame());
  EXPECT_EQ(render->drawCallsLastFrame(), 3);
}

// The gathered mesh is kept between frames: a piece that moved, a mesh edited in place and a mesh
// swapped for another each show in the next frame, and nothing stays where it was.
TEST_F(SceneTest, GatheredPiecesFollowTheirMovesAndTheirMeshes) {
  std::vector<MeshRenderer*> pieces;
  std::vector<std::shared_ptr<Mesh>> meshes;
  for (int i = 0; i < 3; ++i) {
    MeshRenderer& piece = Add("box", {i * 2.0f - 2.0f, 0, 2}, 0.5f, {1, 0, 0, 1});
    meshes.push_back(std::make_shared<Mesh>(*Mesh::FindBuiltin("box")));
    piece.SetMesh(meshes.back());
    pieces.push_back(&piece);
  }
  const auto pixel = [&](const Image& image, Vec3 world) {
    const Vec2 at = render->WorldToScreen(world);
    return image.At(static_cast<int>(at.x), static_cast<int>(at.y));
  };
  const Vec3 stretchedEnd{2.6f, 0, 2}, grownTop{-2, 0.6f, 2}, movedTo{0, 2.5f, 2};
  const Image first = Capture();
  EXPECT_EQ(render->drawCallsLastFrame(), 1);
  for (Vec3 p : {stretchedEnd, grownTop, movedTo})
    EXPECT_TRUE(NearColour(pixel(first, p), kBackground));
  EXPECT_TRUE(Reddish(pixel(first, {0, 0, 2})));

  pieces[1]->transform().SetPosition(movedTo);
  for (Vec3& p : meshes[2]->positions) p.x *= 3.0f;
  meshes[2]->MarkChanged();
  const Image changed = Capture();
  EXPECT_EQ(render->drawCallsLastFrame(), 1);
  for (Vec3 p : {stretchedEnd, movedTo})
    EXPECT_TRUE(Reddish(pixel(changed, p))) << ToString(pixel(changed, p));
  EXPECT_TRUE(NearColour(pixel(changed, {0, 0, 2}), kBackground))
      << ToString(pixel(changed, {0, 0, 2}));

  pieces[0]->SetMesh(std::make_shared<Mesh>(Mesh::Box({1, 3, 1})));
  meshes[0].reset();
  const Image swapped = Capture();
  for (Vec3 p : {stretchedEnd, grownTop, movedTo})
    EXPECT_TRUE(Reddish(pixel(swapped, p))) << ToString(pixel(swapped, p));

  // Still, the next frame draws the same picture.
  const Image again = Capture();
  EXPECT_EQ(again.rgba, swapped.rgba);
}

// A renderer that pays a whole draw per instance gets batches of small meshes unrolled into plain
// draws: the picture must not change, whatever the batch (opaque, blended, glowing, in parts).
TEST_F(SceneTest, UnrolledInstancesDrawTheSamePicture) {
  for (int i = 0; i < 60; ++i) {
    MeshRenderer& box = Add("box", {(i % 10) - 4.5f, (i / 10) - 3.0f, 3.0f + (i % 3)}, 0.7f,
                            {i / 60.0f, 0.3f, 1.0f - i / 60.0f, 1});
    box.transform().SetRotation(EulerToQuat({i * 13.0f, i * 7.0f, 0}));
    if (i % 5 == 0) box.material().SetColor(Material::kEmissionColor, {0.3f, 0.1f, 0, 1});
  }
  // Two parts, drawn part by part (each part of every instance before the next part), blended.
  Mesh parts = Mesh::Box();
  parts.subMeshes = {{0, 18}, {18, static_cast<uint32_t>(parts.indices.size()) - 18}};
  // Too many vertices to copy each frame: stays instanced beside the unrolled ones.
  const Mesh& sphere = *Mesh::Builtin("sphere");
  const size_t spheres = InstanceUnroller::kMaxVertices / sphere.positions.size() + 1;
  const auto queue = [&] {
    for (int i = 0; i < 12; ++i)
      render->DrawMesh(parts, glm::translate(Mat4(1.0f), Vec3(i * 0.6f - 3.3f, 3.5f, 2.0f)),
                       Color{0.9f, 0.9f, 0.2f, i % 2 == 0 ? 1.0f : 0.6f});
    for (size_t i = 0; i < spheres; ++i)
      render->DrawMesh(sphere, glm::translate(Mat4(1.0f), Vec3(i * 0.05f - 2.0f, -4.0f, 6.0f)),
                       Color{0.1f, 0.8f, 0.3f, 1});
  };
  const auto capture = [&](bool unroll) {
    render->SetUnrollInstances(unroll);
    world->Step(1.0f / 60);
    queue();
    return Capture();
  };
  const auto expectSame = [](const Image& a, const Image& b) {
    ASSERT_EQ(a.rgba.size(), b.rgba.size());
    int differing = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) differing += a.rgba[i] != b.rgba[i] ? 1 : 0;
    EXPECT_EQ(differing, 0) << "of " << a.rgba.size() << " channels";
  };
  const Image instanced = capture(false);
  EXPECT_EQ(render->lastFrameStats().unrolled, 0);
  const int draws = render->drawCallsLastFrame();
  const Image unrolled = capture(true);
  const RenderStats stats = render->lastFrameStats();
  EXPECT_EQ(stats.culled, 0);
  EXPECT_EQ(stats.unrolled, 60 + 12);
  EXPECT_EQ(stats.instances, static_cast<int>(60 + 12 + spheres));
  EXPECT_EQ(render->drawCallsLastFrame(), draws);
  expectSame(unrolled, instanced);

  // What changes from frame to frame is drawn from the same copies: a box moved and recoloured,
  // then the view turned aside so culling cuts the batches differently.
  MeshRenderer& moved = *world->FindByName("box")->GetComponent<MeshRenderer>();
  moved.transform().SetPosition({0, 0, 1});
  moved.material().SetColor({1, 1, 1, 1});
  const Image changedUnrolled = capture(true);
  EXPECT_EQ(render->lastFrameStats().unrolledUploads, 0);
  expectSame(changedUnrolled, capture(false));
  EXPECT_FALSE(changedUnrolled.rgba == unrolled.rgba);
  camera->transform().SetPosition({3, 0, -10});
  const Image aside = capture(true);
  EXPECT_GT(render->lastFrameStats().culled, 0);
  EXPECT_EQ(render->lastFrameStats().unrolledUploads, 0);
  expectSame(aside, capture(false));

  // More boxes than the copy has room for: it is written again, larger.
  camera->transform().SetPosition({0, 0, -10});
  for (int i = 0; i < 20; ++i) Add("box", {i * 0.3f - 3.0f, -2.5f, 2.0f}, 0.3f, {1, 1, 1, 1});
  const Image more = capture(true);
  EXPECT_EQ(render->lastFrameStats().unrolledUploads, 1);
  expectSame(more, capture(false));
}

// Vertex stages the instance texture cannot feed are left to instanced drawing.
TEST(InstancesFromTextureTest, LeavesAloneWhatItCannotRead) {
  const std::string inputs =
      "#version 300 es\nlayout(location = 0) in vec3 a_position;\n"
      "layout(location = 4) in mat4 i_model;\n";
  for (const std::string& source : {
           inputs,  // no main
           std::string("#version 300 es\nin vec3 a_position;\nvoid main() {}\n"),
           std::string("#version 300 es\nin vec4 i_model;\nvoid main() {}\n"),
       })
    EXPECT_EQ(InstanceUnroller::InstancesFromTexture(source), "") << source;
  const std::string read = InstanceUnroller::InstancesFromTexture(
      inputs + "void main() { gl_Position = i_model * vec4(a_position, 1.0); }\n");
  EXPECT_EQ(read.find("in mat4 i_model"), std::string::npos) << read;
  EXPECT_NE(read.find("mat4 i_model;"), std::string::npos) << read;
}

TEST_F(SceneTest, DisabledAndDestroyedRenderersAreNotDrawn) {
  MeshRenderer& box = Add("box", {0, 0, 0}, 2.0f, {1, 0, 0, 1});
  box.gameObject().SetActive(false);
  EXPECT_TRUE(NearColour(Capture().At(270, 480), kBackground));
  box.gameObject().SetActive(true);
  EXPECT_TRUE(Reddish(Capture().At(270, 480)));
  world->Destroy(&box.gameObject());
  world->Step(1.0f / 60);
  EXPECT_TRUE(NearColour(Capture().At(270, 480), kBackground));
  EXPECT_EQ(render->rendererCount(), 0u);
}

TEST_F(SceneTest, ObjectsOutOfViewAreCulledAndComeBackInView) {
  // Faces turned from the sun get only the ambient light: the hue tells the boxes apart.
  const auto reddish = [](Color p) { return p.r > 0.12f && p.g < 0.05f && p.b < 0.05f; };
  const auto greenish = [](Color p) { return p.g > 0.12f && p.r < 0.05f && p.b < 0.05f; };
  // The camera at z -10 looks along +Z: red ahead, green behind, blue only its side in view at
  // the right edge, so its box is kept though its centre is off the screen.
  MeshRenderer& red = Add("box", {0, 0, 0}, 2.0f, {1, 0, 0, 1});
  MeshRenderer& green = Add("box", {0, 0, -20}, 2.0f, {0, 1, 0, 1});
  Add("box", {4.05f, 0, 0}, 2.0f, {0, 0, 1, 1});
  Image image = Capture();
  EXPECT_EQ(render->lastFrameStats().instances, 2);
  EXPECT_EQ(render->lastFrameStats().culled, 1);
  EXPECT_TRUE(reddish(image.At(270, 480))) << ToString(image.At(270, 480));
  EXPECT_FALSE(NearColour(image.At(522, 480), kBackground)) << ToString(image.At(522, 480));
  EXPECT_EQ(render->CollectFrameStats().culled, 1);  // the CPU side alone agrees

  // Turned round, the camera sees green where red was; red and blue are culled.
  camera->transform().SetRotation(EulerToQuat({0, 180, 0}));
  image = Capture();
  EXPECT_TRUE(greenish(image.At(270, 480))) << ToString(image.At(270, 480));
  EXPECT_EQ(render->lastFrameStats().instances, 1);
  EXPECT_EQ(render->lastFrameStats().culled, 2);

  // A moved object is drawn at its new place, and culled once it leaves the view.
  green.transform().SetPosition({1.5f, 0, -20});
  image = Capture();
  const Vec2 moved = render->WorldToScreen({1.5f, 0, -20});
  EXPECT_TRUE(greenish(image.At(static_cast<int>(moved.x), static_cast<int>(moved.y))));
  EXPECT_TRUE(NearColour(image.At(270 + (270 - static_cast<int>(moved.x)) * 2, 480), kBackground));
  green.transform().SetPosition({0, 0, 5});
  red.transform().SetPosition({0, 0, -20});
  image = Capture();
  EXPECT_TRUE(reddish(image.At(270, 480))) << ToString(image.At(270, 480));
  EXPECT_EQ(render->lastFrameStats().culled, 2);
}

TEST_F(SceneTest, ObjectsThatStoodStillFollowEveryLaterMove) {
  // Renderers left alone for a while are culled from a grid of the level; a write to them or to
  // an ancestor must still bring them into view, and take them out again.
  MeshRenderer& ahead = Add("box", {0, 0, 0}, 2.0f, {1, 0, 0, 1});
  MeshRenderer& behind = Add("box", {0, 0, -20}, 2.0f, {0, 1, 0, 1});
  GameObject& root = world->CreateObject("Root");
  root.transform().SetPosition({0, 0, -30});
  MeshRenderer& child = Add("box", {0, 0, -30}, 1.0f, {0, 0, 1, 1});
  child.transform().SetParent(&root.transform());
  const auto settle = [&] {
    for (int i = 0; i < 90; ++i) {
      world->Step(1.0f / 60);
      render->CollectFrameStats();
    }
    return render->CollectFrameStats();
  };
  RenderStats stats = settle();
  EXPECT_EQ(stats.instances, 1);
  EXPECT_EQ(stats.culled, 2);

  behind.transform().SetPosition({3, 0, 0});
  root.transform().SetPosition({-3, 0, 0});
  stats = render->CollectFrameStats();
  EXPECT_EQ(stats.instances, 3);
  EXPECT_EQ(stats.culled, 0);

  stats = settle();  // settled again at the new places
  EXPECT_EQ(stats.instances, 3);
  ahead.transform().SetPosition({0, 0, -20});
  root.transform().SetPosition({0, 0, -30});
  stats = render->CollectFrameStats();
  EXPECT_EQ(stats.instances, 1);
  EXPECT_EQ(stats.culled, 2);

  // Switched off and on again while settled, and a bigger mesh reaching into view.
  behind.SetEnabled(false);
  EXPECT_EQ(render->CollectFrameStats().instances, 0);
  behind.SetEnabled(true);
  EXPECT_EQ(render->CollectFrameStats().instances, 1);
  settle();
  behind.transform().SetPosition({0, 0, -12});  // just behind the camera: culled
  stats = settle();
  EXPECT_EQ(stats.instances, 0);
  auto big = std::make_shared<Mesh>(*Mesh::FindBuiltin("box"));
  for (Vec3& p : big->positions) p.z += 4.0f;  // reaches in front of the camera
  big->MarkChanged();
  behind.SetMesh(big);
  EXPECT_EQ(render->CollectFrameStats().instances, 1);
}

TEST_F(SceneTest, KeptBatchesShowEveryChangeAndTheLastRegisteredOfManyCoplanarObjects) {
  // Over three hundred quads in one place, one look: at one depth the last registered shows,
  // whether they stand still (the grid) or move, and a batch whose instances did not change is
  // drawn from what it sent before.
  std::vector<MeshRenderer*> quads;
  for (int i = 0; i < 300; ++i) quads.push_back(&Add("quad", {0, 0, 0}, 3.0f, {1, 0, 0, 1}));
  quads.back()->material().SetColor({0, 0, 1, 1});
  const auto centre = [&] { return Capture().At(270, 480); };
  EXPECT_TRUE(Bluish(centre())) << ToString(centre());
  for (int i = 0; i < 40; ++i) world->Step(1.0f / 60);  // they settle into the grid
  EXPECT_TRUE(Bluish(centre())) << ToString(centre());
  EXPECT_TRUE(Bluish(centre())) << ToString(centre());   // the same instances again
  quads.front()->transform().SetPosition({0, 0, 0.0f});  // a write: the first one moves
  EXPECT_TRUE(Bluish(centre())) << ToString(centre());

  // A colour of a settled instance, then its mesh's data, changed in place.
  quads.back()->material().SetColor({0, 1, 0, 1});
  EXPECT_TRUE(Greenish(centre())) << ToString(centre());
  // Too many vertices to be gathered with others: drawn from its own buffers.
  const auto dense = [] { return std::make_shared<Mesh>(Mesh::Sphere(0.5f, 48, 24)); };
  auto shape = dense();
  ASSERT_GT(shape->positions.size(), 600u);
  for (MeshRenderer* quad : quads) quad->SetMesh(shape);
  EXPECT_TRUE(Greenish(centre())) << ToString(centre());
  // Another mesh, most likely in the old one's memory, out of the middle of the screen.
  for (MeshRenderer* quad : quads) quad->SetMesh(nullptr);
  shape.reset();
  shape = dense();
  for (Vec3& p : shape->positions) p.x += 5.0f;
  for (MeshRenderer* quad : quads) quad->SetMesh(shape);
  EXPECT_TRUE(NearColour(centre(), kBackground)) << ToString(centre());
  for (Vec3& p : shape->positions) p.x -= 5.0f;  // and back, changed in place
  shape->MarkChanged();
  EXPECT_TRUE(Greenish(centre())) << ToString(centre());
}

TEST_F(SceneTest, CullingNeverDropsABoxWithACornerInView) {
  // Boxes of many sizes and turns all round a tilted camera, like blocks round the miner.
  camera->transform().SetPosition({0, 12, -6});
  camera->transform().SetRotation(EulerToQuat({57, 0, 0}));
  std::vector<MeshRenderer*> boxes;
  uint32_t seed = 7;
  const auto next = [&seed](float lo, float hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  for (int i = 0; i < 400; ++i) {
    MeshRenderer& box =
        Add("box", {next(-30, 30), next(-2, 4), next(-30, 30)}, next(0.3f, 3), {1, 1, 1, 1});
    box.transform().SetRotation(EulerToQuat({next(0, 360), next(0, 360), 0}));
    boxes.push_back(&box);
  }
  const Vec2 screen = render->ScreenSize();
  const Mat4 viewProj = camera->ProjectionMatrix(screen.x / screen.y) * camera->ViewMatrix();
  int seen = 0;
  for (const MeshRenderer* box : boxes) {
    const Mat4 model = box->transform().localToWorldMatrix();
    bool inView = false;
    for (int corner = 0; corner < 8 && !inView; ++corner) {
      const Vec3 local((corner & 1) ? 0.5f : -0.5f, (corner & 2) ? 0.5f : -0.5f,
                       (corner & 4) ? 0.5f : -0.5f);
      const Vec4 clip = viewProj * model * Vec4(local, 1.0f);
      inView = clip.w > 0 && std::abs(clip.x) <= clip.w && std::abs(clip.y) <= clip.w &&
               std::abs(clip.z) <= clip.w;
    }
    seen += inView ? 1 : 0;
  }
  const RenderStats stats = render->CollectFrameStats();
  ASSERT_GT(seen, 20);
  EXPECT_GE(stats.instances, seen);
  EXPECT_GT(stats.culled, 100);  // most of the field is out of view
  EXPECT_EQ(stats.instances + stats.culled, 400);
}

// Every picture of a frame shows what it queued (a screenshot taken after the frame too); the
// next frame starts empty.
TEST_F(SceneTest, QueuedMeshDrawsForOneFrame) {
  Material material("unlit", {1, 0, 0, 1});
  render->DrawMesh(*Mesh::Builtin("box"), glm::scale(Mat4(1.0f), Vec3(2.0f)), material);
  EXPECT_TRUE(NearColour(Capture().At(270, 480), {1, 0, 0, 1}));
  EXPECT_TRUE(NearColour(Capture().At(270, 480), {1, 0, 0, 1}));
  world->Step(1.0f / 60);
  EXPECT_TRUE(NearColour(Capture().At(270, 480), kBackground));
}

TEST_F(SceneTest, ScreenPointsAndRaysAgree) {
  camera->transform().SetPosition({1, 6, -8});
  camera->transform().SetRotation(LookRotation(glm::normalize(Vec3(-1, -6, 8))));
  for (const Vec3& p : {Vec3(0, 0, 0), Vec3(2, 0, 1), Vec3(-3, 1, 4)}) {
    const Vec3 screen = render->WorldToScreenPoint(p);
    EXPECT_NEAR(screen.z,
                glm::dot(p - camera->transform().position(), camera->transform().forward()), 1e-3f);
    const Ray ray = render->ScreenPointToRay(Vec2(screen));
    const Vec3 toPoint = p - ray.origin;
    const Vec3 closest = ray.GetPoint(glm::dot(toPoint, ray.direction));
    EXPECT_LT(glm::length(closest - p), 1e-3f);
    EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
  }
  EXPECT_GT(render->WorldToScreen({3, 0, 0}).x, render->WorldToScreen({-3, 0, 0}).x);
  EXPECT_GT(render->WorldToScreen({0, 2, 0}).y, render->WorldToScreen({0, -2, 0}).y);
}

TEST_F(SceneTest, MainCameraPrefersTheTaggedOne) {
  GameObject& other = world->CreateObject("Other");
  other.AddComponent<Camera>();
  EXPECT_EQ(render->MainCamera(), camera);
  camera->gameObject().SetTag("Untagged");
  EXPECT_EQ(render->MainCamera(), camera);  // no tagged camera: the first
  camera->gameObject().SetActive(false);
  EXPECT_EQ(render->MainCamera(), other.GetComponent<Camera>());
}

TEST_F(SceneTest, FullScreenPassDrawsOverTheSceneAndUnderOverlays) {
  render->RegisterShader("test_right_half", "", R"(#version 300 es
precision mediump float;
in vec2 v_uv;
uniform vec4 _Tint;
uniform vec2 _ScreenSize;
out vec4 fragColor;
void main() {
  if (gl_FragCoord.x < _ScreenSize.x * 0.5) discard;
  fragColor = _Tint;
})",
                         {.transparent = true});
  Add("box", {0, 0, 0}, 2.0f, {1, 0, 0, 1});
  Material wipe("test_right_half");
  wipe.SetColor("_Tint", {1, 0, 1, 1});
  const int pass = render->AddFullScreenPass([&] { return &wipe; });
  render->AddOverlay([](Painter2D& painter) { painter.FillRect({500, 20, 30, 30}, {0, 1, 0, 1}); });

  const Image image = Capture();
  EXPECT_TRUE(Reddish(image.At(260, 480)));
  EXPECT_TRUE(NearColour(image.At(280, 480), {1, 0, 1, 1}));
  EXPECT_TRUE(NearColour(image.At(400, 900), {1, 0, 1, 1}));
  EXPECT_TRUE(NearColour(image.At(510, 30), {0, 1, 0, 1}));
  EXPECT_TRUE(NearColour(image.At(100, 900), kBackground));

  render->RemoveFullScreenPass(pass);
  EXPECT_TRUE(Reddish(Capture().At(280, 480)));
}

TEST_F(SceneTest, PreparingAShaderCompilesItAheadOfItsFirstDraw) {
  render->RegisterShader("test_flat", "", R"(#version 300 es
precision mediump float;
out vec4 fragColor;
void main() { fragColor = vec4(1.0); })");
  render->RegisterShader("test_broken", "", "#version 300 es\nnot a shader");
  EXPECT_TRUE(render->PrepareShader("test_flat"));
  EXPECT_FALSE(render->PrepareShader("test_broken"));
  EXPECT_FALSE(render->PrepareShader("test_never_registered"));
}

TEST_F(SceneTest, TextMeshFacesTheCamera) {
  GameObject& label = world->CreateObject("Price");
  label.transform().SetPosition({0, 1, 0});
  label.transform().SetRotation(EulerToQuat({0, 90, 0}));  // turned away: still readable
  auto& text = label.AddComponent<TextMesh>();
  text.text = "888";
  text.color = {1, 1, 0, 1};
  text.characterSize = 1.0f;
  const Image image = Capture();
  const Vec2 anchor = render->WorldToScreen({0, 1, 0});
  int yellow = 0, outside = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const Color p = image.At(x, y);
      if (p.r > 0.8f && p.g > 0.8f && p.b < 0.3f) {
        const bool near = std::abs(x - anchor.x) < 80 && std::abs(y - anchor.y) < 50;
        (near ? yellow : outside)++;
      }
    }
  }
  EXPECT_GT(yellow, 300);
  EXPECT_EQ(outside, 0);
}

// A label over what must stay in sight (the player) is drawn faint; elsewhere it is whole.
TEST_F(SceneTest, LabelsOverASeeThroughRectangleAreFaint) {
  GameObject& label = world->CreateObject("Price");
  label.transform().SetPosition({0, 1, 0});
  auto& text = label.AddComponent<TextMesh>();
  text.text = "888";
  text.color = {1, 1, 0, 1};
  text.characterSize = 1.0f;
  const Vec2 anchor = render->WorldToScreen({0, 1, 0});
  const auto brightest = [&](const Image& image) {
    float best = 0.0f;
    for (int y = static_cast<int>(anchor.y) - 40; y < anchor.y + 40; ++y) {
      for (int x = static_cast<int>(anchor.x) - 80; x < anchor.x + 80; ++x)
        best = std::max(best, image.At(x, y).g);
    }
    return best;
  };
  EXPECT_GT(brightest(Capture()), 0.9f);
  render->SetLabelSeeThrough(1, {anchor.x - 5, anchor.y - 5, 10, 10});
  const float faint = brightest(Capture());
  EXPECT_LT(faint, 0.6f);
  EXPECT_GT(faint, kBackground.g + 0.05f) << "still there, only faint";
  render->SetLabelSeeThrough(1, {anchor.x + 200, anchor.y, 10, 10});  // off the label
  EXPECT_GT(brightest(Capture()), 0.9f);
  render->ClearLabelSeeThrough(1);
}

// A character behind a wall shows through it as a flat silhouette; in the open it is drawn as it
// is, its own far side never tinting its near one.
TEST_F(SceneTest, WhatHidesACharacterShowsItsSilhouette) {
  GameObject& miner = world->CreateObject("Miner");
  miner.transform().SetPosition({0, -1, 2});
  auto& sight = miner.AddComponent<KeepInSight>();
  sight.silhouetteColor = {0, 1, 0, 1};
  GameObject& body = world->CreateObject("Body", &miner);
  body.transform().SetLocalPosition({0, 1, 0});
  body.transform().SetLocalScale(Vec3(1.5f));
  auto& renderer = body.AddComponent<MeshRenderer>();
  renderer.material().SetColor({1, 0, 0, 1});
  const Vec2 at = render->WorldToScreen({0, 0, 2});
  const auto Pixel = [&](const Image& image) {
    return image.At(static_cast<int>(at.x), static_cast<int>(at.y));
  };
  world->Step(1.0f / 60);
  EXPECT_TRUE(Reddish(Pixel(Capture()))) << ToString(Pixel(Capture()));

  MeshRenderer& wall = Add("box", {0, 0, -1}, 2.5f, {0, 0, 1, 1});
  world->Step(1.0f / 60);
  EXPECT_TRUE(Greenish(Pixel(Capture()))) << ToString(Pixel(Capture()));
  // Beside the character the wall is only the wall.
  const Vec2 beside = render->WorldToScreen({-1.1f, 0.9f, -2.3f});
  EXPECT_TRUE(Bluish(Capture().At(static_cast<int>(beside.x), static_cast<int>(beside.y))));
  wall.gameObject().SetActive(false);
  world->Step(1.0f / 60);
  EXPECT_TRUE(Reddish(Pixel(Capture())));
}

TEST_F(SceneTest, UnknownShaderSkipsOnlyItsOwnDraws) {
  Add("box", {0, 0, 0}, 2.0f, {1, 0, 0, 1});
  Add("sphere", {2.2f, 0, 0}, 1.5f, {0, 0, 1, 1}).material().SetShader("no_such_shader");
  const Image image = Capture();
  EXPECT_TRUE(Reddish(image.At(270, 480)));
  const Vec2 sphere = render->WorldToScreen({2.2f, 0, 0});
  EXPECT_TRUE(
      NearColour(image.At(static_cast<int>(sphere.x), static_cast<int>(sphere.y)), kBackground));
}

TEST(LabelPlacement, EdgeLabelsSlideInsideAndOffKeepOutRectangles) {
  World world;
  RenderSystem& render = world.Get<RenderSystem>();
  render.SetScreenSizeWithoutWindow({540, 960});
  const struct {
    Rect in, out;
  } cases[] = {
      {{200, 400, 60, 30}, {200, 400, 60, 30}},  // inside: untouched
      // A margin of 15% of the label's height keeps it off the very edge.
      {{510, 400, 60, 30}, {540 - 60 - 4.5f, 400, 60, 30}},   // past the right edge
      {{-20, 950, 60, 30}, {4.5f, 960 - 30 - 4.5f, 60, 30}},  // the top-left corner
  };
  for (const auto& c : cases) {
    const Rect r = render.PlaceLabel(c.in);
    EXPECT_NEAR(r.x, c.out.x, 0.01f) << c.in.x;
    EXPECT_NEAR(r.y, c.out.y, 0.01f) << c.in.y;
  }
  // A button at the bottom right: a price under it moves above it, one beside it stays.
  render.SetLabelKeepOut(1, {400, 30, 120, 120});
  EXPECT_NEAR(render.PlaceLabel({420, 100, 60, 30}).y, 150 + 4.5f, 0.01f);
  EXPECT_NEAR(render.PlaceLabel({300, 100, 60, 30}).y, 100, 0.01f);
  render.ClearLabelKeepOut(1);
  EXPECT_NEAR(render.PlaceLabel({420, 100, 60, 30}).y, 100, 0.01f);
  // A bar across the top: a price under it moves below it, not off the screen's top.
  render.SetLabelKeepOut(2, {0, 875, 540, 85});
  EXPECT_NEAR(render.PlaceLabel({200, 890, 60, 30}).y, 875 - 30 - 4.5f, 0.01f);
}

}  // namespace
}  // namespace delve::engine
