/*
 * Checks how a mesh is cut into debris, from single triangles up to whole objects. The lower tests
 * pass hand-made parts to GenerateMesh, once for each side of a fixed horizontal plane, and look
 * at the triangles, blended vertices and caps that come back. The last test runs DestroyMesh on
 * objects in a world and follows the pieces through creation, push and removal. Exact numbers are
 * expected only where the plane is fixed; the cascade test checks counts and directions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <glm/geometric.hpp>
#include <memory>
#include <vector>

#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "game/mine/MeshDestroy.h"

namespace delve::game {
namespace {

using engine::Vec2;
using engine::Vec3;
using Part = MeshDestroy::PartMesh;
using Plane = MeshDestroy::Plane;

// A part holding the given triangles (three points each) in sub-mesh 0, normals +Z, texture
// coordinates from x and y.
Part PartOf(const std::vector<std::vector<Vec3>>& triangles, int subMesh = 0) {
  Part part;
  for (const auto& t : triangles)
    part.AddTriangle(subMesh, t[0], t[1], t[2], {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {t[0].x, t[0].y},
                     {t[1].x, t[1].y}, {t[2].x, t[2].y});
  // Has to run after the last triangle is added and before the arrays are read. A part that gains
  // more triangles later needs the call again, as the cap test does.
  part.FillArrays();
  return part;
}

size_t TriangleCount(const Part& part) {
  size_t count = 0;
  for (const auto& list : part.Triangles) count += list.size() / 3;
  return count;
}

const Plane kFloor({0, 1, 0}, {0, 0, 0});  // y > 0 is the positive side

// The members are initialised in this order and each needs the one before it, so they must not be
// rearranged. The fixed seed makes random draws repeat from run to run.
struct MeshDestroyTest : ::testing::Test {
  engine::World world{engine::WorldOptions{.seed = 11, .headless = true}};
  engine::GameObject& source = world.CreateObject("Rock");
  MeshDestroy& shatter = source.AddComponent<MeshDestroy>();
};

struct SplitCase {
  const char* name;
  std::vector<Vec3> triangle;
  size_t positive, negative;  // triangles on each side
};

// A triangle crossing the plane has one vertex alone on its side. That side gets one triangle and
// the other a quad, which is two. A vertex exactly on the plane counts as below, so the last case
// still splits, and the single triangle below has no area because both cuts fall on that vertex.
TEST_F(MeshDestroyTest, TrianglesGoWholeOrSplitIntoATriangleAndAQuad) {
  const SplitCase cases[] = {
      {"all above", {{0, 1, 0}, {1, 2, 0}, {0, 3, 0}}, 1, 0},
      {"all below", {{0, -1, 0}, {1, -2, 0}, {0, -3, 0}}, 0, 1},
      {"one vertex on the plane counts as below", {{0, 0, 0}, {1, -2, 0}, {0, -3, 0}}, 0, 1},
      {"a whole edge on the plane", {{0, 0, 0}, {1, 0, 0}, {0, -3, 0}}, 0, 1},
      {"one above", {{0, 1, 0}, {1, -1, 0}, {-1, -1, 0}}, 1, 2},
      {"two above", {{0, -1, 0}, {1, 1, 0}, {-1, 1, 0}}, 2, 1},
      {"above and on the plane", {{0, 0, 0}, {1, 1, 0}, {-1, 1, 0}}, 2, 1},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Part part = PartOf({c.triangle});
    const Part above = shatter.GenerateMesh(part, kFloor, true);
    const Part below = shatter.GenerateMesh(part, kFloor, false);
    EXPECT_EQ(TriangleCount(above), c.positive);
    EXPECT_EQ(TriangleCount(below), c.negative);
    // Only one cut edge per side: no cap triangle yet.
    for (const Vec3& v : above.Vertices) EXPECT_GE(v.y, -1e-6f);
    for (const Vec3& v : below.Vertices) EXPECT_LE(v.y, 1e-6f);
    // Each triangle brings three vertices of its own, even where neighbours meet at the same
    // point.
    EXPECT_EQ(above.Vertices.size(), 3 * c.positive) << "no shared vertices";
  }
}

TEST_F(MeshDestroyTest, CutPointsLieOnThePlaneAndBlendNormalsAndCoordinates) {
  Part part;
  // Heights are 1, -1 and -3, so the edge to P1 is cut at 1 / (1 + 1) = 0.5 and the edge to P2 at
  // 1 / (1 + 3) = 0.25. Normals and texture coordinates blend by the same fractions: three
  // quarters of (0, 1, 0) and one quarter of (0, 0, 1) give (0, 0.75, 0.25).
  part.AddTriangle(0, {0, 1, 0}, {2, -1, 0}, {-2, -3, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0},
                   {1, 0}, {0, 1});
  part.FillArrays();
  const Part above = shatter.GenerateMesh(part, kFloor, true);
  ASSERT_EQ(above.Vertices.size(), 3u);
  // S, then the cut towards P1 (halfway), then towards P2 (a quarter of the way).
  EXPECT_EQ(above.Vertices[0], Vec3(0, 1, 0));
  EXPECT_LT(glm::distance(above.Vertices[1], Vec3(1, 0, 0)), 1e-5f);
  EXPECT_LT(glm::distance(above.Vertices[2], Vec3(-0.5f, 0, 0)), 1e-5f);
  EXPECT_LT(glm::distance(above.Normals[1], Vec3(0.5f, 0.5f, 0)), 1e-5f) << "not renormalised";
  EXPECT_LT(glm::distance(above.Normals[2], Vec3(0, 0.75f, 0.25f)), 1e-5f);
  EXPECT_LT(glm::distance(above.UV[1], Vec2(0.5f, 0)), 1e-5f);
  EXPECT_LT(glm::distance(above.UV[2], Vec2(0, 0.25f)), 1e-5f);
  // The quad below shares the two cut points.
  const Part below = shatter.GenerateMesh(part, kFloor, false);
  // The quad is stored as two separate triangles, so six vertices; the cut points are checked at
  // the first and the last of them.
  ASSERT_EQ(below.Vertices.size(), 6u);
  EXPECT_LT(glm::distance(below.Vertices[0], Vec3(1, 0, 0)), 1e-5f);
  EXPECT_LT(glm::distance(below.Vertices[5], Vec3(-0.5f, 0, 0)), 1e-5f);
}

// A fan of triangles crossing the plane, each giving one cut edge; a second sub-mesh crossing it
// once starts a cap of its own.
TEST_F(MeshDestroyTest, NCutEdgesGiveNMinusOneCapTrianglesFacingAwayFromTheirPiece) {
  // The four sides of a pyramid with its tip above the plane. Their cut edges form a closed ring,
  // and the cap is a fan from one cut point: the first edge only supplies that point, and each
  // later edge adds a triangle, so 4 edges give 3.
  const std::vector<std::vector<Vec3>> fan = {{{0, 1, 0}, {-1, -1, 0}, {0, -1, 1}},
                                              {{0, 1, 0}, {0, -1, 1}, {1, -1, 0}},
                                              {{0, 1, 0}, {1, -1, 0}, {0, -1, -1}},
                                              {{0, 1, 0}, {0, -1, -1}, {-1, -1, 0}}};
  Part part = PartOf(fan);
  part.AddTriangle(1, {5, 1, 0}, {6, -1, 0}, {4, -1, 0}, {}, {}, {}, {}, {}, {});
  part.FillArrays();
  for (bool left : {true, false}) {
    SCOPED_TRACE(left ? "above" : "below");
    const Part half = shatter.GenerateMesh(part, kFloor, left);
    ASSERT_EQ(half.Triangles.size(), 2u);
    const size_t pieces = left ? 4 : 8;  // a triangle each above, a quad each below
    // The cap goes into the same sub-mesh as the surface it closes: 4 + 3 = 7 triangles above and
    // 8 + 3 = 11 below.
    EXPECT_EQ(half.Triangles[0].size() / 3, pieces + 3);
    EXPECT_EQ(half.Triangles[1].size() / 3, left ? 1u : 2u) << "no cap from the other sub-mesh";
    // The cap looks out of its piece, so the upper half is closed by a face pointing down and the
    // lower half by one pointing up.
    const Vec3 capNormal = left ? Vec3(0, -1, 0) : Vec3(0, 1, 0);
    int caps = 0, facing = 0;
    for (size_t t = 0; t < half.Triangles[0].size(); t += 3) {
      const uint32_t a = half.Triangles[0][t], b = half.Triangles[0][t + 1],
                     c = half.Triangles[0][t + 2];
      // Surface triangles keep their +Z normal while cap triangles carry the plane's, which tells
      // the two apart.
      if (half.Normals[a] != capNormal) continue;
      ++caps;
      const Vec3 face =
          glm::cross(half.Vertices[b] - half.Vertices[a], half.Vertices[c] - half.Vertices[a]);
      // Fan triangles next to a shared cut point are flat; the others face along the cap normal.
      EXPECT_GE(glm::dot(face, capNormal), -1e-6f);
      facing += glm::dot(face, capNormal) > 1e-6f;
      EXPECT_NEAR(half.Vertices[a].y, 0.0f, 1e-5f);
    }
    EXPECT_EQ(caps, 3);
    // Flat triangles pass the check above whatever their winding, so at least one cap triangle
    // with real area has to face the right way.
    EXPECT_GT(facing, 0);
  }
}

TEST_F(MeshDestroyTest, APlaneMissingThePartGivesAnEmptyPieceAndAWholeOne) {
  const Part part = PartOf({{{0, 1, 0}, {1, 2, 0}, {0, 3, 0}}, {{0, 1, 1}, {1, 2, 1}, {0, 3, 1}}});
  const Part whole = shatter.GenerateMesh(part, kFloor, true);
  const Part empty = shatter.GenerateMesh(part, kFloor, false);
  EXPECT_EQ(whole.Vertices, part.Vertices);
  EXPECT_TRUE(empty.Vertices.empty());
  EXPECT_TRUE(empty.Triangles.empty());
  // A box grown from the origin: it holds the origin whatever the triangles.
  EXPECT_EQ(whole.Bounds.min, Vec3(0, 0, 0));
  EXPECT_EQ(whole.Bounds.max, Vec3(1, 3, 1));
}

// Each cascade cuts every piece in two, so 3 cascades give 2 * 2 * 2 = 8 pieces, and none leaves a
// single copy.
struct CascadeCase {
  int cascades;
  size_t pieces;
};

TEST_F(MeshDestroyTest, CCascadesGiveTwoToTheCPiecesThatReplaceTheSourceAndFlyApart) {
  for (const CascadeCase c : {CascadeCase{0, 1}, CascadeCase{1, 2}, CascadeCase{3, 8}}) {
    SCOPED_TRACE(c.cascades);
    engine::GameObject& rock = world.CreateObject("Rock");
    rock.transform().SetPosition({0, 3, 0});
    rock.transform().SetLocalScale(Vec3(0.9f));
    rock.SetLayer(11);
    auto material = std::make_shared<engine::Material>("lit", engine::Color{0.4f, 0.3f, 0.9f, 1});
    rock.AddComponent<engine::MeshRenderer>().SetSharedMaterial(material);
    auto& destroy = rock.AddComponent<MeshDestroy>();
    destroy.CutCascades = c.cascades;
    destroy.ExplodeForce = 100;
    destroy.DebrisLayer = 18;
    destroy.DebrisLifetime = 1.0f;
    // Watches the source so that its removal can be checked after the steps, when the plain
    // reference is no longer valid.
    engine::Ref<engine::GameObject> source(&rock);
    destroy.DestroyMesh();
    // A copy of the list, because the component that holds it goes away with the source object.
    const auto pieces = destroy.pieces();
    ASSERT_EQ(pieces.size(), c.pieces);
    size_t triangles = 0;
    // A piece may be empty when a cut misses it, so the checks below allow for one with no points
    // and no collider.
    for (const auto& piece : pieces) {
      ASSERT_TRUE(piece);
      EXPECT_EQ(piece->name(), "Rock");
      EXPECT_EQ(piece->transform().parent(), nullptr);
      EXPECT_EQ(piece->layer(), 18);
      EXPECT_EQ(piece->transform().localScale(), Vec3(0.9f));
      const auto* renderer = piece->GetComponent<engine::MeshRenderer>();
      ASSERT_NE(renderer, nullptr);
      EXPECT_EQ(&renderer->currentMaterial(), material.get()) << "the block's own material";
      triangles += renderer->currentMesh()->TriangleCount();
      EXPECT_FALSE(piece->GetComponent<engine::Rigidbody>()->isKinematic);
      // The collider is the box around the piece's own points; an empty piece has none.
      const auto* box = piece->GetComponent<engine::BoxCollider>();
      if (renderer->currentMesh()->positions.empty()) {
        EXPECT_EQ(box, nullptr);
      } else {
        ASSERT_NE(box, nullptr);
        const engine::Bounds bounds = renderer->currentMesh()->ComputeBounds();
        EXPECT_EQ(box->center, bounds.Center());
        EXPECT_EQ(box->size, bounds.Size());
        EXPECT_GT(std::min({box->size.x, box->size.y, box->size.z}), 0.0f);
      }
      EXPECT_EQ(piece->GetComponent<MeshDestroy>()->CutCascades, c.cascades);
    }
    if (c.cascades == 0) {
      // A box has six faces of two triangles each.
      EXPECT_EQ(triangles, 12u) << "a copy of the whole box";
    } else {
      EXPECT_GT(triangles, 12u) << "cuts add faces and caps";
    }
    // Gives the source time to go and the push time to show up as velocity.
    for (int i = 0; i < 3; ++i) world.Step(1.0f / 60);
    EXPECT_FALSE(source);
    // Pushed away from the mesh's origin, by the centre of each piece (gravity adds only -Y).
    for (const auto& piece : pieces) {
      const engine::Mesh* mesh = piece->GetComponent<engine::MeshRenderer>()->currentMesh();
      const Vec3 centre = mesh->ComputeBounds().Center();
      const Vec3 v = piece->GetComponent<engine::Rigidbody>()->velocity();
      const float outward = glm::dot(Vec3(v.x, 0, v.z), Vec3(centre.x, 0, centre.z));
      // A piece centred on the vertical axis has no clear sideways direction, so it is only
      // required to have almost no sideways speed.
      if (glm::length(Vec3(centre.x, 0, centre.z)) < 0.05f) {
        EXPECT_NEAR(glm::length(Vec3(v.x, 0, v.z)), 0.0f, 0.05f);
      } else {
        EXPECT_GT(outward, 0.0f);
      }
    }
    // Together with the three steps above this makes 63 frames, or 1.05 s, just past the 1 s
    // lifetime set for the debris.
    for (int i = 0; i < 60; ++i) world.Step(1.0f / 60);
    for (const auto& piece : pieces) EXPECT_FALSE(piece) << "short-lived debris";
  }
}

}  // namespace
}  // namespace delve::game
