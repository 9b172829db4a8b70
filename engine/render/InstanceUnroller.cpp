#include "engine/render/InstanceUnroller.h"

#include <algorithm>
#include <iterator>

namespace delve::engine {
namespace {

bool SameParts(const std::vector<Mesh::SubMesh>& a, const std::vector<Mesh::SubMesh>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.firstIndex == y.firstIndex && x.indexCount == y.indexCount;
  });
}

// Compared field by field, not by version: a mesh made where a freed one was starts at the same.
bool SameData(const Mesh& a, const Mesh& b) {
  return a.positions == b.positions && a.normals == b.normals && a.colors == b.colors &&
         a.uvs == b.uvs && a.indices == b.indices && SameParts(a.subMeshes, b.subMeshes);
}

void CopyData(const Mesh& from, Mesh& to) {
  to.positions = from.positions;
  to.normals = from.normals;
  to.colors = from.colors;
  to.uvs = from.uvs;
  to.indices = from.indices;
  to.subMeshes = from.subMeshes;
}

}  // namespace

bool InstanceUnroller::Worthwhile(const Mesh& mesh, size_t count) {
  return count >= 2 && mesh.positions.size() * count <= kMaxVertices;
}

InstanceUnroller::Copy& InstanceUnroller::Unroll(Key key, const Mesh& mesh, const float* instances,
                                                 size_t count) {
  Copy& copy = copies_[key];
  copy.frame = frame_;
  const size_t floats = count * kInstanceFloats;
  const bool sameMesh = SameData(copy.mesh, mesh);
  if (sameMesh && copy.instances.size() == floats &&
      std::equal(instances, instances + floats, copy.instances.begin()))
    return copy;
  copy.changed = true;
  copy.instances.assign(instances, instances + floats);
  if (!sameMesh) CopyData(mesh, copy.mesh);

  const std::vector<float> own = mesh.VertexData();
  const size_t vertexCount = mesh.positions.size();
  vertices_.resize(vertexCount * count * kFloatsPerVertex);
  float* out = vertices_.data();
  for (size_t k = 0; k < count; ++k) {
    const float* instance = instances + k * kInstanceFloats;
    for (size_t v = 0; v < vertexCount; ++v) {
      std::copy_n(own.data() + v * Mesh::kVertexFloats, Mesh::kVertexFloats, out);
      std::copy_n(instance, kInstanceFloats, out + Mesh::kVertexFloats);
      out += kFloatsPerVertex;
    }
  }
  const std::vector<Mesh::SubMesh> whole{{0, static_cast<uint32_t>(mesh.indices.size())}};
  indices_.clear();
  copy.parts.clear();
  for (const Mesh::SubMesh& part : mesh.subMeshes.empty() ? whole : mesh.subMeshes) {
    copy.parts.push_back(
        {static_cast<uint32_t>(indices_.size()), static_cast<uint32_t>(part.indexCount * count)});
    const auto first = mesh.indices.begin() + part.firstIndex;
    for (size_t k = 0; k < count; ++k) {
      const auto offset = static_cast<uint32_t>(k * vertexCount);
      std::transform(first, first + part.indexCount, std::back_inserter(indices_),
                     [offset](uint32_t i) { return i + offset; });
    }
  }
  return copy;
}

std::vector<unsigned> InstanceUnroller::EndFrame() {
  std::vector<unsigned> buffers;
  std::erase_if(copies_, [&](const auto& entry) {
    const Copy& copy = entry.second;
    if (copy.frame + kKeptFrames >= frame_) return false;
    for (unsigned b : {copy.vertexBuffer, copy.indexBuffer})
      if (b != 0) buffers.push_back(b);
    return true;
  });
  ++frame_;
  return buffers;
}

std::vector<unsigned> InstanceUnroller::ForgetAll() {
  std::vector<unsigned> buffers;
  for (const auto& [key, copy] : copies_) {
    for (unsigned b : {copy.vertexBuffer, copy.indexBuffer})
      if (b != 0) buffers.push_back(b);
  }
  copies_.clear();
  return buffers;
}

}  // namespace delve::engine
