/*
 * Finds the mesh renderers in the main camera's view, gathers them into batches and draws them
 * with OpenGL ES, followed by labels, full-screen passes and overlays. A registered renderer is
 * either on the moving list or in a grid cell, and TrackMovement shifts it between the two.
 * CollectRenderers and AddDrawn fill the batches through AddInstance and AddMerged, DrawBatches
 * uploads and draws them, and ClearQueue ends the queue by raising queueNumber_, which outdates
 * the stamps on batches and merge groups. GL objects belong to one context generation, so EnsureGl
 * must run with the context current before anything is drawn.
 */
#include "engine/render/RenderSystem.h"

#include <GLES3/gl3.h>
#include <stb_image_write.h>
#include <time.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ThreadCpuTime.h"
#include "engine/core/World.h"
#include "engine/render/BuiltinShaders.h"
#include "engine/render/Camera.h"
#include "engine/render/Frustum.h"
#include "engine/render/GlPainter2D.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/TextMesh.h"
#include "engine/render/Window.h"

namespace delve::engine {
namespace {

// Model matrix, colour, emission (rgb) and glossiness.
constexpr int kFloatsPerInstance = 24;
// Sizes the light arrays in DrawBatches, which ignores further lights.
constexpr int kMaxLights = 4;
constexpr float kGridCell = 8.0f;  // world units
// A renderer that stood still this many frames joins the grid.
constexpr int64_t kQuietFrames = 30;
// Where unrolled batches find their instances (InstanceUnroller): clear of the material units.
constexpr GLint kInstanceTextureUnit = 15;
// Half the minimum, because a frame number minus the full minimum would overflow. Frame 0 minus
// this value is 2^62, far above kQuietFrames, so a renderer not yet seen to move counts as having
// stood still long enough.
constexpr int64_t kNeverMoved = std::numeric_limits<int64_t>::min() / 2;
// Queues (two or three a frame) a merged mesh is kept after its last use.
constexpr uint64_t kMergedKeptQueues = 60;

// An empty DELVE_ASSETS counts as unset, and both give the relative folder "assets".
std::string DefaultAssetRoot() {
  const char* env = std::getenv("DELVE_ASSETS");
  return env != nullptr && *env != '\0' ? env : "assets";
}

}  // namespace

RenderSystem::RenderSystem(World& world)
    : Subsystem(world),
      assetRoot_(DefaultAssetRoot()),
      watchSlot_(world.OpenTransformWatch()),
      labelRun_(std::make_unique<TextRun>()) {
  // Registering stores only sources and options, so a RenderSystem can be built without a GL
  // context. ShaderFor compiles a program when it is first asked for.
  RegisterShader("lit", shaders::kMeshVertex, shaders::kLitFragment);
  RegisterShader("unlit", shaders::kMeshVertex, shaders::kUnlitFragment);
  RegisterShader("particle", shaders::kMeshVertex, shaders::kUnlitFragment,
                 {.transparent = true, .depthWrite = false, .cullBackFaces = false});
  RegisterShader(
      "floor_shadow", shaders::kMeshVertex, shaders::kFloorShadowFragment,
      {.transparent = true, .depthWrite = false, .cullBackFaces = false, .firstOfBlended = true});
  RegisterShader("silhouette", shaders::kSilhouetteVertex, shaders::kUnlitFragment,
                 {.transparent = true, .depthWrite = false, .silhouette = true});
  // The empty vertex source makes RegisterShader fall back to the full-screen vertex stage.
  RegisterShader("vignette", "", shaders::kVignetteFragment,
                 {.transparent = true, .depthWrite = false, .depthTest = false});
}

RenderSystem::~RenderSystem() { ReleaseGl(); }

// Gives up everything tied to the current context and leaves the object as if no GL work had been
// done. Names are deleted only while the context that made them still exists; otherwise they are
// just forgotten, since they went with it and the same numbers could name objects of a newer
// context.
void RenderSystem::ReleaseGl() {
  const bool live = glGeneration_ == Window::ContextGeneration() && Window::HasLiveContext();
  // Must come before the painter and the programs are dropped, so that their clean-up runs in the
  // right context.
  if (window_ && live) window_->MakeCurrent();
  painter_.reset();
  for (auto& [name, entry] : shaders_) {
    entry.program.reset();
    entry.fromTexture.reset();
    entry.fromTextureTried = false;
  }
  for (Batch& batch : batches_) {
    // A batch stamped with another generation holds names from a context that is gone, so they are
    // not put up for deletion.
    if (batch.glGeneration != glGeneration_) continue;
    retiredVaos_.push_back(batch.vao);
    retiredBuffers_.push_back(batch.instanceBuffer);
    batch.vao = batch.instanceBuffer = 0;
    batch.glGeneration = 0;
  }
  if (live) {
    if (!retiredVaos_.empty())
      glDeleteVertexArrays(static_cast<GLsizei>(retiredVaos_.size()), retiredVaos_.data());
    if (!retiredBuffers_.empty())
      glDeleteBuffers(static_cast<GLsizei>(retiredBuffers_.size()), retiredBuffers_.data());
    if (screenQuadVbo_ != 0) glDeleteBuffers(1, &screenQuadVbo_);
    if (screenQuadVao_ != 0) glDeleteVertexArrays(1, &screenQuadVao_);
    if (screenCopy_ != 0) glDeleteTextures(1, &screenCopy_);
    if (unrolledVao_ != 0) glDeleteVertexArrays(1, &unrolledVao_);
    if (instanceTexture_ != 0) glDeleteTextures(1, &instanceTexture_);
  }
  // Called with or without a live context: the unroller has to drop its names in both cases, and
  // only the deletion depends on the context.
  const std::vector<unsigned> unrolledBuffers = unroller_.ForgetAll();
  if (live && !unrolledBuffers.empty())
    glDeleteBuffers(static_cast<GLsizei>(unrolledBuffers.size()), unrolledBuffers.data());
  retiredVaos_.clear();
  retiredBuffers_.clear();
  screenQuadVao_ = screenQuadVbo_ = screenCopy_ = unrolledVao_ = 0;
  instanceTexture_ = 0;
  instanceTextureRows_ = 0;
  screenCopySize_ = {0, 0};
  glGeneration_ = 0;
}

// The old window is released first, because ReleaseGl makes the context of window_ current. The
// new window's objects are made by EnsureGl in its first frame.
void RenderSystem::SetWindow(std::shared_ptr<Window> window) {
  ReleaseGl();
  window_ = std::move(window);
  backBufferValid_ = false;
}

// Without a window the stored size stands in, so projections and CollectFrameStats work with
// nothing to draw on.
Vec2 RenderSystem::ScreenSize() const {
  return window_ ? window_->DrawableSize() : screenWithoutWindow_;
}

// A painter that exists is told at once; one made later by EnsureGl is given assetRoot_ when it is
// built.
void RenderSystem::SetAssetRoot(std::string root) {
  assetRoot_ = std::move(root);
  if (painter_) painter_->textures().SetAssetRoot(assetRoot_);
}

// Brings the GL objects in line with the current context. In the same context it only deletes the
// names retired since the last call; in a new one it builds the shared objects afresh. The context
// must be current, which is why RenderFrame calls MakeCurrent just before.
void RenderSystem::EnsureGl() {
  if (glGeneration_ == Window::ContextGeneration() && painter_) {
    if (!retiredVaos_.empty())
      glDeleteVertexArrays(static_cast<GLsizei>(retiredVaos_.size()), retiredVaos_.data());
    if (!retiredBuffers_.empty())
      glDeleteBuffers(static_cast<GLsizei>(retiredBuffers_.size()), retiredBuffers_.data());
    retiredVaos_.clear();
    retiredBuffers_.clear();
    return;
  }
  // A new context: the unrolled copies', the batches' buffers and the instance texture went
  // with the old one.
  unroller_.ForgetAll();
  instanceTexture_ = 0;
  instanceTextureRows_ = 0;
  // These retired names belong to the old context, so they are dropped without a delete call.
  retiredVaos_.clear();
  retiredBuffers_.clear();
  painter_ = std::make_unique<GlPainter2D>(assetRoot_);
  glGenVertexArrays(1, &screenQuadVao_);
  glGenBuffers(1, &screenQuadVbo_);
  glBindVertexArray(screenQuadVao_);
  glBindBuffer(GL_ARRAY_BUFFER, screenQuadVbo_);
  // Two triangles of three xy pairs covering clip space from -1 to 1, which DrawFullScreenPasses
  // draws as six vertices.
  const float quad[] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
  glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
  // Unrolled batches: the mesh's own inputs, pointed at each batch's copy when it is drawn (the
  // instance's come from the instance texture).
  glGenVertexArrays(1, &unrolledVao_);
  glBindVertexArray(unrolledVao_);
  for (GLuint i = 0; i < Mesh::kFirstInstanceAttribute; ++i) glEnableVertexAttribArray(i);
  glBindVertexArray(0);
  glGeneration_ = Window::ContextGeneration();
}

// Adds a shader or replaces the one of that name. Dropping the compiled programs and the failure
// mark makes the next ShaderFor compile the new source, and DrawBatches, which keeps entry
// pointers in its batches, notices the empty program and asks again.
void RenderSystem::RegisterShader(const std::string& name, std::string vertexSource,
                                  std::string fragmentSource, ShaderOptions options) {
  ShaderEntry& entry = shaders_[name];
  entry.vertex = vertexSource.empty() ? shaders::kFullScreenVertex : std::move(vertexSource);
  entry.fragment = std::move(fragmentSource);
  entry.options = options;
  entry.program.reset();
  entry.fromTexture.reset();
  entry.fromTextureTried = false;
  entry.failed = false;
}

// Compiles ahead of the first draw that needs the shader. It returns false without a live context,
// and also when the name is unknown or the compile fails.
bool RenderSystem::PrepareShader(const std::string& name) {
  if (!Window::HasLiveContext()) return false;
  return ShaderFor(name) != nullptr;
}

// Returns an entry whose program is built for the current context, or null. A failure is
// remembered in the entry, so a broken or unknown shader is logged once rather than each frame,
// and stays unusable until RegisterShader is called for its name.
RenderSystem::ShaderEntry* RenderSystem::ShaderFor(const std::string& name) {
  auto it = shaders_.find(name);
  if (it == shaders_.end()) {
    ShaderEntry& missing = shaders_[name];  // remembered so the report comes once
    missing.failed = true;
    Log(LogLevel::kError, "render",
        "no shader named \"" + name + "\" (register it with RegisterShader)");
    return nullptr;
  }
  ShaderEntry& entry = it->second;
  if (entry.failed) return nullptr;
  if (entry.program && entry.generation == Window::ContextGeneration()) return &entry;
  try {
    // The variant that reads instances from a texture was built from the previous program's
    // context, so it goes too and FromTexture may try again.
    entry.fromTexture.reset();
    entry.fromTextureTried = false;
    entry.program = std::make_unique<ShaderProgram>(name, entry.vertex, entry.fragment);
    entry.generation = Window::ContextGeneration();
  } catch (const std::exception& error) {
    Log(LogLevel::kError, "render", error.what());
    entry.failed = true;
    return nullptr;
  }
  return &entry;
}

// Puts a renderer on the moving list and gives it the next place in the drawing order; a second
// call does nothing. Renderers on one Transform share a single watch, opened for the first of them
// and closed by Unregister after the last.
void RenderSystem::Register(MeshRenderer* renderer) {
  if (renderer->registered_) return;
  renderer->registered_ = true;
  renderer->renderOrder_ = ++nextRenderOrder_;
  ++rendererCount_;
  // Moving until the next collection places it: it has not been seen to move yet.
  renderer->lastMovedFrame_ = kNeverMoved;
  renderer->gridCell_ = -1;
  // The index is the renderer's place in the list, which lets LeaveList remove it without a
  // search.
  renderer->gridIndex_ = static_cast<int>(moving_.size());
  moving_.push_back(renderer);
  Transform& t = renderer->transform();
  std::vector<MeshRenderer*>& following = byTransform_[&t];
  if (following.empty()) world().WatchTransform(t, watchSlot_);
  following.push_back(renderer);
}

void RenderSystem::Unregister(MeshRenderer* renderer) {
  if (!renderer->registered_) return;
  renderer->registered_ = false;
  --rendererCount_;
  LeaveList(renderer);
  Transform& t = renderer->transform();
  if (auto it = byTransform_.find(&t); it != byTransform_.end()) {
    std::erase(it->second, renderer);
    // No renderer is left on this transform, so the shared watch ends and its movements are no
    // longer reported for this slot.
    if (it->second.empty()) {
      byTransform_.erase(it);
      world().UnwatchTransform(t, watchSlot_);
    }
  }
}

// The box in the grid was taken from the old mesh, so the renderer goes back to the moving list,
// where its bounds are read anew each frame.
void RenderSystem::OnMeshChanged(MeshRenderer* renderer) {
  if (renderer->registered_) MakeMoving(renderer);
}

// Removes a renderer from its list in constant time by moving the last entry into its place. With
// A, B, C and A leaving, the list becomes C, B and C's index becomes 0. The order within a list
// does not matter, as SortByOrder restores the registration order later. Both indices end at -1,
// so the caller must place the renderer again if it stays registered.
void RenderSystem::LeaveList(MeshRenderer* renderer) {
  const auto i = static_cast<size_t>(renderer->gridIndex_);
  if (renderer->gridCell_ >= 0) {
    GridCell& cell = cells_[renderer->gridCell_];
    cell.members[i] = cell.members.back();
    cell.members[i].renderer->gridIndex_ = static_cast<int>(i);
    cell.members.pop_back();
    // The cell's box may now be larger than its members need. That is still correct for culling,
    // so the shrinking waits until CollectRenderers next looks at the cell.
    cell.boundsStale = true;
  } else {
    moving_[i] = moving_.back();
    moving_[i]->gridIndex_ = static_cast<int>(i);
    moving_.pop_back();
  }
  renderer->gridCell_ = -1;
  renderer->gridIndex_ = -1;
}

// Leaves lastMovedFrame_ alone: a renderer that only changed its mesh can return to the grid at
// the next TrackMovement, while one that moved has been stamped by the caller.
void RenderSystem::MakeMoving(MeshRenderer* renderer) {
  if (renderer->gridCell_ < 0) return;
  LeaveList(renderer);
  renderer->gridIndex_ = static_cast<int>(moving_.size());
  moving_.push_back(renderer);
}

// Stores a resting renderer with its world box and matrix in the cell its centre falls in, so
// later frames can cull it without asking its transform. Cells divide only X and Z. A member may
// reach past its cell's edge, because the cell is culled by the union of its members' boxes and
// not by its 8 unit square.
void RenderSystem::PlaceInGrid(MeshRenderer* renderer, const Mesh& mesh) {
  const Bounds& local = renderer->localBounds();
  const Mat4 model = renderer->transform().localToWorldMatrix();
  const Vec3 centre = Vec3(model * Vec4(local.Center(), 1.0f));
  const Vec3 extent = Frustum::WorldExtent(local.Size() * 0.5f, model);
  // Rounded down rather than towards zero, so cells are equally wide on both sides of the origin:
  // x = -3 gives -0.375 and cell -1, while x = 20 gives 2.5 and cell 2.
  const auto cx = static_cast<int32_t>(std::floor(centre.x / kGridCell));
  const auto cz = static_cast<int32_t>(std::floor(centre.z / kGridCell));
  // Each coordinate becomes unsigned 32-bit before it is widened. Otherwise a negative cz would be
  // sign-extended and overwrite the half that holds cx. Cell (-1, 2) has the key
  // 0xFFFFFFFF00000002.
  const uint64_t key =
      (static_cast<uint64_t>(static_cast<uint32_t>(cx)) << 32) | static_cast<uint32_t>(cz);
  auto [it, added] = cellIndex_.try_emplace(key, static_cast<int>(cells_.size()));
  if (added) cells_.emplace_back();
  // LeaveList sets both indices to -1, so it has to run before the new ones are written below.
  LeaveList(renderer);
  GridCell& cell = cells_[it->second];
  // An empty cell may still carry the box of members that left, so its box starts again from this
  // one. In a cell with members the box only grows, and a pending stale mark stays valid.
  if (cell.members.empty()) {
    cell.min = centre - extent;
    cell.max = centre + extent;
    cell.boundsStale = false;
  } else {
    cell.min = glm::min(cell.min, centre - extent);
    cell.max = glm::max(cell.max, centre + extent);
  }
  renderer->gridCell_ = it->second;
  renderer->gridIndex_ = static_cast<int>(cell.members.size());
  // Remembered so that CollectRenderers can tell when the renderer draws another mesh, or other
  // data, than the box was taken from.
  renderer->gridMesh_ = &mesh;
  renderer->gridMeshVersion_ = mesh.version();
  cell.members.push_back({renderer, renderer->renderOrder_, centre, extent, model});
}

// Stamps the renderers whose transforms moved since the last call and takes them out of the grid,
// then lets the ones that have been still for kQuietFrames join it. One that moved in frame 100
// can join in frame 130.
void RenderSystem::TrackMovement() {
  const int64_t frame = world().time().frameCount;
  world().TakeMovedTransforms(watchSlot_, [&](Transform& t) {
    auto it = byTransform_.find(&t);
    if (it == byTransform_.end()) return;
    for (MeshRenderer* renderer : it->second) {
      // Placed where it was first seen; a move after that takes it out of the grid.
      if (renderer->gridCell_ < 0 && renderer->lastMovedFrame_ == kNeverMoved) continue;
      renderer->lastMovedFrame_ = frame;
      MakeMoving(renderer);
    }
  });
  // Those that stood still long enough join the grid. A run-time mesh may change its shape at
  // any time, so its renderer stays on the moving list.
  for (size_t i = moving_.size(); i-- > 0;) {
    MeshRenderer* renderer = moving_[i];
    if (renderer->runtimeMesh_ || frame - renderer->lastMovedFrame_ < kQuietFrames) continue;
    const Mesh* mesh = renderer->currentMesh();
    if (mesh == nullptr || mesh->indices.empty()) continue;
    PlaceInGrid(renderer, *mesh);
  }
}

// The sorted result ends up in items, and scratch only lends storage. Orders 0x0102 and 0x0201
// first become 0x0201, 0x0102 by their low byte, then 0x0102, 0x0201 by the next one. With no
// items highest stays 0, so the loop that reads items.front() is not entered.
void RenderSystem::SortByOrder(std::vector<Visible>& items, std::vector<Visible>& scratch) {
  // A byte of the order at a time, lowest first, each pass keeping the order of the last (a
  // radix sort): a thousand renderers a frame sort in a few passes over them, and bytes every
  // renderer shares (the high ones) are skipped.
  uint64_t highest = 0;
  for (const Visible& v : items) highest = std::max(highest, v.order);
  scratch.resize(items.size());
  for (int shift = 0; shift < 64 && (highest >> shift) != 0; shift += 8) {
    size_t counts[256] = {};
    for (const Visible& v : items) ++counts[(v.order >> shift) & 0xFF];
    // The whole list shares this byte, so the pass would change nothing.
    if (counts[(items.front().order >> shift) & 0xFF] == items.size()) continue;
    size_t at = 0;
    // Turns the counts into the first position of each byte value: counts of 2, 0, 3 become 0, 2,
    // 2. The loop after it raises a position with each item placed, which keeps equal bytes in
    // their earlier order.
    for (size_t& c : counts) {
      const size_t n = c;
      c = at;
      at += n;
    }
    for (const Visible& v : items) scratch[counts[(v.order >> shift) & 0xFF]++] = v;
    items.swap(scratch);
  }
}

// Culls the moving renderers one by one and the resting ones cell by cell, sorts the survivors and
// queues them. The entries of visible_ point at matrices inside transforms and grid members, so
// neither list may change until the batching loop is done.
void RenderSystem::CollectRenderers(const Mat4& viewProj) {
  TrackMovement();
  const Frustum frustum(viewProj);
  visible_.clear();
  // Registered renderers are the enabled ones on active objects (they leave in OnDisable).
  for (MeshRenderer* renderer : moving_) {
    const Mesh* mesh = renderer->currentMesh();
    if (mesh == nullptr || mesh->indices.empty()) continue;
    const Mat4& model = renderer->transform().localToWorldMatrix();
    if (!frustum.Intersects(renderer->localBounds(), model)) {
      ++stats_.culled;
      continue;
    }
    visible_.push_back({renderer->renderOrder_, renderer, &model});
  }
  for (GridCell& cell : cells_) {
    if (cell.members.empty()) continue;
    // One pass over the members rebuilds the box, however many left since it was last used.
    if (cell.boundsStale) {
      cell.boundsStale = false;
      cell.min = cell.members.front().centre - cell.members.front().extent;
      cell.max = cell.members.front().centre + cell.members.front().extent;
      for (const GridMember& m : cell.members) {
        cell.min = glm::min(cell.min, m.centre - m.extent);
        cell.max = glm::max(cell.max, m.centre + m.extent);
      }
    }
    const Vec3 centre = (cell.min + cell.max) * 0.5f, extent = (cell.max - cell.min) * 0.5f;
    // The whole cell is out of view, so its members are counted as culled without a test of their
    // own.
    if (!frustum.Intersects(centre, extent)) {
      stats_.culled += static_cast<int>(cell.members.size());
      continue;
    }
    // A cell that lies entirely inside the view needs no tests for its members. Only a cell
    // crossing the edge of the view goes on to test each one.
    if (frustum.Contains(centre, extent)) {
      for (const GridMember& m : cell.members) visible_.push_back({m.order, m.renderer, &m.model});
      continue;
    }
    for (const GridMember& m : cell.members) {
      if (frustum.Intersects(m.centre, m.extent)) {
        visible_.push_back({m.order, m.renderer, &m.model});
      } else {
        ++stats_.culled;
      }
    }
  }
  // Batched in registration order, as a walk over every renderer would.
  SortByOrder(visible_, visibleScratch_);
  reshaped_.clear();
  // Renderers lie all over memory, and between two frames the caches have gone cold: ask for
  // the ones a few places on while this one is batched.
  constexpr size_t kAhead = 6;
  for (size_t i = 0; i < visible_.size(); ++i) {
    if (i + kAhead < visible_.size()) {
      // Reaches for the run of fields that the class keeps together from `mesh` on, in three steps
      // of 64 bytes.
      const char* next = reinterpret_cast<const char*>(&visible_[i + kAhead].renderer->mesh);
      __builtin_prefetch(next);
      __builtin_prefetch(next + 64);
      __builtin_prefetch(next + 128);
    }
    const Visible& v = visible_[i];
    MeshRenderer* renderer = v.renderer;
    const Mesh* mesh = renderer->currentMesh();
    // Checked again because a grid member was not asked for its mesh above, and its `mesh` name
    // may have changed since it was placed.
    if (mesh == nullptr || mesh->indices.empty()) continue;
    const Mat4* model = v.model;
    if (renderer->gridCell_ >= 0 &&
        (mesh != renderer->gridMesh_ || mesh->version() != renderer->gridMeshVersion_)) {
      // Another mesh since it was placed: its box is out of date. It leaves the grid once the
      // walk is over (its entry is read until then).
      reshaped_.push_back(renderer);
      // The renderer passed with its old box, so it is tested again with the bounds of the mesh it
      // has now.
      if (!frustum.Intersects(renderer->localBounds(), *model)) {
        ++stats_.culled;
        continue;
      }
    }
    const Material& material = renderer->currentMaterial();
    // Small run-time meshes are merged into one. When AddMerged declines, the mesh is drawn as an
    // ordinary instance.
    if (renderer->runtimeMesh_ && AddMerged(renderer->runtimeMesh_, *model, material)) continue;
    AddInstance(*mesh, *model, material, false);
  }
  for (MeshRenderer* renderer : reshaped_) MakeMoving(renderer);
  // Has to follow the last AddMerged, because only then is it known how many pieces each group has
  // this time.
  FinishMerged();
}

// Empties the queue but keeps the vectors inside the batches, so the next frame fills storage it
// already has. Raising queueNumber_ makes each batch and merge group count as unused until it is
// queued again. OnInput, RenderFrame and CollectFrameStats call it.
void RenderSystem::ClearQueue() {
  for (size_t i : queuedBatches_) {
    batches_[i].partsUsed = 0;
    batches_[i].instanceCount = 0;
  }
  queuedBatches_.clear();
  ++queueNumber_;
  queuedMaterials_.clear();
  // Keys of meshes that are gone would pile up: start afresh past a few hundred.
  if (batchIndex_.size() > 256) {
    batchIndex_.clear();
    // The batches hold GL names, which must be handed over before the batches are destroyed.
    RetireBatchGl();
    batches_.clear();
    // An index past the end stops AddInstance from trusting lastKey_, which may still equal the
    // next key although its batch is gone.
    lastBatch_ = std::numeric_limits<size_t>::max();
  }
  // Looks no piece has had for a second give their merged meshes back.
  std::erase_if(merged_, [this](const auto& entry) {
    // A group last used in queue 100 is kept through queue 160 and removed when the number reaches
    // 161.
    return entry.second->queue + kMergedKeptQueues < queueNumber_;
  });
}

// Makes no GL calls, since ClearQueue also runs where no context need be current. The names wait
// in the retired lists until EnsureGl or ReleaseGl deletes them.
void RenderSystem::RetireBatchGl() {
  for (Batch& batch : batches_) {
    if (batch.glGeneration != glGeneration_ || glGeneration_ == 0) continue;
    retiredVaos_.push_back(batch.vao);
    retiredBuffers_.push_back(batch.instanceBuffer);
    batch.vao = batch.instanceBuffer = 0;
    batch.glGeneration = 0;
  }
}

// Culls and batches as a frame would, but draws nothing and needs no window. It counts one draw
// call per batch, or one per sub-mesh where there are any; labels, passes and overlays are left
// out. The queue is cleared at the end, while meshes given to DrawMesh stay listed until the next
// OnInput.
RenderStats RenderSystem::CollectFrameStats() {
  stats_ = {};
  if (Camera* camera = MainCamera()) {
    const Vec2 screen = ScreenSize();
    CollectRenderers(camera->ProjectionMatrix(screen.x / screen.y) * camera->ViewMatrix());
  }
  AddDrawn();
  for (size_t i : queuedBatches_) {
    const Batch& batch = batches_[i];
    stats_.instances += static_cast<int>(batch.instanceCount);
    stats_.drawCalls +=
        batch.mesh->subMeshes.empty() ? 1 : static_cast<int>(batch.mesh->subMeshes.size());
  }
  ClearQueue();
  return stats_;
}

void RenderSystem::AddInstance(const Mesh& mesh, const Mat4& model, const Material& material,
                               bool copy) {
  AddInstance(mesh, model, material, copy, material.color());
}

// Adds one instance to the batch of its mesh, look and translucency, and queues the batch if this
// is its first instance in the current queue. The batch keeps the mesh's address, and the
// material's too unless `copy` is set, so both must live until the queue has been drawn. The
// colour is passed apart from the material, so instances of one look can be tinted differently.
void RenderSystem::AddInstance(const Mesh& mesh, const Mat4& model, const Material& material,
                               bool copy, Color c) {
  // Instances see-through and solid go to batches of their own: a solid one is drawn with the
  // solid ones (writing depth) whatever else shares its look.
  const bool translucent = c.a < 1.0f;
  const BatchKey key{&mesh, material.BatchKey(), translucent};
  // Renderers come in runs of one look (a cell of wall blocks): the last batch is tried first.
  if (lastBatch_ >= batches_.size() || !(key == lastKey_)) {
    auto [it, added] = batchIndex_.try_emplace(key, batches_.size());
    if (added) batches_.emplace_back();
    lastKey_ = key;
    lastBatch_ = it->second;
  }
  const size_t index = lastBatch_;
  Batch& batch = batches_[index];
  // An older stamp means the batch holds only leftovers from an earlier queue. Its pointers may
  // refer to objects that are gone, so they are set again before use.
  if (batch.queue != queueNumber_) {
    batch.queue = queueNumber_;
    batch.mesh = &mesh;
    batch.translucent = translucent;
    // A look's solid and see-through batches share the place of whichever came first. If solid A
    // is queued at 0, B at 1 and see-through A at 2, the last gets 0 too and so sorts ahead of a
    // see-through B.
    batch.lookOrder = queuedBatches_.size();
    if (auto other = batchIndex_.find({&mesh, key.material, !translucent});
        other != batchIndex_.end() && batches_[other->second].queue == queueNumber_)
      batch.lookOrder = batches_[other->second].lookOrder;
    if (copy) {
      queuedMaterials_.push_back(material);
      batch.material = &queuedMaterials_.back();
    } else {
      batch.material = &material;
    }
    queuedBatches_.push_back(index);
  }
  const Color e = material.emission();
  const float glossiness = material.glossiness();
  Batch::Part* part = nullptr;
  // Instances of equal glossiness are kept together in one part. The search starts with the newest
  // part, which suits runs of renderers with the same material.
  for (size_t i = batch.partsUsed; i-- > 0;) {
    if (batch.parts[i].glossiness == glossiness) {
      part = &batch.parts[i];
      break;
    }
  }
  if (part == nullptr) {
    // Parts beyond partsUsed are leftovers whose storage is used again; a new one is made only
    // when none is left.
    if (batch.partsUsed == batch.parts.size()) batch.parts.emplace_back();
    part = &batch.parts[batch.partsUsed++];
    part->glossiness = glossiness;
    part->instances.clear();
  }
  ++batch.instanceCount;
  // Appended as a range: nothing is zeroed first to be written over.
  float values[kFloatsPerInstance];
  // Sixteen matrix floats, column after column, then four of colour, three of emission and one of
  // glossiness: 24 in all, the six vec4 inputs that BindBatch points at.
  std::memcpy(values, &model[0][0], 16 * sizeof(float));
  const float rest[8] = {c.r, c.g, c.b, c.a, e.r, e.g, e.b, glossiness};
  std::memcpy(values + 16, rest, sizeof rest);
  part->instances.insert(part->instances.end(), values, values + kFloatsPerInstance);
}

namespace {

// What the mesh vertex stage does with an instance's placement, done on the CPU for a merged
// piece: its vertices in world space and its normals turned with them.
void PlaceVertices(const Mesh& mesh, const Mat4& model, Vec3* positions, Vec3* normals) {
  // The inverse transpose keeps normals at right angles to their faces under uneven scale. Lengths
  // are not restored here: a scale of 2 along X turns the normal (1, 0, 0) into (0.5, 0, 0).
  const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(model)));
  for (size_t i = 0; i < mesh.positions.size(); ++i) {
    positions[i] = Vec3(model * Vec4(mesh.positions[i], 1.0f));
    normals[i] = normalMatrix * mesh.normals[i];
  }
}

}  // namespace

// Copies a small run-time mesh, already placed in the world, into one mesh shared by all pieces of
// the same look, so many small meshes cost a single batch. Pieces are matched with the previous
// use by their order: the third piece now is compared with the third one then, and only what
// differs is written again. Returns false when the mesh does not qualify, leaving the caller to
// draw it.
bool RenderSystem::AddMerged(const std::shared_ptr<Mesh>& source, const Mat4& model,
                             const Material& material) {
  // Beyond this a mesh is cheaper drawn from its own buffers than copied every frame.
  constexpr size_t kMergedVertexLimit = 512;
  const Mesh& mesh = *source;
  const size_t vertices = mesh.positions.size();
  // PlaceVertices reads one normal per vertex, so a mesh that leaves its normals to be computed on
  // upload is turned down here.
  if (vertices > kMergedVertexLimit || mesh.normals.size() != vertices) return false;
  const Color c = material.color();
  const Color e = material.emission();
  // The merged mesh is drawn as one instance with one set of values, so pieces may share it only
  // if colour, emission and glossiness agree as well as the material's batch key.
  MergeKey key{material.BatchKey(), {}};
  const float channels[8] = {c.r, c.g, c.b, c.a, e.r, e.g, e.b, material.glossiness()};
  std::memcpy(key.color, channels, sizeof channels);
  // The map holds pointers to the groups, so a group's mesh keeps its address when the map grows.
  // The batch queued below refers to it by that address.
  std::unique_ptr<MergeGroup>& slot = merged_[key];
  if (!slot) slot = std::make_unique<MergeGroup>();
  MergeGroup& group = *slot;
  Mesh& all = group.mesh;
  if (group.queue != queueNumber_) {
    group.queue = queueNumber_;
    group.used = 0;
    // Its batch takes the place of the first piece in the drawing order.
    AddInstance(all, Mat4(1.0f), material, false, c);
  }
  const size_t slotIndex = group.used++;
  if (slotIndex < group.pieces.size()) {
    MergeGroup::Piece& piece = group.pieces[slotIndex];
    // Neither owner ordered before the other means both pointers share one owner. A new mesh that
    // happens to sit at a freed one's address is therefore not mistaken for the old one.
    const bool same = !piece.source.owner_before(source) && !source.owner_before(piece.source) &&
                      !piece.source.expired() && piece.version == mesh.version() &&
                      piece.vertexCount == vertices;
    if (same) {
      // A piece that has not moved leaves the group unchanged. If that holds for all of its
      // pieces, the merged mesh keeps its version and needs no new upload.
      if (std::memcmp(&piece.model[0][0], &model[0][0], sizeof(Mat4)) == 0) return true;
      // Moved: only where its vertices are and which way they face change.
      piece.model = model;
      PlaceVertices(mesh, model, all.positions.data() + piece.firstVertex,
                    all.normals.data() + piece.firstVertex);
      group.changed = true;
      return true;
    }
    // Another piece in this place: it and every one after it are merged again.
    group.Truncate(slotIndex);
  }
  // Where this piece's vertices begin, added to each of its indices. After a piece of 24 vertices
  // the next has base 24, and its index 3 becomes 27.
  const auto base = static_cast<uint32_t>(all.positions.size());
  group.pieces.push_back({source, mesh.version(), model, base, static_cast<uint32_t>(vertices),
                          static_cast<uint32_t>(all.indices.size())});
  group.changed = true;
  all.positions.resize(base + vertices);
  all.normals.resize(base + vertices);
  PlaceVertices(mesh, model, all.positions.data() + base, all.normals.data() + base);
  const bool withColors = !all.colors.empty() || !mesh.colors.empty();
  // Colours are kept only once some piece has them. The vertices before it are then filled with
  // white, which changes nothing as vertex colours multiply the material's.
  if (withColors) all.colors.resize(base, Color::White());
  for (size_t i = 0; i < vertices; ++i) {
    all.uvs.push_back(i < mesh.uvs.size() ? mesh.uvs[i] : Vec2(0.0f));
    if (withColors) all.colors.push_back(i < mesh.colors.size() ? mesh.colors[i] : Color::White());
  }
  if (mesh.subMeshes.empty()) {
    for (uint32_t index : mesh.indices) all.indices.push_back(base + index);
  } else {
    // Every part of the mesh in the one material, as drawn part after part.
    for (const Mesh::SubMesh& part : mesh.subMeshes) {
      for (uint32_t i = part.firstIndex; i < part.firstIndex + part.indexCount; ++i)
        all.indices.push_back(base + mesh.indices[i]);
    }
  }
  return true;
}

// Cuts the merged mesh back to the pieces before `first`, using the vertex and index positions
// each piece recorded when it was added. It does nothing if there are no pieces from there on.
void RenderSystem::MergeGroup::Truncate(size_t first) {
  if (first >= pieces.size()) return;
  const MergeGroup::Piece& piece = pieces[first];
  const size_t vertices = piece.firstVertex;
  mesh.positions.resize(vertices);
  mesh.normals.resize(vertices);
  mesh.uvs.resize(vertices);
  // Colours may be absent altogether, and a plain resize would then create them.
  if (mesh.colors.size() > vertices) mesh.colors.resize(vertices);
  mesh.indices.resize(piece.firstIndex);
  // Comes after the last use of `piece`, which refers into this vector.
  pieces.resize(first);
  changed = true;
}

// Cuts off pieces that were in the group last time but were not added in this queue, then raises
// the mesh's version once for all changes together. Groups not used in this queue keep their
// contents.
void RenderSystem::FinishMerged() {
  for (auto& [key, group] : merged_) {
    if (group->queue != queueNumber_) continue;
    group->Truncate(group->used);
    if (group->changed) group->mesh.MarkChanged();
    group->changed = false;
  }
}

void RenderSystem::DrawMesh(const Mesh& mesh, const Mat4& model, Color color) {
  static const Material kLit("lit");
  DrawMesh(mesh, model, kLit, color);
}

void RenderSystem::DrawMesh(const Mesh& mesh, const Mat4& model, const Material& material) {
  DrawMesh(mesh, model, material, material.color());
}

// Notes a mesh to be drawn until the next OnInput. The matrix and colour are copied and the look
// is kept in drawnLooks_, but the mesh is held by address and must live as long as the entry does.
void RenderSystem::DrawMesh(const Mesh& mesh, const Mat4& model, const Material& look,
                            Color color) {
  // Materials that draw alike are kept once: a hundred shadows copy one material, not a hundred.
  auto [it, added] = drawnLookIndex_.try_emplace(look.BatchKey(), nullptr);
  if (added) {
    drawnLooks_.push_back(look);
    it->second = &drawnLooks_.back();
  }
  drawn_.push_back({&mesh, model, color, it->second});
}

void RenderSystem::AddDrawn() {
  // No copy of the look is needed, since drawnLooks_ holds it until OnInput. These instances are
  // queued after the collected renderers, so a look that first appears here comes later within its
  // group.
  for (const Drawn& d : drawn_) AddInstance(*d.mesh, d.model, *d.look, false, d.color);
}

int RenderSystem::AddOverlay(std::function<void(Painter2D&)> draw) {
  // Overlays and full-screen passes take their ids from one counter, so an id names just one of
  // them. Overlays are painted in the order they were added.
  overlays_.emplace_back(nextId_, std::move(draw));
  return nextId_++;
}

void RenderSystem::RemoveOverlay(int id) {
  std::erase_if(overlays_, [id](const auto& entry) { return entry.first == id; });
}

// The function is asked for its material in each frame, and a null result skips the pass for that
// frame.
int RenderSystem::AddFullScreenPass(std::function<const Material*()> material) {
  passes_.push_back({nextId_, std::move(material), {}, nullptr});
  return nextId_++;
}

void RenderSystem::RemoveFullScreenPass(int id) {
  std::erase_if(passes_, [id](const FullScreenPass& pass) { return pass.id == id; });
}

// The first camera tagged "MainCamera" wins, then the first camera of any kind. Null means there
// is none, and callers have to allow for it.
Camera* RenderSystem::MainCamera() const {
  for (Camera* camera : cameras_) {
    if (camera->gameObject().CompareTag("MainCamera")) return camera;
  }
  return cameras_.empty() ? nullptr : cameras_.front();
}

Vec3 RenderSystem::WorldToScreenPoint(Vec3 world) const {
  const Vec2 size = ScreenSize();
  if (const Camera* camera = MainCamera()) return camera->WorldToScreenPoint(world, size);
  // Without a camera one world unit is one pixel, with the world's origin in the middle of the
  // screen. On 800x600 the point (10, -20, 5) becomes (410, 280, 5), and ScreenPointToRay below
  // undoes this for x and y.
  return {size.x * 0.5f + world.x, size.y * 0.5f + world.y, world.z};
}

Vec2 RenderSystem::WorldToScreen(Vec3 world) const { return Vec2(WorldToScreenPoint(world)); }

Ray RenderSystem::ScreenPointToRay(Vec2 screenPoint) const {
  const Vec2 size = ScreenSize();
  if (const Camera* camera = MainCamera()) return camera->ScreenPointToRay(screenPoint, size);
  return {Vec3(screenPoint - size * 0.5f, 0.0f), Vec3(0, 0, 1)};
}

void RenderSystem::OnInput() {
  // A new frame: what the last one drew is gone (also keeps worlds that never render small).
  ClearQueue();
  // Cleared at the start of a frame and not after drawing, so a second RenderFrame for a
  // screenshot still has these meshes. The queue goes first because its batches point into
  // drawnLooks_.
  drawn_.clear();
  drawnLooks_.clear();
  drawnLookIndex_.clear();
}

void RenderSystem::OnRender() {
  if (!window_) return;
  const double start = ThreadCpuMs();
  if (RenderFrame()) {
    window_->SwapBuffers();
    // After a swap the back buffer's contents can no longer be relied on, so SaveScreenshot has to
    // render again.
    backBufferValid_ = false;
  }
  // Written last, because RenderFrame starts by resetting the statistics.
  stats_.cpuMs = ThreadCpuMs() - start;
}

// Sets the material uniforms of the program in use. Each value is looked for among the colours,
// then the vectors, then the floats, and an unset one becomes zero, so nothing lingers from the
// batch drawn before. Textures take units from firstUnit upward: 0 for meshes, 1 for full-screen
// passes, whose unit 0 is kept for the picture so far.
void RenderSystem::BindMaterial(const ShaderProgram& program, const Material& material,
                                int firstUnit) {
  int unit = firstUnit;
  for (const ShaderProgram::UniformInfo& u : program.materialUniforms()) {
    const auto& floats = material.floats();
    const auto& colors = material.colors();
    const auto& vectors = material.vectors();
    Vec4 v(0.0f);
    if (auto c = colors.find(u.name); c != colors.end()) {
      v = c->second.ToVec4();
    } else if (auto vec = vectors.find(u.name); vec != vectors.end()) {
      v = vec->second;
    } else if (auto f = floats.find(u.name); f != floats.end()) {
      v = Vec4(f->second, 0, 0, 0);
    }
    switch (u.type) {
      case GL_FLOAT:
        glUniform1f(u.location, v.x);
        break;
      case GL_INT:
      case GL_BOOL:
        glUniform1i(u.location, static_cast<int>(v.x));
        break;
      case GL_FLOAT_VEC2:
        glUniform2f(u.location, v.x, v.y);
        break;
      case GL_FLOAT_VEC3:
        glUniform3f(u.location, v.x, v.y, v.z);
        break;
      case GL_FLOAT_VEC4:
        glUniform4f(u.location, v.x, v.y, v.z, v.w);
        break;
      case GL_SAMPLER_2D: {
        // A full-screen pass gets the picture so far in an unset "_MainTex" (bound by the caller).
        if (firstUnit > 0 && u.name == "_MainTex" && material.GetTexture(u.name).empty()) break;
        const std::string picture = material.GetTexture(u.name);
        const TextureCache::Texture* texture =
            picture.empty() ? nullptr : painter_->textures().Get(picture);
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glBindTexture(GL_TEXTURE_2D,
                      texture != nullptr ? texture->id : painter_->textures().White());
        glUniform1i(u.location, unit);
        ++unit;
        // Other code here binds textures without choosing a unit first, and relies on unit 0 being
        // active.
        glActiveTexture(GL_TEXTURE0);
        break;
      }
      default:
        break;
    }
  }
}

// Works in two rounds. The first finds each batch's shader and uploads its instances, either to
// its own buffer or into the data shared by the unrolled batches. The second sorts the batches and
// draws them, touching GL state only where it differs from the batch before.
void RenderSystem::DrawBatches(const Mat4& viewProj, Vec3 cameraPos) {
  // Lights: the first few active ones, or a soft key light so an unlit scene still reads.
  Vec3 lightDirs[kMaxLights];
  Vec3 lightColors[kMaxLights];
  int lightCount = 0;
  for (const Light* light : lights_) {
    if (lightCount == kMaxLights) break;
    lightDirs[lightCount] = glm::normalize(light->direction());
    lightColors[lightCount] =
        Vec3(light->color.r, light->color.g, light->color.b) * light->intensity;
    ++lightCount;
  }
  if (lightCount == 0) {
    lightDirs[0] = glm::normalize(Vec3(0.3f, -1.0f, 0.5f));
    lightColors[0] = Vec3(0.6f);
    lightCount = 1;
  }

  std::vector<float>& unrolled = unrolledInstances_;
  unrolled.clear();
  static_assert(InstanceUnroller::kInstanceFloats == kFloatsPerInstance);
  for (size_t i : queuedBatches_) {
    Batch& batch = batches_[i];
    const size_t count = batch.instanceCount;
    stats_.instances += static_cast<int>(count);
    batch.unrolled = nullptr;
    // A batch keeps its shader: the batch key includes the shader's name.
    ShaderEntry* cached = batch.shader;
    // The kept entry is asked for again if its program was dropped by RegisterShader, has failed,
    // or was built for another context.
    const bool ready = cached != nullptr && cached->program && !cached->failed &&
                       cached->generation == Window::ContextGeneration();
    if (!ready) batch.shader = ShaderFor(batch.material->shader());
    if (unrollInstances_ && batch.shader != nullptr &&
        InstanceUnroller::Worthwhile(*batch.mesh, count) && FromTexture(*batch.shader)) {
      // Counted in instances, not floats: with 72 floats already gathered this batch starts at
      // slot 3. The shader is told this number in DrawUnrolled.
      batch.firstSlot = unrolled.size() / kFloatsPerInstance;
      for (size_t p = 0; p < batch.partsUsed; ++p)
        unrolled.insert(unrolled.end(), batch.parts[p].instances.begin(),
                        batch.parts[p].instances.end());
      batch.unrolled = &unroller_.CopyFor(*batch.mesh, count);
      UploadUnrolled(*batch.unrolled);
      stats_.unrolled += static_cast<int>(count);
      continue;
    }
    UploadInstances(batch);
  }
  // Stands before the early return, so that a frame with nothing queued also gives back the
  // buffers of copies no longer in use.
  const std::vector<unsigned> unused = unroller_.EndFrame();
  if (!unused.empty()) glDeleteBuffers(static_cast<GLsizei>(unused.size()), unused.data());
  if (queuedBatches_.empty()) return;
  // One upload serves all unrolled batches, so it waits until the loop has gathered the last of
  // them.
  if (!unrolled.empty()) UploadInstanceTexture();

  std::vector<std::pair<Batch*, ShaderEntry*>>& order = drawOrder_;
  order.clear();
  for (size_t i : queuedBatches_) {
    Batch& batch = batches_[i];
    if (ShaderEntry* shader = batch.shader) order.emplace_back(&batch, shader);
  }
  // Opaque first; blended ones after, so what they cover is already there.
  const auto rank = [](const std::pair<Batch*, ShaderEntry*>& entry) {
    // The ranks are 0 for solid batches, 1 for blended ones that ask to come first, such as floor
    // shadows, 2 for other blended ones and 3 for silhouettes, which compare themselves with the
    // depth the solid ones left.
    if (entry.second->options.silhouette) return 3;
    if (!entry.first->translucent && !entry.second->options.transparent) return 0;
    return entry.second->options.firstOfBlended ? 1 : 2;
  };
  // Within a rank batches keep the order in which their looks first appeared.
  std::stable_sort(order.begin(), order.end(), [&rank](const auto& a, const auto& b) {
    const int ra = rank(a), rb = rank(b);
    return ra != rb ? ra < rb : a.first->lookOrder < b.first->lookOrder;
  });

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glFrontFace(GL_CW);  // outward faces wind clockwise on screen under a left-handed view
  const float time = static_cast<float>(world().time().time);
  const Vec2 screen = ScreenSize();
  // The frame's own uniforms go to each program once; state is set only where it changes.
  framePrograms_.clear();
  const ShaderProgram* current = nullptr;
  // What GL is known to be set to, with -1 for unknown, so the first batch sets it in any case.
  // The depth test starts at 1 because it was enabled just above.
  int cull = -1, depthTest = 1, silhouette = -1, depthWrite = -1, blend = -1;
  // Notes the wanted state and returns true only if GL has to be told.
  const auto set = [](int& state, bool want) {
    if (state == static_cast<int>(want)) return false;
    state = want ? 1 : 0;
    return true;
  };
  for (auto& [batch, shader] : order) {
    const ShaderProgram& program =
        batch->unrolled != nullptr ? *shader->fromTexture : *shader->program;
    const bool blended = batch->translucent || shader->options.transparent;
    if (&program != current) {
      current = &program;
      program.Use();
      // Uniform values stay with their program when another one is used in between, so the camera
      // and lights are sent once per program and frame. Material values differ between batches and
      // are sent for each.
      if (std::find(framePrograms_.begin(), framePrograms_.end(), &program) ==
          framePrograms_.end()) {
        framePrograms_.push_back(&program);
        const ShaderProgram::FrameUniforms& u = program.frameUniforms();
        glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, &viewProj[0][0]);
        glUniform3f(u.cameraPos, cameraPos.x, cameraPos.y, cameraPos.z);
        glUniform3f(u.ambient, ambient_.r, ambient_.g, ambient_.b);
        glUniform1i(u.lightCount, lightCount);
        glUniform3fv(u.lightDir, lightCount, &lightDirs[0].x);
        glUniform3fv(u.lightColor, lightCount, &lightColors[0].x);
        glUniform1f(u.time, time);
        glUniform2f(u.screenSize, screen.x, screen.y);
      }
    }
    BindMaterial(program, *batch->material, 0);

    if (set(cull, shader->options.cullBackFaces)) {
      if (cull != 0) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
      } else {
        glDisable(GL_CULL_FACE);
      }
    }
    if (set(depthTest, shader->options.depthTest)) {
      if (depthTest != 0) {
        glEnable(GL_DEPTH_TEST);
      } else {
        glDisable(GL_DEPTH_TEST);
      }
    }
    if (set(silhouette, shader->options.silhouette)) {
      // Silhouettes pass only where something nearer has already been drawn. The stencil lets a
      // pixel through while it is 0 and raises it once drawn, so overlapping parts do not blend
      // over each other twice. This relies on the stencil being cleared at the start of the frame.
      if (silhouette != 0) {
        glDepthFunc(GL_GREATER);
        glEnable(GL_STENCIL_TEST);
        glStencilMask(0xFF);
        glStencilFunc(GL_EQUAL, 0, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
      } else {
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_STENCIL_TEST);
      }
    }
    // Blended batches leave the depth alone, so that they do not hide what is blended after them.
    if (set(depthWrite, shader->options.depthWrite && !blended))
      glDepthMask(depthWrite != 0 ? GL_TRUE : GL_FALSE);
    if (set(blend, blended)) {
      if (blend != 0) {
        glEnable(GL_BLEND);
        // Alpha gets factors of its own so that it adds up as coverage: 0.5 drawn over 0.5 gives
        // 0.5 + 0.5 * 0.5 = 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      } else {
        glDisable(GL_BLEND);
      }
    }

    if (batch->unrolled != nullptr) {
      DrawUnrolled(*batch);
      continue;
    }
    BindBatch(*batch);
    const auto count = static_cast<GLsizei>(batch->instanceCount);
    const Mesh& mesh = *batch->mesh;
    if (mesh.subMeshes.empty()) {
      glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(mesh.indices.size()),
                              GL_UNSIGNED_INT, nullptr, count);
      ++stats_.drawCalls;
    } else {
      for (const Mesh::SubMesh& part : mesh.subMeshes) {
        // The offset into the index buffer is in bytes, so a part that starts at index 36 begins
        // at 144.
        glDrawElementsInstanced(
            GL_TRIANGLES, static_cast<GLsizei>(part.indexCount), GL_UNSIGNED_INT,
            reinterpret_cast<const void*>(part.firstIndex * sizeof(uint32_t)), count);
        ++stats_.drawCalls;
      }
    }
    glBindVertexArray(0);
  }
  // The state tracked above is not known outside this method, so depth writes, blending, culling
  // and the stencil test are put back for what draws next.
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
}

// Brings the batch's instance buffer up to date, sending data only when it differs from the copy
// kept in `uploaded`. The parts are laid end to end in both the comparison and the buffer, so they
// must be walked in the same order.
void RenderSystem::UploadInstances(Batch& batch) {
  const uint64_t generation = Window::ContextGeneration();
  if (batch.glGeneration != generation) {
    glGenVertexArrays(1, &batch.vao);
    glGenBuffers(1, &batch.instanceBuffer);
    batch.glGeneration = generation;
    // The new vertex array has no inputs yet, and a serial of 0 makes BindBatch point them. The
    // cleared sizes force new storage and a full upload.
    batch.meshSerial = 0;
    batch.bufferBytes = 0;
    batch.uploaded.clear();
  }
  // Most frames most batches hold what they held: compared, not sent.
  bool same = batch.uploaded.size() == batch.instanceCount * kFloatsPerInstance;
  for (size_t p = 0, at = 0; same && p < batch.partsUsed; ++p) {
    const std::vector<float>& part = batch.parts[p].instances;
    same = std::memcmp(batch.uploaded.data() + at, part.data(), part.size() * sizeof(float)) == 0;
    at += part.size();
  }
  if (same) return;
  batch.uploaded.clear();
  for (size_t p = 0; p < batch.partsUsed; ++p)
    batch.uploaded.insert(batch.uploaded.end(), batch.parts[p].instances.begin(),
                          batch.parts[p].instances.end());
  glBindBuffer(GL_ARRAY_BUFFER, batch.instanceBuffer);
  const size_t bytes = batch.uploaded.size() * sizeof(float);
  // Ten instances take 960 bytes and get storage for 1440, enough for fifteen. Storage is replaced
  // under the same buffer name, so the vertex array that refers to it stays valid.
  if (bytes > batch.bufferBytes) {
    // Room to grow, so a batch that gains a few instances keeps its storage.
    batch.bufferBytes = bytes + bytes / 2;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch.bufferBytes), nullptr,
                 GL_DYNAMIC_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), batch.uploaded.data());
}

// Binds the batch's vertex array, which remembers both the mesh's inputs and the instance inputs.
// They are pointed again only when the mesh's GPU copy or its version differs from the one noted
// last time.
void RenderSystem::BindBatch(Batch& batch) {
  const Mesh& mesh = *batch.mesh;
  if (batch.meshSerial != 0 && batch.meshSerial == mesh.gpuSerial() &&
      batch.meshVersion == mesh.version()) {
    glBindVertexArray(batch.vao);
    return;
  }
  // A new mesh, or new data in it (uploaded here): the vertex array is pointed again.
  mesh.PointInputs(batch.vao);
  glBindBuffer(GL_ARRAY_BUFFER, batch.instanceBuffer);
  constexpr GLsizei kStride = kFloatsPerInstance * sizeof(float);
  static_assert(static_cast<int>(Mesh::kInstanceAttributes) * 4 == kFloatsPerInstance);
  for (GLuint i = 0; i < Mesh::kInstanceAttributes; ++i) {
    const GLuint input = Mesh::kFirstInstanceAttribute + i;
    glEnableVertexAttribArray(input);
    // A divisor of 1 moves the input on once per instance instead of once per vertex. Each input
    // is 16 bytes further in than the last, so input 6 starts at byte 32 of the 96 that an
    // instance takes.
    glVertexAttribDivisor(input, 1);
    glVertexAttribPointer(input, 4, GL_FLOAT, GL_FALSE, kStride,
                          reinterpret_cast<const void*>(i * 4 * sizeof(float)));
  }
  // Read after PointInputs, since the upload it may do can give the mesh a new serial.
  batch.meshSerial = mesh.gpuSerial();
  batch.meshVersion = mesh.version();
}

// Builds the shader's variant that reads instances from a texture, at most once for each compile
// of the shader. Null means there is none and the batch is drawn instanced instead. The ordinary
// program must already exist, as its name is used here.
const ShaderProgram* RenderSystem::FromTexture(ShaderEntry& shader) {
  if (!shader.fromTextureTried) {
    shader.fromTextureTried = true;
    const std::string vertex = InstanceUnroller::InstancesFromTexture(shader.vertex);
    if (vertex.empty()) return nullptr;  // drawn instanced
    try {
      shader.fromTexture = std::make_unique<ShaderProgram>(
          shader.program->name() + " (instances from a texture)", vertex, shader.fragment);
    } catch (const std::exception& error) {
      Log(LogLevel::kError, "render", error.what());
      return nullptr;
    }
    // glUniform1i acts on the program in use. The texture unit is the same for all draws, so
    // setting it once is enough.
    shader.fromTexture->Use();
    glUniform1i(shader.fromTexture->Uniform("u_Instances"), kInstanceTextureUnit);
    shader.firstInstanceAt = shader.fromTexture->Uniform("u_FirstInstance");
    shader.meshVerticesAt = shader.fromTexture->Uniform("u_MeshVertices");
  }
  return shader.fromTexture.get();
}

// Sends a copy's geometry if it is new or was rebuilt. The data comes from the unroller's own
// vertices and indices and not from the copy, so this is called straight after CopyFor.
void RenderSystem::UploadUnrolled(InstanceUnroller::Copy& copy) {
  if (!copy.changed) return;
  if (copy.vertexBuffer == 0) glGenBuffers(1, &copy.vertexBuffer);
  if (copy.indexBuffer == 0) glGenBuffers(1, &copy.indexBuffer);
  // The index buffer binding is part of the bound vertex array. Binding this one first keeps the
  // change out of any other array.
  glBindVertexArray(unrolledVao_);
  glBindBuffer(GL_ARRAY_BUFFER, copy.vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(unroller_.vertices().size() * sizeof(float)),
               unroller_.vertices().data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, copy.indexBuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(unroller_.indices().size() * sizeof(uint32_t)),
               unroller_.indices().data(), GL_STATIC_DRAW);
  glBindVertexArray(0);
  copy.changed = false;
  ++stats_.unrolledUploads;
}

// Sends the instances of all unrolled batches as one float texture with a fixed number of
// instances to a row. Data for one and a half rows takes two, and the rest of the second is filled
// with zeros because whole rows are sent.
void RenderSystem::UploadInstanceTexture() {
  constexpr size_t kRowFloats =
      static_cast<size_t>(InstanceUnroller::kInstancesPerRow) * kFloatsPerInstance;
  std::vector<float>& data = unrolledInstances_;
  const size_t rows = (data.size() + kRowFloats - 1) / kRowFloats;
  data.resize(rows * kRowFloats, 0.0f);
  glActiveTexture(GL_TEXTURE0 + kInstanceTextureUnit);
  if (instanceTexture_ == 0) {
    glGenTextures(1, &instanceTexture_);
    glBindTexture(GL_TEXTURE_2D, instanceTexture_);
    // Texels hold exact numbers and must not be mixed with their neighbours. Linear filtering of
    // 32-bit float textures is not part of plain OpenGL ES 3.0 either.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  glBindTexture(GL_TEXTURE_2D, instanceTexture_);
  if (rows > instanceTextureRows_) {
    // Rounded up to a power of two, so slow growth does not replace the storage each time: 5 rows
    // make room for 8.
    instanceTextureRows_ = std::bit_ceil(rows);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, InstanceUnroller::kTextureWidth,
                 static_cast<GLsizei>(instanceTextureRows_), 0, GL_RGBA, GL_FLOAT, nullptr);
  }
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, InstanceUnroller::kTextureWidth,
                  static_cast<GLsizei>(rows), GL_RGBA, GL_FLOAT, data.data());
  glActiveTexture(GL_TEXTURE0);
}

// Draws a batch whose mesh is repeated in the buffers once per instance, with no instancing call.
// The variant from FromTexture must be in use, since both uniforms belong to it. All unrolled
// batches share one vertex array, so the inputs are pointed again for each.
void RenderSystem::DrawUnrolled(const Batch& batch) {
  const InstanceUnroller::Copy& copy = *batch.unrolled;
  glUniform1i(batch.shader->firstInstanceAt, static_cast<GLint>(batch.firstSlot));
  glUniform1i(batch.shader->meshVerticesAt, static_cast<GLint>(copy.meshVertices));
  glBindVertexArray(unrolledVao_);
  glBindBuffer(GL_ARRAY_BUFFER, copy.vertexBuffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, copy.indexBuffer);
  constexpr GLsizei kStride = Mesh::kVertexFloats * sizeof(float);
  const auto at = [](size_t floats) {
    return reinterpret_cast<const void*>(floats * sizeof(float));
  };
  // The mesh's own inputs as Mesh::BindForDraw lays them out.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kStride, at(0));
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, kStride, at(3));
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, kStride, at(6));
  glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, kStride, at(10));
  const size_t count = batch.instanceCount;
  for (const Mesh::SubMesh& part : copy.parts) {
    // A part's repeats lie one after another, so 36 indices and 10 instances are drawn as 360
    // indices.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(part.indexCount * count), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(part.firstIndex * sizeof(uint32_t)));
    ++stats_.drawCalls;
  }
  glBindVertexArray(0);
}

// Draws each text label at its object's place on the screen, scaled by distance. The labels are
// painted after the meshes as 2D text.
void RenderSystem::DrawLabels(const Camera& camera) {
  if (labels_.empty()) return;
  // Copied (into kept storage): nothing here should change the list, but a label is never read
  // after it goes.
  std::vector<TextMesh*>& labels = labelScratch_;
  labels.assign(labels_.begin(), labels_.end());
  const Vec2 screen = ScreenSize();
  // The height in pixels of one world unit at distance 1. With a 60 degree view and 1080 pixels
  // this is about 935, so a label one unit high is about 93.5 pixels high at distance 10.
  const float pixelsPerUnitAtOne =
      screen.y / (2.0f * std::tan(glm::radians(camera.fieldOfView) * 0.5f));
  painter_->Begin(screen);
  for (const TextMesh* label : labels) {
    if (label->text.empty()) continue;
    const Vec3 p = camera.WorldToScreenPoint(label->transform().position(), screen);
    // Skips labels at or nearer than the near plane before p.z is used as a divisor.
    if (p.z <= camera.nearClipPlane) continue;
    const float height = label->characterSize * std::abs(label->transform().lossyScale().y) *
                         pixelsPerUnitAtOne / p.z;
    if (height < 1.0f) continue;
    // Laid out once for the label and its outline.
    TextRun& run = *labelRun_;
    if (!painter_->LayoutText(label->text, height, label->bold, run)) continue;
    const float width = run.width;
    // The rectangle has no width: its x is the anchor, and the alignment decides to which side of
    // it the text runs.
    Rect rect{p.x, p.y - height * 0.5f, 0.0f, height};
    if (label->keepOnScreen) {
      // Only a label at the edge is slid in; one far off the screen stays unseen.
      if (p.x < -width || p.x > screen.x + width || p.y < -height || p.y > screen.y + height)
        continue;
      // PlaceLabel needs the text's real box, so the anchor is widened around p.x and the middle
      // of the result becomes the anchor again.
      rect = PlaceLabel({p.x - width * 0.5f, rect.y, width, height});
      rect = {rect.x + width * 0.5f, rect.y, 0.0f, height};
    }
    const float left = label->alignment == TextAlign::kLeft    ? rect.x
                       : label->alignment == TextAlign::kRight ? rect.x - width
                                                               : rect.x - width * 0.5f;
    const float alpha = LabelAlpha({left, rect.y, width, height});
    Color color = label->color, outline = label->outlineColor;
    color.a *= alpha;
    outline.a *= alpha;
    if (outline.a > 0.0f) {
      // The outline is the same text drawn in eight directions beneath the label, shifted by 7% of
      // its height but at least one pixel. At 40 pixels the shift is 2.8.
      const float o = std::max(1.0f, height * 0.07f);
      for (const Vec2& d : {Vec2(-o, 0), Vec2(o, 0), Vec2(0, -o), Vec2(0, o), Vec2(-o, -o),
                            Vec2(o, -o), Vec2(-o, o), Vec2(o, o)}) {
        painter_->DrawTextRun(run, {rect.x + d.x, rect.y + d.y, 0.0f, height}, outline,
                              label->alignment);
      }
    }
    painter_->DrawTextRun(run, rect, color, label->alignment);
  }
  painter_->End();
  stats_.drawCalls += painter_->drawCalls();
}

// Makes a label faint where it overlaps a see-through area. Boxes that only touch do not count,
// and overlapping several areas makes it no fainter than one.
float RenderSystem::LabelAlpha(Rect rect) const {
  constexpr float kFaint = 0.3f;
  for (const auto& [id, in] : labelSeeThrough_) {
    if (rect.x < in.x + in.width && rect.x + rect.width > in.x && rect.y < in.y + in.height &&
        rect.y + rect.height > in.y)
      return kFaint;
  }
  return 1.0f;
}

// Moves a box off the keep-out areas and then onto the screen. On a screen 600 high, a label 20
// high at y 80 over a button from 0 to 100 gets a margin of 4 and moves to y 104. The areas are
// handled one after another and the screen limits come last, so staying on the screen wins.
Rect RenderSystem::PlaceLabel(Rect rect) const {
  const Vec2 screen = ScreenSize();
  const float margin = std::max(4.0f, rect.height * 0.15f);
  for (const auto& [id, out] : labelKeepOut_) {
    const bool overlaps = rect.x < out.x + out.width && rect.x + rect.width > out.x &&
                          rect.y < out.y + out.height && rect.y + rect.height > out.y;
    // Off towards the middle of the screen: above a bottom button, below a top bar.
    const bool low = out.y + out.height * 0.5f < screen.y * 0.5f;
    if (overlaps) rect.y = low ? out.y + out.height + margin : out.y - rect.height - margin;
  }
  // std::clamp needs its lower limit not to exceed the upper one. The inner max sees to that when
  // the label is wider than the screen, and its left edge then sits at the margin.
  rect.x = std::clamp(rect.x, margin, std::max(margin, screen.x - rect.width - margin));
  rect.y = std::clamp(rect.y, margin, std::max(margin, screen.y - rect.height - margin));
  return rect;
}

// Draws each pass over the whole screen in the order added. A shader that reads _MainTex is given
// a copy of the picture as it stands, so it sees the results of the passes before it.
void RenderSystem::DrawFullScreenPasses() {
  const Vec2 screen = ScreenSize();
  for (FullScreenPass& pass : passes_) {
    const Material* material = pass.material ? pass.material() : nullptr;
    if (material == nullptr) continue;
    ShaderEntry* cached = pass.shader;
    // Besides the checks DrawBatches makes, the name is compared, because a pass may return a
    // material with another shader from one frame to the next.
    const bool ready = cached != nullptr && cached->program && !cached->failed &&
                       cached->generation == Window::ContextGeneration() &&
                       pass.shaderName == material->shader();
    if (!ready) {
      pass.shader = ShaderFor(material->shader());
      pass.shaderName = material->shader();
    }
    ShaderEntry* shader = pass.shader;
    if (shader == nullptr) continue;
    const ShaderProgram& program = *shader->program;
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    const int mainTex = program.frameUniforms().mainTex;
    // The location is negative when the shader has no such input, and the copying is then saved.
    if (mainTex >= 0) {
      if (screenCopy_ == 0 || screenCopySize_ != screen) {
        if (screenCopy_ == 0) glGenTextures(1, &screenCopy_);
        glBindTexture(GL_TEXTURE_2D, screenCopy_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(screen.x),
                     static_cast<GLsizei>(screen.y), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        screenCopySize_ = screen;
      }
      glBindTexture(GL_TEXTURE_2D, screenCopy_);
      glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, static_cast<GLsizei>(screen.x),
                          static_cast<GLsizei>(screen.y));
    }
    program.Use();
    BindMaterial(program, *material, 1);
    // BindMaterial leaves an unset _MainTex alone and takes its units from 1 up, so unit 0 is free
    // for the copy.
    if (mainTex >= 0 && material->GetTexture("_MainTex").empty()) {
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, screenCopy_);
      glUniform1i(mainTex, 0);
    }
    // Follows BindMaterial, which would otherwise overwrite _ScreenSize with the material's value
    // or zero. The vec4 form adds the size of one pixel: 800x600 gives 1/800 and 1/600 in z and w.
    for (const ShaderProgram::UniformInfo& u : program.materialUniforms()) {
      if (u.name != "_ScreenSize") continue;
      if (u.type == GL_FLOAT_VEC2) glUniform2f(u.location, screen.x, screen.y);
      if (u.type == GL_FLOAT_VEC4)
        glUniform4f(u.location, screen.x, screen.y, 1.0f / screen.x, 1.0f / screen.y);
    }
    glUniform1f(program.frameUniforms().time, static_cast<float>(world().time().time));
    if (shader->options.transparent) {
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
      glDisable(GL_BLEND);
    }
    glBindVertexArray(screenQuadVao_);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glBindVertexArray(0);
    ++stats_.drawCalls;
  }
  glDisable(GL_BLEND);
}

// Draws a whole frame into the back buffer without showing it; OnRender swaps, and SaveScreenshot
// reads it instead. Meshes and labels need a camera, while full-screen passes and overlays are
// drawn without one too.
bool RenderSystem::RenderFrame() {
  if (!window_) return false;
  window_->MakeCurrent();
  EnsureGl();
  stats_ = {};
  const Vec2 screen = ScreenSize();
  glViewport(0, 0, static_cast<GLsizei>(screen.x), static_cast<GLsizei>(screen.y));

  Camera* camera = MainCamera();
  const Color background = camera != nullptr ? camera->backgroundColor : Color::Black();
  // glClear respects the scissor test and the colour, depth and stencil masks, so whatever the
  // last drawing left in them is undone before clearing.
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  glClearColor(background.r, background.g, background.b, 1.0f);
  glClearDepthf(1.0f);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

  if (camera != nullptr) {
    const Mat4 viewProj = camera->ProjectionMatrix(screen.x / screen.y) * camera->ViewMatrix();
    CollectRenderers(viewProj);
    AddDrawn();
    DrawBatches(viewProj, camera->transform().position());
    DrawLabels(*camera);
  }
  DrawFullScreenPasses();

  if (!overlays_.empty()) {
    painter_->Begin(screen);
    // Copied (into kept storage): an overlay may remove itself while drawing.
    auto& overlays = overlayScratch_;
    overlays.assign(overlays_.begin(), overlays_.end());
    for (const auto& [id, draw] : overlays) {
      if (draw) draw(*painter_);
    }
    overlays.clear();  // the copies let go now, as the overlays they copy may be
    painter_->End();
    stats_.drawCalls += painter_->drawCalls();
  }

  // The queue holds pointers to matrices' owners, meshes and materials that may change once the
  // game runs on, so it is not kept past the frame.
  ClearQueue();
  backBufferValid_ = true;
  return true;
}

// Writes the back buffer as a PNG file. It uses the last frame if that has not been swapped away
// and renders one otherwise; that one is not shown, so a second call can use it again. Returns
// false without a window or when the file cannot be written.
bool RenderSystem::SaveScreenshot(const std::string& pngPath) {
  if (!window_) return false;
  if (!backBufferValid_ && !RenderFrame()) return false;
  window_->MakeCurrent();
  const Vec2 size = ScreenSize();
  const int w = static_cast<int>(size.x), h = static_cast<int>(size.y);
  std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  std::vector<unsigned char> flipped(pixels.size());
  const size_t row = static_cast<size_t>(w) * 4;
  for (int y = 0; y < h; ++y) {
    // OpenGL's first row is the bottom one and a PNG's is the top one: with three rows, output row
    // 0 is read from row 2.
    std::copy_n(&pixels[static_cast<size_t>(h - 1 - y) * row], row,
                &flipped[static_cast<size_t>(y) * row]);
  }
  // Each fourth byte is alpha, set to opaque whatever the drawing left there.
  for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
  if (stbi_write_png(pngPath.c_str(), w, h, 4, flipped.data(), static_cast<int>(row)) == 0) {
    Log(LogLevel::kError, "render", "cannot write screenshot " + pngPath);
    return false;
  }
  return true;
}

}  // namespace delve::engine
