#include "engine/navigation/NavGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

namespace delve::engine {
namespace {

// Recast calls a triangle walkable when (b - a) x (c - a) has a positive y.
// Boxes go in this much smaller on every side: a box edge exactly on a voxel boundary (as block
// edges on the 1-unit grid are with the default 0.2 cells) would fill the voxel column beyond it
// too, and a one-block gap between blocks would erode shut.
constexpr float kBoxSkin = 0.02f;

glm::vec3 RecastNormal(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
  return glm::cross(b - a, c - a);
}

}  // namespace

void NavGeometry::AddTriangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
  if (RecastNormal(a, b, c).y < 0.0f) {
    Push(a, c, b);
  } else {
    Push(a, b, c);
  }
}

void NavGeometry::AddTriangles(const std::vector<glm::vec3>& vertices,
                               const std::vector<int>& indices) {
  if (indices.size() % 3 != 0) {
    throw std::invalid_argument("NavGeometry::AddTriangles: index count " +
                                std::to_string(indices.size()) + " is not a multiple of 3");
  }
  const int count = static_cast<int>(vertices.size());
  for (size_t i = 0; i < indices.size(); i += 3) {
    for (size_t k = 0; k < 3; ++k) {
      if (indices[i + k] < 0 || indices[i + k] >= count) {
        throw std::invalid_argument(
            "NavGeometry::AddTriangles: index " + std::to_string(indices[i + k]) + " at position " +
            std::to_string(i + k) + " is outside the " + std::to_string(count) + " vertices");
      }
    }
    AddTriangle(vertices[indices[i]], vertices[indices[i + 1]], vertices[indices[i + 2]]);
  }
}

void NavGeometry::AddBox(const glm::vec3& center, const glm::vec3& half_extents,
                         const glm::quat& rotation) {
  const glm::vec3 h = glm::max(glm::abs(half_extents) - kBoxSkin, glm::vec3(0.0f));
  std::array<glm::vec3, 8> corners;
  for (int i = 0; i < 8; ++i) {
    const glm::vec3 local((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
    corners[i] = center + rotation * local;
  }
  // Each face as four corner indices around it; the winding is fixed below against the outward
  // direction, so the order here only has to go around the face.
  static constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                       {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
  for (const auto& face : kFaces) {
    const glm::vec3 face_center =
        (corners[face[0]] + corners[face[1]] + corners[face[2]] + corners[face[3]]) * 0.25f;
    const glm::vec3 outward = face_center - center;
    for (int t = 0; t < 2; ++t) {
      const glm::vec3& a = corners[face[0]];
      const glm::vec3& b = corners[face[1 + t]];
      const glm::vec3& c = corners[face[2 + t]];
      if (glm::dot(RecastNormal(a, b, c), outward) < 0.0f) {
        Push(a, c, b);
      } else {
        Push(a, b, c);
      }
    }
  }
}

void NavGeometry::Clear() {
  soup_.clear();
  bounds_min_ = bounds_max_ = glm::vec3(0.0f);
  all_finite_ = true;
}

void NavGeometry::Push(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
  if (soup_.empty()) bounds_min_ = bounds_max_ = a;
  for (const glm::vec3* v : {&a, &b, &c}) {
    soup_.insert(soup_.end(), {v->x, v->y, v->z});
    bounds_min_ = glm::min(bounds_min_, *v);
    bounds_max_ = glm::max(bounds_max_, *v);
    all_finite_ = all_finite_ && std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z);
  }
}

}  // namespace delve::engine
