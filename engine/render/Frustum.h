#pragma once
// The six planes of a view-projection (clip space -w..w on every axis), for culling boxes.
#include <cmath>

#include "engine/math/MathUtil.h"
#include "engine/render/Mesh.h"

namespace delve::engine {

class Frustum {
 public:
  explicit Frustum(const Mat4& viewProj) {
    const Vec4 row0(viewProj[0][0], viewProj[1][0], viewProj[2][0], viewProj[3][0]);
    const Vec4 row1(viewProj[0][1], viewProj[1][1], viewProj[2][1], viewProj[3][1]);
    const Vec4 row2(viewProj[0][2], viewProj[1][2], viewProj[2][2], viewProj[3][2]);
    const Vec4 row3(viewProj[0][3], viewProj[1][3], viewProj[2][3], viewProj[3][3]);
    planes_[0] = row3 + row0;
    planes_[1] = row3 - row0;
    planes_[2] = row3 + row1;
    planes_[3] = row3 - row1;
    planes_[4] = row3 + row2;
    planes_[5] = row3 - row2;
  }

  // Whether the box `local` placed by `model` may be seen (conservative: its world-aligned
  // bounding box is tested).
  bool Intersects(const Bounds& local, const Mat4& model) const {
    const Vec3 centre = Vec3(model * Vec4(local.Center(), 1.0f));
    const Vec3 half = local.Size() * 0.5f;
    return Intersects(centre, WorldExtent(half, model));
  }
  // The half size along the world axes of a box of half size `half` placed by `model`.
  static Vec3 WorldExtent(Vec3 half, const Mat4& model) {
    Vec3 extent;
    for (int axis = 0; axis < 3; ++axis) {
      extent[axis] = std::abs(model[0][axis]) * half.x + std::abs(model[1][axis]) * half.y +
                     std::abs(model[2][axis]) * half.z;
    }
    return extent;
  }
  // Whether the world-aligned box round `centre` reaching `extent` each way may be seen.
  bool Intersects(Vec3 centre, Vec3 extent) const {
    for (const Vec4& p : planes_) {
      const float reach =
          std::abs(p.x) * extent.x + std::abs(p.y) * extent.y + std::abs(p.z) * extent.z;
      if (p.x * centre.x + p.y * centre.y + p.z * centre.z + p.w < -reach) return false;
    }
    return true;
  }
  // Whether the world-aligned box lies wholly inside the view.
  bool Contains(Vec3 centre, Vec3 extent) const {
    for (const Vec4& p : planes_) {
      const float reach =
          std::abs(p.x) * extent.x + std::abs(p.y) * extent.y + std::abs(p.z) * extent.z;
      if (p.x * centre.x + p.y * centre.y + p.z * centre.z + p.w < reach) return false;
    }
    return true;
  }

 private:
  Vec4 planes_[6];
};

}  // namespace delve::engine
