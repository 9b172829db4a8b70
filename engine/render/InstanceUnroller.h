#pragma once
// Many instances of a small mesh drawn as one plain draw. A software rasteriser (the browser's
// fallback on a machine without a usable GPU) runs an instanced draw as one draw per instance, at
// a fixed cost each far above that of a tile's few triangles; drawn plain, a floor of a few
// hundred tiles is one draw.
//
// The mesh is written out once per instance slot into a copy that is kept and uploaded again only
// when the mesh changes or more slots are needed. What changes from frame to frame, the instances
// themselves, goes into a small float texture (kTexelsPerInstance texels each), and a variant of
// the batch's vertex shader reads its instance's inputs from there, slot = vertex / mesh vertices.
// So the frame uploads no more than an instanced draw does, however culling cuts the batch, and
// the triangles come in the same order (part by part, instance by instance, as an instanced draw
// of each part gives them): the picture is the same.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/render/Mesh.h"

namespace delve::engine {

class InstanceUnroller {
 public:
  // An instance's inputs: model matrix, colour, emission; four floats a texel.
  static constexpr int kInstanceFloats = 24;
  static constexpr int kTexelsPerInstance = kInstanceFloats / 4;
  // The instance texture's rows: 1536 texels wide, well inside every GLES 3 texture size.
  static constexpr int kInstancesPerRow = 256;
  static constexpr int kTextureWidth = kInstancesPerRow * kTexelsPerInstance;
  // Larger batches stay instanced: their copy would cost more memory than it saves.
  static constexpr size_t kMaxVertices = 16384;
  // Frames a copy is kept after its last use.
  static constexpr uint64_t kKeptFrames = 120;

  struct Copy {
    unsigned vertexBuffer = 0, indexBuffer = 0;  // the renderer's; 0 until it makes them
    // Written afresh since the renderer last uploaded it: vertices() and indices() hold it.
    bool changed = true;
    size_t slots = 0;           // instances it has room for
    uint32_t meshVertices = 0;  // the mesh's own vertex count: the slot of vertex v is v / this
    // Each part of the mesh in turn (the whole index list when it has none): its indices for
    // slot 0, 1, ... from firstIndex on, indexCount of them a slot.
    std::vector<Mesh::SubMesh> parts;

   private:
    friend class InstanceUnroller;
    Mesh mesh;  // what it was written from
    uint64_t frame = 0;
  };

  // Whether `count` instances of `mesh` are worth drawing unrolled.
  static bool Worthwhile(const Mesh& mesh, size_t count);

  // The copy of `mesh` with room for `count` instances; written afresh when the mesh changed or
  // it had too few slots.
  Copy& CopyFor(const Mesh& mesh, size_t count);
  // The latest copy written afresh (valid until the next CopyFor).
  const std::vector<float>& vertices() const { return vertices_; }
  const std::vector<uint32_t>& indices() const { return indices_; }

  // A mesh shader's vertex stage made to read i_model, i_color and i_emission from the instance
  // texture (uniforms u_Instances, u_FirstInstance and u_MeshVertices) instead of per-instance
  // inputs. Empty when the source does not declare them as the mesh shaders do.
  static std::string InstancesFromTexture(const std::string& vertexSource);

  // A frame is over: copies unused for kKeptFrames are forgotten, their buffers returned for
  // the renderer to delete.
  std::vector<unsigned> EndFrame();
  // Forgets every copy (the GPU context is going); returns their buffers.
  std::vector<unsigned> ForgetAll();

 private:
  std::map<const Mesh*, Copy> copies_;
  std::vector<float> vertices_;
  std::vector<uint32_t> indices_;
  uint64_t frame_ = 1;
};

}  // namespace delve::engine
