/*
 * Builds the built-in shapes from flat triangles, edits and joins meshes, and keeps a copy of each
 * in GL buffers. Shapes go through AddTriangle, most round ones by way of Revolve, which sweeps a
 * profile around the Y axis. Nothing is sent to the GPU until BindForDraw, which uploads when the
 * version it last sent differs from version_; methods that edit existing data therefore end with
 * MarkChanged. The GL names belong to one mesh and one context generation, and are dropped when
 * that context is gone.
 */
#include "engine/render/Mesh.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>

#include "engine/render/Window.h"

namespace delve::engine {
namespace {

constexpr float kPi = 3.14159265358979f;

// Adds one flat triangle; the winding (a, b, c) fixes its facing: cross(b - a, c - a) points out.
void AddTriangle(Mesh& mesh, Vec3 a, Vec3 b, Vec3 c, Vec2 ua = {0, 0}, Vec2 ub = {1, 0},
                 Vec2 uc = {1, 1}) {
  const Vec3 n = glm::cross(b - a, c - a);
  const float length = glm::length(n);
  if (length < 1e-9f) return;  // the pole of a ring collapses to a point
  const Vec3 normal = n / length;
  // Every triangle gets three vertices of its own, even where corners coincide, because a shared
  // vertex could hold only one normal and the faces would not look flat.
  const auto base = static_cast<uint32_t>(mesh.positions.size());
  for (const auto& [p, uv] : {std::pair{a, ua}, std::pair{b, ub}, std::pair{c, uc}}) {
    mesh.positions.push_back(p);
    mesh.normals.push_back(normal);
    mesh.uvs.push_back(uv);
  }
  mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2});
}

// The corners go round the edge in order, and both triangles share the diagonal from a to c, so
// they face the same way.
void AddQuad(Mesh& mesh, Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
  AddTriangle(mesh, a, b, c, {0, 0}, {1, 0}, {1, 1});
  AddTriangle(mesh, a, c, d, {0, 0}, {1, 1}, {0, 1});
}

// A surface of revolution around Y from a profile of (radius, height) points listed top to bottom.
Mesh Revolve(const std::vector<Vec2>& profile, int segments, std::string name) {
  Mesh mesh;
  mesh.name = std::move(name);
  const auto at = [&](size_t i, int j) {
    // An exact zero radius gives the same point for every j, so one triangle of each quad at a
    // pole has no area and AddTriangle drops it.
    if (profile[i].x == 0.0f) return Vec3(0.0f, profile[i].y, 0.0f);
    // The remainder brings the last column back to angle 0 exactly, closing the seam without a
    // rounding gap. The texture's u is not wrapped: with 8 segments the last quad runs from 0.875
    // to 1.
    const float theta =
        2.0f * kPi * static_cast<float>(j % segments) / static_cast<float>(segments);
    return Vec3(profile[i].x * std::cos(theta), profile[i].y, profile[i].x * std::sin(theta));
  };
  for (size_t i = 0; i + 1 < profile.size(); ++i) {
    for (int j = 0; j < segments; ++j) {
      const Vec3 a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
      const float u0 = static_cast<float>(j) / static_cast<float>(segments);
      const float u1 = static_cast<float>(j + 1) / static_cast<float>(segments);
      const float v0 = 1.0f - static_cast<float>(i) / static_cast<float>(profile.size() - 1);
      const float v1 = 1.0f - static_cast<float>(i + 1) / static_cast<float>(profile.size() - 1);
      // The order a, d, c faces outwards only because the profile runs from top to bottom; a
      // reversed one would turn the surface inside out.
      AddTriangle(mesh, a, d, c, {u0, v0}, {u1, v0}, {u1, v1});
      AddTriangle(mesh, a, c, b, {u0, v0}, {u1, v1}, {u0, v1});
    }
  }
  return mesh;
}

// Quarter circle of `rings` steps from the pole (angle 0) to the equator, scaled and lifted.
void AddArc(std::vector<Vec2>& profile, float radius, float centerY, int rings, bool top) {
  // Gives rings + 1 points, both ends included: two rings of radius 1 from the top are about (0,
  // 1), (0.71, 0.71) and (1, 0) around the centre.
  for (int i = 0; i <= rings; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(rings) * (kPi * 0.5f);
    const float phi = top ? t : kPi * 0.5f + t;  // the bottom arc runs from equator to pole
    profile.emplace_back(radius * std::sin(phi), centerY + radius * std::cos(phi));
  }
}

}  // namespace

Mesh::~Mesh() { ReleaseGpu(); }

// The GPU objects are left out on purpose: two meshes holding the same names would both delete
// them.
Mesh::Mesh(const Mesh& other)
    : name(other.name),
      positions(other.positions),
      normals(other.normals),
      colors(other.colors),
      uvs(other.uvs),
      indices(other.indices),
      subMeshes(other.subMeshes) {}

Mesh& Mesh::operator=(const Mesh& other) {
  if (this == &other) return *this;
  name = other.name;
  positions = other.positions;
  normals = other.normals;
  colors = other.colors;
  uvs = other.uvs;
  indices = other.indices;
  subMeshes = other.subMeshes;
  // This mesh keeps its own GL objects, which still hold the old data until the next upload.
  MarkChanged();
  return *this;
}

Bounds Mesh::ComputeBounds() const {
  Bounds bounds;
  if (positions.empty()) return bounds;
  // Starting from a real point matters: starting from zero would stretch the bounds to include the
  // origin.
  bounds.min = bounds.max = positions.front();
  for (const Vec3& p : positions) {
    bounds.min = glm::min(bounds.min, p);
    bounds.max = glm::max(bounds.max, p);
  }
  return bounds;
}

void Mesh::RecalculateNormals() {
  normals.assign(positions.size(), Vec3(0.0f));
  // Indices left over after the last full triangle are ignored.
  for (size_t t = 0; t + 2 < indices.size(); t += 3) {
    const Vec3 a = positions[indices[t]], b = positions[indices[t + 1]],
               c = positions[indices[t + 2]];
    const Vec3 n = glm::cross(b - a, c - a);  // length = twice the area: area weighting
    for (int k = 0; k < 3; ++k) normals[indices[t + k]] += n;
  }
  for (Vec3& n : normals) {
    const float length = glm::length(n);
    // A vertex in no triangle, or whose faces cancel out, points up instead of being divided by
    // zero.
    n = length > 0.0f ? n / length : Vec3(0, 1, 0);
  }
  MarkChanged();
}

void Mesh::Append(const Mesh& other, const Mat4& transform) {
  const auto base = static_cast<uint32_t>(positions.size());
  // The inverse transpose keeps normals at right angles to surfaces under uneven scaling:
  // stretched by 2 along x, a normal along (1, 1, 0) turns towards (0.5, 1, 0). It needs a
  // transform that can be inverted.
  const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(transform)));
  const bool keepColors = !colors.empty() || !other.colors.empty();
  // Attributes are matched to positions by index, so vertices already here need entries before any
  // are appended.
  if (keepColors) colors.resize(positions.size(), Color::White());
  uvs.resize(positions.size(), Vec2(0.0f));
  if (normals.size() != positions.size()) RecalculateNormals();
  // A copy, so that missing normals can be filled in without touching `other`, and a mesh can be
  // appended to itself without its lists growing under the loop.
  Mesh source = other;
  if (source.normals.size() != source.positions.size()) source.RecalculateNormals();
  for (size_t i = 0; i < source.positions.size(); ++i) {
    positions.push_back(Vec3(transform * Vec4(source.positions[i], 1.0f)));
    normals.push_back(glm::normalize(normalMatrix * source.normals[i]));
    uvs.push_back(i < source.uvs.size() ? source.uvs[i] : Vec2(0.0f));
    if (keepColors) colors.push_back(i < source.colors.size() ? source.colors[i] : Color::White());
  }
  for (uint32_t index : source.indices) indices.push_back(base + index);
  MarkChanged();
}

Mesh Mesh::Box(Vec3 size) {
  Mesh mesh;
  mesh.name = "box";
  const Vec3 h = size * 0.5f;
  const Vec3 X(h.x, 0, 0), Y(0, h.y, 0), Z(0, 0, h.z);
  // Each face: centre n and axes (u, v) with cross(u, v) along n.
  const Vec3 faces[6][3] = {{X, Y, Z}, {-X, Z, Y}, {Y, Z, X}, {-Y, X, Z}, {Z, X, Y}, {-Z, Y, X}};
  // Going from the first corner along u and then v makes cross(u, v), and so the face, point along
  // n. A unit box has 6 * 2 * 3 = 36 vertices.
  for (const auto& [n, u, v] : faces) AddQuad(mesh, n - u - v, n + u - v, n + u + v, n - u + v);
  return mesh;
}

Mesh Mesh::Sphere(float radius, int segments, int rings) {
  std::vector<Vec2> profile;
  for (int i = 0; i <= rings; ++i) {
    const float phi = kPi * static_cast<float>(i) / static_cast<float>(rings);
    profile.emplace_back(radius * std::sin(phi), radius * std::cos(phi));
  }
  // sin(pi) is not exactly 0 in floats: pin the poles so their triangles collapse cleanly.
  profile.front().x = profile.back().x = 0.0f;
  return Revolve(profile, segments, "sphere");
}

Mesh Mesh::Capsule(float radius, float height, int segments, int capRings) {
  // `height` includes both caps: height 2 with radius 0.5 puts the cap centres at 0.5 and -0.5. A
  // height below twice the radius gives a sphere.
  const float half = std::max(height * 0.5f - radius, 0.0f);
  std::vector<Vec2> profile;
  AddArc(profile, radius, half, capRings, true);
  // The upper arc ends and the lower one starts at full radius, so the step between them forms the
  // straight wall.
  AddArc(profile, radius, -half, capRings, false);
  profile.front().x = profile.back().x = 0.0f;
  return Revolve(profile, segments, "capsule");
}

Mesh Mesh::Cylinder(float radius, float height, int segments) {
  const float h = height * 0.5f;
  // The points of radius zero at either end close the solid with flat discs.
  return Revolve({{0, h}, {radius, h}, {radius, -h}, {0, -h}}, segments, "cylinder");
}

Mesh Mesh::Cone(float radius, float height, int segments) {
  const float h = height * 0.5f;
  return Revolve({{0, h}, {radius, -h}, {0, -h}}, segments, "cone");
}

Mesh Mesh::Octahedron(float radius) {
  Mesh mesh;
  mesh.name = "octahedron";
  for (int sx : {1, -1}) {
    for (int sy : {1, -1}) {
      for (int sz : {1, -1}) {
        const Vec3 x(radius * static_cast<float>(sx), 0, 0),
            y(0, radius * static_cast<float>(sy), 0), z(0, 0, radius * static_cast<float>(sz));
        // Each negative sign mirrors the octant and flips its winding, so an odd number of them
        // needs y and z swapped to keep the face outwards.
        if (sx * sy * sz > 0) {
          AddTriangle(mesh, x, y, z);
        } else {
          AddTriangle(mesh, x, z, y);
        }
      }
    }
  }
  return mesh;
}

Mesh Mesh::Plane(float size, int cells) {
  Mesh mesh;
  mesh.name = "plane";
  cells = std::max(cells, 1);
  // Size 10 in 5 cells steps by 2 from -5 to 5, and the texture spans the whole plane once, not
  // once per cell.
  const float step = size / static_cast<float>(cells);
  const float start = -size * 0.5f;
  for (int i = 0; i < cells; ++i) {
    for (int k = 0; k < cells; ++k) {
      const float x0 = start + step * static_cast<float>(i), x1 = x0 + step;
      const float z0 = start + step * static_cast<float>(k), z1 = z0 + step;
      const Vec2 uv0(static_cast<float>(i) / static_cast<float>(cells),
                     static_cast<float>(k) / static_cast<float>(cells));
      const Vec2 uv1 = uv0 + Vec2(1.0f / static_cast<float>(cells));
      AddTriangle(mesh, {x0, 0, z0}, {x0, 0, z1}, {x1, 0, z1}, uv0, {uv0.x, uv1.y}, uv1);
      AddTriangle(mesh, {x0, 0, z0}, {x1, 0, z1}, {x1, 0, z0}, uv0, uv1, {uv1.x, uv0.y});
    }
  }
  return mesh;
}

Mesh Mesh::Quad(float size) {
  Mesh mesh;
  mesh.name = "quad";
  const float h = size * 0.5f;
  // Faces -Z; uv (0,0) at the bottom-left as seen from the front.
  AddTriangle(mesh, {-h, -h, 0}, {-h, h, 0}, {h, h, 0}, {0, 0}, {0, 1}, {1, 1});
  AddTriangle(mesh, {-h, -h, 0}, {h, h, 0}, {h, -h, 0}, {0, 0}, {1, 1}, {1, 0});
  return mesh;
}

// Each shape is built on first request and then shared, so a change to the returned mesh reaches
// everyone who asked for that name. An unknown name gives null and is not remembered.
std::shared_ptr<Mesh> Mesh::FindBuiltin(std::string_view name) {
  static std::map<std::string, std::shared_ptr<Mesh>, std::less<>> cache;
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  Mesh mesh;
  if (name == "box") {
    mesh = Box();
  } else if (name == "sphere") {
    mesh = Sphere();
  } else if (name == "capsule") {
    mesh = Capsule();
  } else if (name == "cylinder") {
    mesh = Cylinder();
  } else if (name == "cone") {
    mesh = Cone();
  } else if (name == "octahedron") {
    mesh = Octahedron();
  } else if (name == "plane") {
    mesh = Plane();
  } else if (name == "quad") {
    mesh = Quad();
  } else {
    return nullptr;
  }
  auto shared = std::make_shared<Mesh>(std::move(mesh));
  cache.emplace(std::string(name), shared);
  return shared;
}

std::shared_ptr<Mesh> Mesh::Builtin(std::string_view name) {
  if (auto mesh = FindBuiltin(name)) return mesh;
  throw std::invalid_argument("unknown built-in mesh \"" + std::string(name) +
                              "\" (known: box, sphere, capsule, cylinder, cone, octahedron, "
                              "plane, quad)");
}

void Mesh::ReleaseGpu() const {
  // Objects of a context that is gone went with it.
  if (gpu_.vao != 0 && gpu_.generation == Window::ContextGeneration() && Window::HasLiveContext()) {
    glDeleteVertexArrays(1, &gpu_.vao);
    glDeleteBuffers(1, &gpu_.vbo);
    glDeleteBuffers(1, &gpu_.ibo);
  }
  // Clearing the names makes a second release harmless and has the next BindForDraw create new
  // objects.
  gpu_ = Gpu{};
}

std::vector<float> Mesh::VertexData() const {
  std::vector<float> data;
  VertexData(data);
  return data;
}

void Mesh::VertexData(std::vector<float>& data) const {
  const Mesh* source = this;
  Mesh withNormals;
  // Missing normals are worked out on a copy, since this method is const and must leave the mesh
  // as it was.
  if (normals.size() != positions.size()) {
    withNormals = *this;
    withNormals.RecalculateNormals();
    source = &withNormals;
  }
  data.resize(positions.size() * kVertexFloats);
  float* out = data.data();
  for (size_t i = 0; i < positions.size(); ++i, out += kVertexFloats) {
    const Vec3 p = source->positions[i], n = source->normals[i];
    const Color c = i < colors.size() ? colors[i] : Color::White();
    const Vec2 uv = i < uvs.size() ? uvs[i] : Vec2(0.0f);
    // This order must match the offsets in SetInputs. Missing colours become white and missing
    // texture coordinates zero.
    const float vertex[kVertexFloats] = {p.x, p.y, p.z, n.x, n.y,  n.z,
                                         c.r, c.g, c.b, c.a, uv.x, uv.y};
    std::memcpy(out, vertex, sizeof vertex);
  }
}

void Mesh::BindForDraw() const {
  // Names from an earlier context are forgotten, not deleted: in the new one the same numbers may
  // belong to other objects.
  if (gpu_.generation != Window::ContextGeneration()) gpu_ = Gpu{};
  if (gpu_.vao != 0 && gpu_.version == version_) {
    glBindVertexArray(gpu_.vao);
    return;
  }
  if (gpu_.vao == 0) {
    static uint64_t nextSerial = 0;
    glGenVertexArrays(1, &gpu_.vao);
    glGenBuffers(1, &gpu_.vbo);
    glGenBuffers(1, &gpu_.ibo);
    gpu_.generation = Window::ContextGeneration();
    // GL may hand out a deleted name again, but a serial is not repeated, so it tells a new set of
    // objects from an old one.
    gpu_.serial = ++nextSerial;
  }
  // Kept from upload to upload: a mesh rebuilt every few frames (gathered pieces) reuses it.
  static std::vector<float> data;
  VertexData(data);
  glBindVertexArray(gpu_.vao);
  // New data of a size the buffers already hold (pieces that moved) goes into their storage.
  const auto send = [](GLenum target, size_t& held, const void* bytes, size_t size) {
    if (size == held) {
      glBufferSubData(target, 0, static_cast<GLsizeiptr>(size), bytes);
    } else {
      glBufferData(target, static_cast<GLsizeiptr>(size), bytes, GL_STATIC_DRAW);
      held = size;
    }
  };
  // The vertex array must already be bound here, because it records the index buffer binding;
  // otherwise another mesh's vertex array would take this one's indices.
  glBindBuffer(GL_ARRAY_BUFFER, gpu_.vbo);
  send(GL_ARRAY_BUFFER, gpu_.vertexBytes, data.data(), data.size() * sizeof(float));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu_.ibo);
  send(GL_ELEMENT_ARRAY_BUFFER, gpu_.indexBytes, indices.data(), indices.size() * sizeof(uint32_t));
  SetInputs();
  gpu_.version = version_;
}

// Lets another vertex array draw from this mesh's buffers. BindForDraw comes first so that they
// exist and are current, but it binds the mesh's own vertex array, hence the bind after it.
// `vertexArray` is left bound.
void Mesh::PointInputs(unsigned vertexArray) const {
  BindForDraw();
  glBindVertexArray(vertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, gpu_.vbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu_.ibo);
  SetInputs();
}

// Each pointer call captures the buffer bound to GL_ARRAY_BUFFER, so the vertex array and vbo must
// be bound beforehand. Offsets of 0, 3, 6 and 10 floats are bytes 0, 12, 24 and 40.
void Mesh::SetInputs() const {
  constexpr GLsizei kStride = kVertexFloats * sizeof(float);
  const auto offset = [](size_t floats) {
    return reinterpret_cast<const void*>(floats * sizeof(float));
  };
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kStride, offset(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, kStride, offset(3));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, kStride, offset(6));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, kStride, offset(10));
}

}  // namespace delve::engine
