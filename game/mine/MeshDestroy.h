#pragma once
// Shatters the object it sits on: cuts its mesh with random planes, pass after pass (every piece
// of a pass is cut in two again), closes the cuts with cap fans, makes each final piece an object
// of its own (the source's material, a convex collider, a simulated body, its own MeshDestroy),
// pushes the pieces away from the mesh's origin and removes the source.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/MathUtil.h"
#include "engine/render/Mesh.h"

namespace delve::game {

class MeshDestroy : public engine::Component {
 public:
  // n . p + d > 0 is the positive side; a point on the plane is on the negative side.
  struct Plane {
    engine::Vec3 normal{0, 1, 0};
    float distance = 0.0f;

    Plane() = default;
    Plane(engine::Vec3 inNormal, engine::Vec3 point);
    bool GetSide(engine::Vec3 point) const;
    // Distance along the unit `direction` from `origin` to the plane (0 when parallel).
    float Raycast(engine::Vec3 origin, engine::Vec3 direction) const;
  };

  // One piece under construction. Pieces share no vertices: index k of a triangle list names
  // entry k of the vertex, normal and texture-coordinate lists alike.
  class PartMesh {
   public:
    std::vector<engine::Vec3> _Verticies;
    std::vector<engine::Vec3> _Normals;
    std::vector<std::vector<uint32_t>> _Triangles;
    std::vector<engine::Vec2> _UVs;
    std::vector<engine::Vec3> Vertices;
    std::vector<engine::Vec3> Normals;
    std::vector<std::vector<uint32_t>> Triangles;
    std::vector<engine::Vec2> UV;
    engine::Ref<engine::GameObject> gameObject;
    // In the mesh's own coordinates; starts as the point at the origin.
    engine::Bounds Bounds;

    void AddTriangle(int32_t submesh, engine::Vec3 vert1, engine::Vec3 vert2, engine::Vec3 vert3,
                     engine::Vec3 normal1, engine::Vec3 normal2, engine::Vec3 normal3,
                     engine::Vec2 uv1, engine::Vec2 uv2, engine::Vec2 uv3);
    void FillArrays();
    void MakeSceneObject(MeshDestroy& original);
  };

  bool edgeSet = false;
  engine::Vec3 edgeVertex{0, 0, 0};
  engine::Vec2 edgeUV{0, 0};
  Plane edgePlane;
  int32_t CutCascades = 1;
  float ExplodeForce = 0.0f;
  // Pieces as short-lived debris: removed this many seconds after the shatter, shrinking away
  // over the last part of it (0 keeps them), and put on this layer (-1: the source's), which the
  // project keeps from blocking the miner, the pickaxes and the monsters.
  float DebrisLifetime = 0.0f;
  int32_t DebrisLayer = -1;

  void DestroyMesh();
  PartMesh GenerateMesh(const PartMesh& original, const Plane& plane, bool left);
  void AddEdge(int32_t subMesh, PartMesh& partMesh, engine::Vec3 normal, engine::Vec3 vertex1,
               engine::Vec3 vertex2, engine::Vec2 uv1, engine::Vec2 uv2);

  // The pieces the last DestroyMesh made, in order.
  const std::vector<engine::Ref<engine::GameObject>>& pieces() const { return pieces_; }

 private:
  std::vector<engine::Ref<engine::GameObject>> pieces_;
};

}  // namespace delve::game
