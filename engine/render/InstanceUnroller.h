#pragma once
// Many instances of a small mesh drawn as one plain draw: the mesh written out once per instance,
// each vertex carrying its instance's inputs. A software rasteriser (the browser's fallback on a
// machine without a usable GPU) runs an instanced draw as one draw per instance, at a fixed cost
// each far above that of a tile's few triangles; unrolled, a floor of a few hundred tiles is one
// draw. The vertex shader reads the same inputs and the triangles come in the same order (part by
// part, instance by instance, as an instanced draw of each part does), so the picture is the same.
//
// A batch's copy is kept from frame to frame and written again only when its instances or its
// mesh changed: the floor and the walls, which stand still, are uploaded once. The renderer owns
// the GPU buffers each copy names.
#include <cstddef>
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "engine/render/Mesh.h"

namespace delve::engine {

class InstanceUnroller {
 public:
  // Per vertex: the mesh's own floats, then its instance's (model matrix, colour, emission).
  static constexpr int kInstanceFloats = 24;
  static constexpr int kFloatsPerVertex = Mesh::kVertexFloats + kInstanceFloats;
  // Larger batches stay instanced: copying them would cost more than it saves.
  static constexpr size_t kMaxVertices = 16384;
  // Frames a copy is kept after its last use.
  static constexpr uint64_t kKeptFrames = 120;

  struct Copy {
    unsigned vertexBuffer = 0, indexBuffer = 0;  // the renderer's; 0 until it makes them
    // Written afresh since the renderer last uploaded it: vertices() and indices() hold it.
    bool changed = true;
    // Each part of the mesh in turn (the whole index list when it has none), once per instance.
    std::vector<Mesh::SubMesh> parts;

   private:
    friend class InstanceUnroller;
    // What it was written from: the instances and the mesh's data.
    std::vector<float> instances;
    Mesh mesh;
    uint64_t frame = 0;
  };

  // A batch: its mesh, its look (Material::BatchKey) and whether it is see-through, one batch a
  // frame each.
  using Key = std::tuple<const Mesh*, uint64_t, bool>;

  // Whether `count` instances of `mesh` are worth unrolling.
  static bool Worthwhile(const Mesh& mesh, size_t count);

  // The copy of the batch `key` for `count` instances of `mesh`,
  // kInstanceFloats each in `instances`; written afresh when they or the mesh changed.
  Copy& Unroll(Key key, const Mesh& mesh, const float* instances, size_t count);
  // The latest copy written afresh (valid until the next Unroll).
  const std::vector<float>& vertices() const { return vertices_; }
  const std::vector<uint32_t>& indices() const { return indices_; }

  // A frame is over: copies unused for kKeptFrames are forgotten, their buffers returned for
  // the renderer to delete.
  std::vector<unsigned> EndFrame();
  // Forgets every copy (the GPU context is going); returns their buffers.
  std::vector<unsigned> ForgetAll();

 private:
  std::map<Key, Copy> copies_;
  std::vector<float> vertices_;
  std::vector<uint32_t> indices_;
  uint64_t frame_ = 1;
};

}  // namespace delve::engine
