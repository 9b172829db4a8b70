#pragma once

#include <cstddef>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

namespace delve::engine {

// Static level geometry for the navigation-mesh build, kept as a triangle soup in world space.
// Triangles are treated as two-sided (each is turned to face up), so the winding of the source
// does not decide what is walkable. Box faces are turned outward, so only their tops face up;
// boxes go in 0.02 smaller per side so that a gap one block wide stays open.
class NavGeometry {
 public:
  void AddTriangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c);
  // indices: three per triangle into vertices.
  void AddTriangles(const std::vector<glm::vec3>& vertices, const std::vector<int>& indices);
  void AddBox(const glm::vec3& center, const glm::vec3& half_extents,
              const glm::quat& rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  void Clear();
  // Room for `boxes` more boxes, so a level's thousands of colliders do not regrow the soup (a
  // regrowth holds the old and the new copy at once).
  void ReserveBoxes(size_t boxes) { soup_.reserve(soup_.size() + boxes * 12 * 9); }

  bool Empty() const { return soup_.empty(); }
  int TriangleCount() const { return static_cast<int>(soup_.size() / 9); }
  // Nine floats per triangle (x, y, z of three corners).
  const std::vector<float>& Soup() const { return soup_; }
  glm::vec3 BoundsMin() const { return bounds_min_; }
  glm::vec3 BoundsMax() const { return bounds_max_; }
  // False once any corner was not a finite number (its bounds then say nothing).
  bool AllFinite() const { return all_finite_; }

 private:
  void Push(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c);

  std::vector<float> soup_;
  glm::vec3 bounds_min_{0.0f};
  glm::vec3 bounds_max_{0.0f};
  bool all_finite_ = true;
};

}  // namespace delve::engine
