/*
 * Cuts a mesh into pieces in memory and makes scene objects of them only at the end. DestroyMesh
 * copies the source mesh into one PartMesh, runs each part through GenerateMesh twice per plane,
 * once for either side, and calls MakeSceneObject on the final list. GenerateMesh and AddEdge
 * share the component's edge fields, so cuts on one component have to run one after another.
 */
#include "game/mine/MeshDestroy.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/tween/TweenSystem.h"

namespace delve::game {

using engine::Vec2;
using engine::Vec3;

namespace {

// How long a piece takes to shrink away before it is removed.
constexpr float kDebrisShrinkSeconds = 0.4f;
}  // namespace

// The distance uses the normalised normal, which works because normal is declared before distance
// and so is initialised first. Normal (0, 2, 0) through (0, 3, 0) gives (0, 1, 0) and -3.
MeshDestroy::Plane::Plane(Vec3 inNormal, Vec3 point)
    : normal(engine::NormalizedOrZero(inNormal)), distance(-glm::dot(normal, point)) {}

bool MeshDestroy::Plane::GetSide(Vec3 point) const {
  return glm::dot(normal, point) + distance > 0.0f;
}

// Solves n . (origin + t * direction) + d = 0 for t. For the plane y = 3, a ray from (0, 0, 0)
// straight up gives 3 and one straight down gives -3.
float MeshDestroy::Plane::Raycast(Vec3 origin, Vec3 direction) const {
  const float along = glm::dot(direction, normal);
  if (along == 0.0f) return 0.0f;
  return -(glm::dot(origin, normal) + distance) / along;
}

// Appends three new vertices even where triangles meet, so cut faces can have normals of their
// own. Submeshes passed over get empty lists, which keeps list i standing for submesh i.
void MeshDestroy::PartMesh::AddTriangle(int32_t submesh, Vec3 vert1, Vec3 vert2, Vec3 vert3,
                                        Vec3 normal1, Vec3 normal2, Vec3 normal3, Vec2 uv1,
                                        Vec2 uv2, Vec2 uv3) {
  while (static_cast<int32_t>(_Triangles.size()) < submesh + 1) _Triangles.emplace_back();
  std::vector<uint32_t>& triangles = _Triangles[static_cast<size_t>(submesh)];
  for (const Vec3& vertex : {vert1, vert2, vert3}) {
    triangles.push_back(static_cast<uint32_t>(_Verticies.size()));
    _Verticies.push_back(vertex);
  }
  _Normals.insert(_Normals.end(), {normal1, normal2, normal3});
  _UVs.insert(_UVs.end(), {uv1, uv2, uv3});
  for (const Vec3& vertex : {vert1, vert2, vert3}) {
    Bounds.min = glm::min(Bounds.min, vertex);
    Bounds.max = glm::max(Bounds.max, vertex);
  }
}

// Must run after the last AddTriangle, since the next pass and MakeSceneObject read only these
// copies. DestroyMesh fills them directly for its first part, whose underscore lists are empty, so
// calling this there would wipe its geometry.
void MeshDestroy::PartMesh::FillArrays() {
  Vertices = _Verticies;
  Normals = _Normals;
  UV = _UVs;
  Triangles = _Triangles;
}

void MeshDestroy::PartMesh::MakeSceneObject(MeshDestroy& original) {
  engine::World& world = original.world();
  engine::GameObject& source = original.gameObject();
  engine::GameObject& piece = world.CreateObject(source.name());
  piece.SetLayer(original.DebrisLayer >= 0 ? original.DebrisLayer : source.layer());
  piece.transform().SetPositionAndRotation(source.transform().position(),
                                           source.transform().rotation());
  piece.transform().SetLocalScale(source.transform().localScale());
  gameObject = &piece;

  auto mesh = std::make_shared<engine::Mesh>();
  const engine::MeshRenderer* sourceRenderer = source.GetComponent<engine::MeshRenderer>();
  const engine::Mesh* sourceMesh =
      sourceRenderer != nullptr ? sourceRenderer->currentMesh() : nullptr;
  mesh->name = sourceMesh != nullptr ? sourceMesh->name : source.name();
  mesh->positions = Vertices;
  mesh->normals = Normals;
  mesh->uvs = UV;
  for (const std::vector<uint32_t>& triangles : Triangles) {
    mesh->subMeshes.push_back(
        {static_cast<uint32_t>(mesh->indices.size()), static_cast<uint32_t>(triangles.size())});
    mesh->indices.insert(mesh->indices.end(), triangles.begin(), triangles.end());
  }
  // Replaces the box grown by AddTriangle, which also takes in the mesh origin, with one computed
  // from the finished mesh; the collider and the push in DestroyMesh use it.
  Bounds = mesh->ComputeBounds();

  auto& renderer = piece.AddComponent<engine::MeshRenderer>();
  if (sourceRenderer != nullptr) {
    if (sourceRenderer->HasOwnMaterial()) {
      renderer.SetMaterial(sourceRenderer->currentMaterial());
    } else {
      renderer.SetSharedMaterial(sourceRenderer->sharedMaterial);
    }
    renderer.castShadows = sourceRenderer->castShadows;
  }
  renderer.SetMesh(mesh);
  // A box around the piece, not its hull: debris only tumbles off the floor and the blocks for a
  // second or two, and box against box is the cheapest contact Bullet has (a blast makes 80
  // pieces). A cut that missed the part leaves a piece with nothing in it, and nothing to collide.
  if (!Vertices.empty()) {
    auto& box = piece.AddComponent<engine::BoxCollider>();
    box.center = Bounds.Center();
    box.size = Bounds.Size();
  }
  // Simulated, so the push below moves it.
  piece.AddComponent<engine::Rigidbody>().isKinematic = false;
  auto& again = piece.AddComponent<MeshDestroy>();
  again.CutCascades = original.CutCascades;
  again.ExplodeForce = original.ExplodeForce;
  again.DebrisLifetime = original.DebrisLifetime;
  again.DebrisLayer = original.DebrisLayer;
}

// Every pass doubles the number of parts, so CutCascades 3 gives 8, counting any that a missed cut
// left empty; 0 gives one piece with the whole mesh. Without a mesh no pieces are made, but the
// object is still destroyed.
void MeshDestroy::DestroyMesh() {
  pieces_.clear();
  const engine::MeshRenderer* renderer = GetComponent<engine::MeshRenderer>();
  const engine::Mesh* source = renderer != nullptr ? renderer->currentMesh() : nullptr;
  if (source != nullptr) {
    engine::Mesh copy = *source;
    if (copy.normals.size() != copy.positions.size()) copy.RecalculateNormals();
    copy.uvs.resize(copy.positions.size(), Vec2(0.0f));
    PartMesh first;
    first.Vertices = copy.positions;
    first.Normals = copy.normals;
    first.UV = copy.uvs;
    if (copy.subMeshes.empty()) {
      first.Triangles.push_back(copy.indices);
    } else {
      for (const engine::Mesh::SubMesh& sub : copy.subMeshes) {
        const auto begin = copy.indices.begin() + sub.firstIndex;
        first.Triangles.emplace_back(begin, begin + sub.indexCount);
      }
    }
    first.Bounds = copy.ComputeBounds();

    std::vector<PartMesh> parts;
    parts.push_back(std::move(first));
    std::vector<PartMesh> subParts;
    engine::Random& random = world().random();
    for (int32_t c = 0; c < CutCascades; ++c) {
      for (const PartMesh& part : parts) {
        const Vec3 lo = part.Bounds.min - Vec3(0.25f);
        const Vec3 hi = part.Bounds.max + Vec3(0.25f);
        // One draw per statement fixes the order in which the random stream is used; C++ leaves
        // the evaluation order of function arguments open.
        const Vec3 normal = random.OnUnitSphere();
        const float x = random.Range(lo.x, hi.x);
        const float y = random.Range(lo.y, hi.y);
        const float z = random.Range(lo.z, hi.z);
        const Plane plane(normal, Vec3(x, y, z));
        subParts.push_back(GenerateMesh(part, plane, true));
        subParts.push_back(GenerateMesh(part, plane, false));
      }
      parts = std::move(subParts);
      subParts.clear();
    }

    const Vec3 origin = transform().position();
    // With a lifetime of 2 seconds the shrink starts at 1.6 and ends as the piece is removed; with
    // 0.3 it starts at once and lasts 0.3.
    const float shrinkDelay = std::max(0.0f, DebrisLifetime - kDebrisShrinkSeconds);
    for (PartMesh& part : parts) {
      part.MakeSceneObject(*this);
      engine::GameObject* piece = part.gameObject.get();
      if (piece == nullptr) continue;
      pieces_.push_back(piece);
      if (auto* body = piece->GetComponent<engine::Rigidbody>())
        body->AddForceAtPosition(part.Bounds.Center() * ExplodeForce, origin,
                                 engine::ForceMode::kForce);
      if (DebrisLifetime > 0.0f) {
        world()
            .Get<engine::TweenSystem>()
            .Scale(piece->transform(), 0.0f, std::min(DebrisLifetime, kDebrisShrinkSeconds))
            ->SetDelay(shrinkDelay);
        world().Destroy(piece, DebrisLifetime);
      }
    }
  }
  world().Destroy(&gameObject());
}

MeshDestroy::PartMesh MeshDestroy::GenerateMesh(const PartMesh& original, const Plane& plane,
                                                bool left) {
  PartMesh part;
  const std::vector<Vec3>& v = original.Vertices;
  const std::vector<Vec3>& n = original.Normals;
  const std::vector<Vec2>& uv = original.UV;
  for (size_t i = 0; i < original.Triangles.size(); ++i) {
    const int32_t sub = static_cast<int32_t>(i);
    const std::vector<uint32_t>& triangles = original.Triangles[i];
    // Starts a new cap fan for each submesh; a leftover anchor would tie this cap to a corner of
    // an earlier cut.
    edgeSet = false;
    for (size_t j = 0; j + 2 < triangles.size(); j += 3) {
      const uint32_t idx[3] = {triangles[j], triangles[j + 1], triangles[j + 2]};
      const bool inside[3] = {plane.GetSide(v[idx[0]]) == left, plane.GetSide(v[idx[1]]) == left,
                              plane.GetSide(v[idx[2]]) == left};
      const int count = inside[0] + inside[1] + inside[2];
      if (count == 0) continue;
      if (count == 3) {
        part.AddTriangle(sub, v[idx[0]], v[idx[1]], v[idx[2]], n[idx[0]], n[idx[1]], n[idx[2]],
                         uv[idx[0]], uv[idx[1]], uv[idx[2]]);
        continue;
      }
      // Finds the corner that is alone on its side: {true, false, true} gives 1. Taking the other
      // two in cyclic order keeps the triangle's winding.
      const int s = inside[1] == inside[2] ? 0 : inside[0] == inside[2] ? 1 : 2;
      const uint32_t S = idx[s], P1 = idx[(s + 1) % 3], P2 = idx[(s + 2) % 3];

      Vec3 cut[2];
      Vec3 cutNormal[2];
      Vec2 cutUv[2];
      for (int k = 0; k < 2; ++k) {
        const uint32_t P = k == 0 ? P1 : P2;
        const Vec3 toward = v[P] - v[S];
        const Vec3 direction = engine::NormalizedOrZero(toward);
        // Distance from the lone corner to the plane along this edge. On an edge of length 2, a
        // distance of 0.5 makes t 0.25, so the normal and texture coordinate move a quarter of the
        // way.
        const float enter = plane.Raycast(v[S], direction);
        cut[k] = v[S] + direction * enter;
        const float length = glm::length(toward);
        const float t = std::clamp(length > 0.0f ? enter / length : 0.0f, 0.0f, 1.0f);
        cutNormal[k] = n[S] + (n[P] - n[S]) * t;
        cutUv[k] = uv[S] + (uv[P] - uv[S]) * t;
      }
      // The cap must face away from the kept half, so the positive side gets the reversed plane
      // normal.
      const Vec3 capNormal = left ? -plane.normal : plane.normal;
      AddEdge(sub, part, capNormal, cut[0], cut[1], cutUv[0], cutUv[1]);
      // A lone corner that is kept leaves one triangle; one that is cut off leaves four corners,
      // split along the line from cut[0] to P2.
      if (inside[s]) {
        part.AddTriangle(sub, v[S], cut[0], cut[1], n[S], cutNormal[0], cutNormal[1], uv[S],
                         cutUv[0], cutUv[1]);
      } else {
        part.AddTriangle(sub, cut[0], v[P1], v[P2], cutNormal[0], n[P1], n[P2], cutUv[0], uv[P1],
                         uv[P2]);
        part.AddTriangle(sub, cut[0], v[P2], cut[1], cutNormal[0], n[P2], cutNormal[1], cutUv[0],
                         uv[P2], cutUv[1]);
      }
    }
  }
  part.FillArrays();
  return part;
}

// Builds the cap as a fan: the first edge only stores its first point as the anchor, and each
// later edge forms a triangle with it. A closed loop of four edges gives three triangles, one of
// them flat because its edge ends at the anchor.
void MeshDestroy::AddEdge(int32_t subMesh, PartMesh& partMesh, Vec3 normal, Vec3 vertex1,
                          Vec3 vertex2, Vec2 uv1, Vec2 uv2) {
  if (!edgeSet) {
    edgeSet = true;
    edgeVertex = vertex1;
    edgeUV = uv1;
    return;
  }
  edgePlane = Plane(glm::cross(vertex1 - edgeVertex, vertex2 - edgeVertex), edgeVertex);
  // Tests whether this winding already faces along the cap normal; if not, the last two points are
  // swapped.
  if (edgePlane.GetSide(edgeVertex + normal)) {
    partMesh.AddTriangle(subMesh, edgeVertex, vertex1, vertex2, normal, normal, normal, edgeUV, uv1,
                         uv2);
  } else {
    partMesh.AddTriangle(subMesh, edgeVertex, vertex2, vertex1, normal, normal, normal, edgeUV, uv2,
                         uv1);
  }
}

}  // namespace delve::game
