/*
 * CopyFor repeats a mesh's vertices and shifted indices once per slot and leaves them in vertices_
 * and indices_, two scratch lists that the next rewrite overwrites, so they must be uploaded
 * before another mesh is asked for. InstancesFromTexture edits the vertex shader's text so that
 * gl_VertexID tells which slot, and so which instance, a repeated vertex belongs to. CopyFor
 * stamps copies with frame_, which EndFrame compares and then advances. Buffer names are handed
 * back for deletion because nothing here calls GL.
 */
#include "engine/render/InstanceUnroller.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <regex>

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

// Copies just the fields SameData compares. The two must stay in step: a field compared but not
// copied would have the mesh rewritten on each call.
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
  // A mesh of 36 vertices passes for 2 to 455 instances (455 * 36 = 16380). Refusing an empty mesh
  // also keeps CopyFor from dividing by zero.
  return count >= 2 && !mesh.positions.empty() && mesh.positions.size() * count <= kMaxVertices;
}

InstanceUnroller::Copy& InstanceUnroller::CopyFor(const Mesh& mesh, size_t count) {
  // A first request creates an entry with an empty mesh and no slots, which fails the test below
  // and so gets written.
  Copy& copy = copies_[&mesh];
  copy.frame = frame_;
  const bool sameMesh = SameData(copy.mesh, mesh);
  if (sameMesh && copy.slots >= count) return copy;
  copy.changed = true;
  if (!sameMesh) CopyData(mesh, copy.mesh);
  // Room to grow: the batch's count changes as the view moves, the copy should not.
  const size_t vertexCount = mesh.positions.size();
  // With 36 vertices, 100 instances get 128 slots; 300 would round up to 512 but are held to 16384
  // / 36 = 455. The outer max never lets the cap go below what was asked for.
  copy.slots = std::max(count, std::min(std::bit_ceil(count), kMaxVertices / vertexCount));
  copy.meshVertices = static_cast<uint32_t>(vertexCount);

  const std::vector<float> own = mesh.VertexData();
  vertices_.clear();
  for (size_t k = 0; k < copy.slots; ++k) vertices_.insert(vertices_.end(), own.begin(), own.end());
  const std::vector<Mesh::SubMesh> whole{{0, static_cast<uint32_t>(mesh.indices.size())}};
  indices_.clear();
  copy.parts.clear();
  for (const Mesh::SubMesh& part : mesh.subMeshes.empty() ? whole : mesh.subMeshes) {
    copy.parts.push_back({static_cast<uint32_t>(indices_.size()), part.indexCount});
    const auto first = mesh.indices.begin() + part.firstIndex;
    for (size_t k = 0; k < copy.slots; ++k) {
      // Slot k's vertices start at k * vertexCount, so with 36 vertices index 5 becomes 77 in slot
      // 2.
      const auto offset = static_cast<uint32_t>(k * vertexCount);
      std::transform(first, first + part.indexCount, std::back_inserter(indices_),
                     [offset](uint32_t i) { return i + offset; });
    }
  }
  return copy;
}

std::string InstanceUnroller::InstancesFromTexture(const std::string& vertexSource) {
  // The per-instance inputs become plain globals, filled from the texture as main begins.
  static const std::regex input(
      R"((?:layout\s*\([^)]*\)\s*)?\bin\s+(?:(?:highp|mediump|lowp)\s+)?(mat4|vec4)\s+(i_model|i_color|i_emission)\s*;)");
  static const std::regex main(R"(\bvoid\s+main\s*\(\s*(?:void\s*)?\)\s*\{)");
  std::string reads;
  for (auto it = std::sregex_iterator(vertexSource.begin(), vertexSource.end(), input);
       it != std::sregex_iterator(); ++it) {
    const std::string type = (*it)[1], name = (*it)[2];
    // The matrix must be a mat4 and the two colours vec4, or the generated assignments would not
    // compile.
    if ((name == "i_model") != (type == "mat4")) return {};
    reads += name == "i_model"   ? "  i_model = mat4(texelFetch(u_Instances, at, 0), "
                                   "texelFetch(u_Instances, at + ivec2(1, 0), 0), "
                                   "texelFetch(u_Instances, at + ivec2(2, 0), 0), "
                                   "texelFetch(u_Instances, at + ivec2(3, 0), 0));\n"
             : name == "i_color" ? "  i_color = texelFetch(u_Instances, at + ivec2(4, 0), 0);\n"
                                 : "  i_emission = texelFetch(u_Instances, at + ivec2(5, 0), 0);\n";
  }
  std::smatch found;
  if (reads.empty() || !std::regex_search(vertexSource, found, main)) return {};
  // Only declarations ahead of main are rewritten: "layout(location = 4) in mat4 i_model;" becomes
  // "mat4 i_model;", a global that ReadInstance can assign.
  const std::string before = std::regex_replace(found.prefix().str(), input, "$1 $2;");
  // In an indexed draw gl_VertexID is the index itself, so vertex 77 of a 36-vertex mesh is in
  // slot 2. Slot 300 is read from row 1, starting at texel 44 * 6 = 264.
  const std::string slot =
      "  int slot = u_FirstInstance + gl_VertexID / u_MeshVertices;\n"
      "  ivec2 at = ivec2(slot % " +
      std::to_string(kInstancesPerRow) + " * " + std::to_string(kTexelsPerInstance) + ", slot / " +
      std::to_string(kInstancesPerRow) + ");\n";
  return before +
         "uniform highp sampler2D u_Instances;\n"
         "uniform int u_FirstInstance;\n"
         "uniform int u_MeshVertices;\n"
         "void ReadInstance() {\n" +
         slot + reads + "}\n" + found.str() + "\n  ReadInstance();" + found.suffix().str();
}

std::vector<unsigned> InstanceUnroller::EndFrame() {
  std::vector<unsigned> buffers;
  std::erase_if(copies_, [&](const auto& entry) {
    const Copy& copy = entry.second;
    // A copy last used in frame 1 survives the EndFrame of frame 121 and goes in that of frame
    // 122.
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
