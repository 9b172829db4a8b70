/*
 * Checks when two materials may be drawn together and when a renderer stops sharing one. A
 * material holds named properties beside a shader name, and its batch key leaves out the values
 * that go with each instance. A renderer draws with the shared material it was given until
 * material() is first called, then with its own copy until another material is set. The last test
 * covers where a renderer's mesh comes from and when the render system counts the renderer.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"

namespace delve::engine {
namespace {

TEST(MaterialTest, PropertiesAndDefaults) {
  Material m("unlit", {0.5f, 0.25f, 1, 1});
  EXPECT_EQ(m.shader(), "unlit");
  EXPECT_EQ(m.color(), (Color{0.5f, 0.25f, 1, 1}));
  EXPECT_TRUE(m.HasProperty("_BaseColor"));
  EXPECT_FALSE(m.HasProperty("_Radius"));
  // Reading a name that was not set is no error: a float gives 0 and a colour gives white.
  EXPECT_EQ(m.GetFloat("_Radius"), 0.0f);
  EXPECT_EQ(m.GetColor("_Other"), Color::White());
  m.SetFloat("_Radius", 2.0f);
  m.SetVector("_Offset", {1, 2, 0, 0});
  m.SetInt("_StencilComp", 6);
  EXPECT_EQ(m.GetFloat("_Radius"), 2.0f);
  EXPECT_EQ(m.GetVector("_Offset"), Vec4(1, 2, 0, 0));
  EXPECT_EQ(m.GetInt("_StencilComp"), 6);
  EXPECT_TRUE(m.HasProperty("_Offset"));
}

TEST(MaterialTest, BatchKeyIgnoresOnlyTheColoursDrawnPerInstance) {
  Material a("lit", {1, 0, 0, 1});
  Material b("lit", {0, 1, 0, 1});
  EXPECT_EQ(a.BatchKey(), b.BatchKey());
  EXPECT_EQ(b.color().g, 1.0f);
  b.SetFloat("_Radius", 0.5f);
  // A plain float is part of the key, so the two fall into separate batches until both hold 0.5.
  EXPECT_NE(a.BatchKey(), b.BatchKey());
  a.SetFloat("_Radius", 0.5f);
  EXPECT_EQ(a.BatchKey(), b.BatchKey());
  // Unset emission reads as 0, not as the white GetColor gives for a missing name; otherwise a
  // plain material would glow.
  EXPECT_EQ(a.emission().r, 0.0f);
  EXPECT_EQ(a.glossiness(), 0.0f);
  a.SetColor(Material::kEmissionColor, {0.5f, 0.25f, 0, 1});
  a.SetFloat(Material::kGlossiness, 0.75f);
  a.SetColor({0, 0, 1, 1});
  EXPECT_EQ(a.BatchKey(), b.BatchKey());
  EXPECT_EQ(a.emission().r, 0.5f);
  EXPECT_EQ(a.emission().g, 0.25f);
  EXPECT_EQ(a.glossiness(), 0.75f);
  EXPECT_EQ(a.color().b, 1.0f);
  EXPECT_EQ(a.color().r, 0.0f);
  // Being a colour is not enough to stay out of the key: only the base and emission colours do, so
  // a rim colour on one side splits the batch.
  a.SetColor("_RimColor", {1, 1, 1, 1});
  EXPECT_NE(a.BatchKey(), b.BatchKey());
  b.SetColor("_RimColor", {1, 1, 1, 1});
  b.SetShader("unlit");
  EXPECT_NE(a.BatchKey(), b.BatchKey());
}

TEST(MeshRendererTest, OwnMaterialIsACopyMadeOnFirstUse) {
  World world(WorldOptions{.seed = 1, .headless = true});
  auto shared = std::make_shared<Material>("lit", Color{1, 0, 0, 1});
  auto& first = world.CreateObject("A").AddComponent<MeshRenderer>();
  auto& second = world.CreateObject("B").AddComponent<MeshRenderer>();
  first.SetSharedMaterial(shared);
  second.SetSharedMaterial(shared);
  // Compared by address: until material() is called the renderer uses the shared object itself.
  EXPECT_EQ(&first.currentMaterial(), shared.get());

  first.material().SetColor({0, 0, 1, 1});
  EXPECT_TRUE(first.HasOwnMaterial());
  EXPECT_EQ(first.currentMaterial().color(), (Color{0, 0, 1, 1}));
  EXPECT_EQ(second.currentMaterial().color(), (Color{1, 0, 0, 1}));
  EXPECT_EQ(shared->color(), (Color{1, 0, 0, 1}));
  // A second call must return the same copy, or changes made through the first would be lost.
  Material& again = first.material();
  EXPECT_EQ(&again, &first.material());

  // Swapping the material drops the copy; the next material() copies the new one.
  auto other = std::make_shared<Material>("unlit", Color{0, 1, 0, 1});
  first.SetMaterial(other);
  EXPECT_FALSE(first.HasOwnMaterial());
  EXPECT_EQ(first.material().shader(), "unlit");
  EXPECT_EQ(other->shader(), "unlit");
  EXPECT_EQ(first.material().color(), (Color{0, 1, 0, 1}));
}

TEST(MeshRendererTest, MeshNameOrRuntimeMesh) {
  World world(WorldOptions{.seed = 1, .headless = true});
  auto& renderer = world.CreateObject("A").AddComponent<MeshRenderer>();
  renderer.mesh = "sphere";
  EXPECT_EQ(renderer.currentMesh(), Mesh::Builtin("sphere").get());
  renderer.mesh = "nothing";
  EXPECT_EQ(renderer.currentMesh(), nullptr);
  auto custom = std::make_shared<Mesh>(Mesh::Octahedron(2.0f));
  // The name still says "nothing", so a mesh set at run time wins over the name.
  renderer.SetMesh(custom);
  EXPECT_EQ(renderer.currentMesh(), custom.get());
  EXPECT_EQ(world.Get<RenderSystem>().rendererCount(), 1u);
  renderer.SetEnabled(false);
  EXPECT_EQ(world.Get<RenderSystem>().rendererCount(), 0u);
}

}  // namespace
}  // namespace delve::engine
