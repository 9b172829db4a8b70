#pragma once
// Triangle mesh data with an on-demand GPU copy. Built-in shapes are flat-shaded (one normal per
// face, vertices not shared between faces) for the low-poly look, and match the usual editor
// primitives in size:
//   box 1x1x1, sphere diameter 1, capsule height 2 / radius 0.5 (along Y), cylinder height 2 /
//   radius 0.5, cone height 1 / base radius 0.5 (apex up, centred on its height), octahedron with
//   vertices 0.5 from the centre, plane 10x10 on XZ facing +Y, quad 1x1 on XY facing -Z (towards
//   a camera that looks along +Z). All centred on the origin.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/MathUtil.h"

namespace delve::engine {

struct Bounds {
  Vec3 min{0, 0, 0};
  Vec3 max{0, 0, 0};
  Vec3 Center() const { return (min + max) * 0.5f; }
  Vec3 Size() const { return max - min; }
};

class Mesh {
 public:
  // A contiguous run of `indices` drawn as one part (sub-mesh).
  struct SubMesh {
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
  };

  Mesh() = default;
  ~Mesh();
  Mesh(const Mesh& other);
  Mesh& operator=(const Mesh& other);

  std::string name;
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;       // empty: computed flat on upload
  std::vector<Color> colors;       // optional, multiplied with the material colour
  std::vector<Vec2> uvs;           // optional
  std::vector<uint32_t> indices;   // triangles
  std::vector<SubMesh> subMeshes;  // empty: the whole index list is one part

  // Call after editing the data of a mesh that has already been drawn.
  void MarkChanged() { ++version_; }
  uint64_t version() const { return version_; }

  size_t TriangleCount() const { return indices.size() / 3; }
  Bounds ComputeBounds() const;
  // One normal per vertex, the area-weighted average of the faces that use it.
  void RecalculateNormals();
  // Appends another mesh transformed by `transform` (normals by its inverse transpose).
  void Append(const Mesh& other, const Mat4& transform = Mat4(1.0f));
  // The vertices as the GPU reads them, kVertexFloats each: position, normal (computed when
  // missing), colour, uv.
  static constexpr int kVertexFloats = 12;
  std::vector<float> VertexData() const;
  void VertexData(std::vector<float>& out) const;  // into `out`, replacing what it held

  // Procedural shapes (see the sizes above). `segments` is the number of sides around Y.
  static Mesh Box(Vec3 size = {1, 1, 1});
  static Mesh Sphere(float radius = 0.5f, int segments = 12, int rings = 8);
  static Mesh Capsule(float radius = 0.5f, float height = 2.0f, int segments = 12,
                      int capRings = 3);
  static Mesh Cylinder(float radius = 0.5f, float height = 2.0f, int segments = 16);
  static Mesh Cone(float radius = 0.5f, float height = 1.0f, int segments = 16);
  static Mesh Octahedron(float radius = 0.5f);
  static Mesh Plane(float size = 10.0f, int cells = 1);
  static Mesh Quad(float size = 1.0f);

  // A shared instance of a built-in shape by name: "box", "sphere", "capsule", "cylinder",
  // "cone", "octahedron", "plane", "quad". FindBuiltin returns null for other names; Builtin
  // throws std::invalid_argument naming the shape and the known names.
  static std::shared_ptr<Mesh> FindBuiltin(std::string_view name);
  static std::shared_ptr<Mesh> Builtin(std::string_view name);

  // GPU side, used by the renderer: binds the mesh's own vertex array (uploading first when
  // needed). Attribute locations: 0 position, 1 normal, 2 colour, 3 uv; from
  // kFirstInstanceAttribute on, kInstanceAttributes vec4 inputs read once per instance, which the
  // renderer enables and points in the vertex arrays of its batches (PointInputs).
  static constexpr unsigned kFirstInstanceAttribute = 4;
  static constexpr unsigned kInstanceAttributes = 6;
  void BindForDraw() const;
  // Uploads when needed (as BindForDraw), binds `vertexArray` (one of the renderer's own) and
  // points its inputs 0-3 and its index buffer at this mesh's buffers.
  void PointInputs(unsigned vertexArray) const;
  // Names this GPU copy, unique for the process: it changes when the copy is made anew (another
  // context, or another mesh in this one's memory), not when new data goes into it.
  uint64_t gpuSerial() const { return gpu_.serial; }

 private:
  struct Gpu {
    unsigned vao = 0, vbo = 0, ibo = 0;
    uint64_t generation = 0;
    uint64_t version = ~uint64_t{0};
    uint64_t serial = 0;
    size_t vertexBytes = 0, indexBytes = 0;  // the size of each buffer's storage
  };
  void SetInputs() const;
  void ReleaseGpu() const;
  uint64_t version_ = 0;
  mutable Gpu gpu_;
};

}  // namespace delve::engine
