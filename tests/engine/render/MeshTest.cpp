/*
 * Checks the built-in shapes and the operations that build meshes out of others. One parameterised
 * test walks the triangles of each shape, comparing the normal implied by the corner order with
 * the stored ones and with the direction the shape should face. The others cover looking shapes up
 * by name, appending one mesh to another through a matrix, and averaging normals where triangles
 * share a corner.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <string>

#include "engine/render/Mesh.h"

namespace delve::engine {
namespace {

struct ShapeCase {
  std::string name;
  Vec3 size;
  bool closed;
  Vec3 openNormal;  // the single facing of an open shape
};

class BuiltinMeshTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(BuiltinMeshTest, FlatNormalsPointOutwardAndSizeMatches) {
  const ShapeCase& shape = GetParam();
  const std::shared_ptr<Mesh> mesh = Mesh::Builtin(shape.name);
  ASSERT_NE(mesh, nullptr);
  ASSERT_GT(mesh->TriangleCount(), 0u);
  ASSERT_EQ(mesh->normals.size(), mesh->positions.size());
  ASSERT_EQ(mesh->indices.size() % 3, 0u);

  const Bounds bounds = mesh->ComputeBounds();
  EXPECT_NEAR(bounds.Size().x, shape.size.x, 1e-4f);
  EXPECT_NEAR(bounds.Size().y, shape.size.y, 1e-4f);
  EXPECT_NEAR(bounds.Size().z, shape.size.z, 1e-4f);
  EXPECT_NEAR(glm::length(bounds.Center()), 0.0f, 1e-4f);

  for (size_t t = 0; t < mesh->indices.size(); t += 3) {
    const uint32_t ia = mesh->indices[t], ib = mesh->indices[t + 1], ic = mesh->indices[t + 2];
    // Stops the test before an index past the end is used to read a position.
    ASSERT_LT(std::max({ia, ib, ic}), mesh->positions.size());
    const Vec3 a = mesh->positions[ia], b = mesh->positions[ib], c = mesh->positions[ic];
    // The corner order alone gives this direction, and its length is twice the triangle's area, so
    // zero means a sliver that cannot be normalised.
    const Vec3 winding = glm::cross(b - a, c - a);
    ASSERT_GT(glm::length(winding), 0.0f) << "degenerate triangle " << t / 3;
    const Vec3 faceNormal = glm::normalize(winding);
    for (uint32_t i : {ia, ib, ic}) {
      EXPECT_NEAR(glm::length(mesh->normals[i]), 1.0f, 1e-4f);
      // Flat shading: every corner carries the face's own normal.
      EXPECT_GT(glm::dot(mesh->normals[i], faceNormal), 0.999f) << "triangle " << t / 3;
    }
    if (shape.closed) {
      // These closed shapes are convex, so an outward face points away from the centre. On the
      // unit box, the top face's triangles have centroids at y = 0.5 and normal +Y, giving a dot
      // product of 0.5.
      const Vec3 centroid = (a + b + c) / 3.0f;
      EXPECT_GT(glm::dot(faceNormal, centroid - bounds.Center()), 0.0f)
          << shape.name << " triangle " << t / 3 << " faces inwards";
    } else {
      EXPECT_GT(glm::dot(faceNormal, shape.openNormal), 0.999f) << "triangle " << t / 3;
    }
  }
}

// The shape's name becomes part of the test's name, so it must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Shapes, BuiltinMeshTest,
                         ::testing::Values(ShapeCase{"box", {1, 1, 1}, true, {}},
                                           ShapeCase{"sphere", {1, 1, 1}, true, {}},
                                           ShapeCase{"capsule", {1, 2, 1}, true, {}},
                                           ShapeCase{"cylinder", {1, 2, 1}, true, {}},
                                           ShapeCase{"cone", {1, 1, 1}, true, {}},
                                           ShapeCase{"octahedron", {1, 1, 1}, true, {}},
                                           ShapeCase{"plane", {10, 0, 10}, false, {0, 1, 0}},
                                           ShapeCase{"quad", {1, 1, 0}, false, {0, 0, -1}}),
                         [](const auto& shapeInfo) { return shapeInfo.param.name; });

TEST(MeshTest, BuiltinIsSharedAndUnknownNamesAreReported) {
  // Compares pointers, so both calls must hand out one mesh, not two equal ones.
  EXPECT_EQ(Mesh::Builtin("box"), Mesh::Builtin("box"));
  // FindBuiltin answers an unknown name with null, while Builtin throws an error that also lists
  // known shapes.
  EXPECT_EQ(Mesh::FindBuiltin("teapot"), nullptr);
  try {
    Mesh::Builtin("teapot");
    FAIL() << "expected an error";
  } catch (const std::invalid_argument& error) {
    EXPECT_NE(std::string(error.what()).find("teapot"), std::string::npos);
    EXPECT_NE(std::string(error.what()).find("octahedron"), std::string::npos);
  }
}

TEST(MeshTest, AppendTransformsPositionsAndNormals) {
  Mesh combined = Mesh::Box();
  // The rightmost matrix applies first: the quad turns about its own centre and then moves. The
  // other order would swing it round the origin, away from x = 5.
  const Mat4 move = glm::translate(Mat4(1.0f), Vec3(5, 0, 0)) *
                    glm::rotate(Mat4(1.0f), glm::radians(90.0f), Vec3(0, 1, 0));
  combined.Append(Mesh::Quad(), move);
  ASSERT_EQ(combined.positions.size(), Mesh::Box().positions.size() + 6);
  ASSERT_EQ(combined.indices.size(), Mesh::Box().indices.size() + 6);
  // The quad faced -Z; turned 90 degrees about Y it faces -X, and sits around x = 5.
  const Vec3 n = combined.normals.back();
  EXPECT_NEAR(n.x, -1.0f, 1e-4f);
  EXPECT_NEAR(combined.positions.back().x, 5.0f, 1e-4f);
  // Appended indices must be shifted by the number of vertices already there; unshifted, the last
  // one would point into the box.
  EXPECT_EQ(combined.indices.back(), combined.positions.size() - 1);
}

TEST(MeshTest, RecalculateNormalsAveragesSharedCorners) {
  Mesh mesh;
  mesh.positions = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
  mesh.indices = {0, 1, 2, 0, 1, 3};  // floor facing +Y and a wall facing -X share corner 0
  mesh.RecalculateNormals();
  EXPECT_NEAR(mesh.normals[2].y, 1.0f, 1e-5f);
  EXPECT_NEAR(mesh.normals[3].x, -1.0f, 1e-5f);
  // The two triangles have equal areas, so their normals (0, 1, 0) and (-1, 0, 0) add up to (-1,
  // 1, 0), which normalises to about (-0.707, 0.707, 0).
  EXPECT_NEAR(mesh.normals[0].x, -std::sqrt(0.5f), 1e-5f);
  EXPECT_NEAR(mesh.normals[0].y, std::sqrt(0.5f), 1e-5f);
}

}  // namespace
}  // namespace delve::engine
