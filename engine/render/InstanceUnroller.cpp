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

}  // namespace

bool InstanceUnroller::Worthwhile(const Mesh& mesh, size_t count) {
  return count >= 2 && mesh.positions.size() * count <= kMaxVertices;
}

InstanceUnroller::Copy& InstanceUnroller::Unroll(Key key,
                                                 const Mesh& mesh, const float* instances,
                                                 size_t count) {
  Copy& copy = copies_[key];
  copy.frame = frame_;
  std::vector<float> meshVertices = mesh.VertexData();
  const size_t floats = count * kInstanceFloats;
  if (copy.instances.size() == floats &&
      std::equal(instances, instances + floats, copy.instances.begin()) &&
      copy.meshVertices == meshVertices && copy.meshIndices == mesh.indices &&
      SameParts(copy.meshParts, mesh.subMeshes))
    return copy;
  copy.changed = true;
  copy.instances.assign(instances, instances + floats);
  copy.meshVertices = std::move(meshVertices);
  copy.meshIndices = mesh.indices;
  copy.meshParts = mesh.subMeshes;

  const size_t vertexCount = mesh.positions.size();
  vertices_.clear();
  vertices_.reserve(vertexCount * count * kFloatsPerVertex);
  for (size_t k = 0; k < count; ++k) {
    const float* instance = instances + k * kInstanceFloats;
    for (size_t v = 0; v < vertexCount; ++v) {
      const float* own = copy.meshVertices.data() + v * Mesh::kVertexFloats;
      vertices_.insert(vertices_.end(), own, own + Mesh::kVertexFloats);
      vertices_.insert(vertices_.end(), instance, instance + kInstanceFloats);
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
