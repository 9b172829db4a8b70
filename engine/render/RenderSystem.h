#pragma once
// Draws the world: the main camera's view of every MeshRenderer and every mesh queued with
// DrawMesh (instanced: one draw call per mesh + material look, however many objects share it;
// small run-time meshes of one look, such as the pieces of a shattered block, are gathered into
// one mesh each frame), then world-space labels (TextMesh), full-screen passes and 2D overlays, in
// that order.
//
//   auto window = std::make_shared<Window>();
//   auto& render = world.Get<RenderSystem>();
//   render.SetWindow(window);   // OnRender now draws and presents every frame
//   render.RenderFrame();       // or draw on demand (headless worlds, screenshots)
//   render.SaveScreenshot("shot.png");
#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Subsystem.h"
#include "engine/math/MathUtil.h"
#include "engine/render/InstanceUnroller.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Painter2D.h"
#include "engine/render/Ray.h"

namespace delve::engine {

class Camera;
class GlPainter2D;
class Light;
class MeshRenderer;
class TextMesh;
class ShaderProgram;
struct TextRun;
class Transform;
class Window;

// What one frame submitted. Without a window only the CPU side runs (CollectFrameStats): draw
// calls then count the 3D batches alone.
struct RenderStats {
  int drawCalls = 0;
  int instances = 0;        // mesh instances submitted, renderers and DrawMesh alike
  int culled = 0;           // renderers outside the camera's view, not submitted
  int unrolled = 0;         // instances drawn in plain draws (SetUnrollInstances)
  int unrolledUploads = 0;  // of those, mesh copies written afresh and uploaded
  // Thread CPU time of the frame's drawing and presenting, in milliseconds (windowed frames).
  double cpuMs = 0.0;
};

struct ShaderOptions {
  bool transparent = false;  // alpha-blended, drawn after the opaque batches
  bool depthWrite = true;
  bool cullBackFaces = true;
  bool depthTest = true;
  // Blended, but drawn before every other blended batch: decals on the floor, under particles.
  bool firstOfBlended = false;
  // Drawn last, blended, only where something nearer hides it (depth test "greater"), once per
  // pixel (a stencil mark): the outline of a character behind a wall.
  bool silhouette = false;
};

class RenderSystem : public Subsystem {
 public:
  explicit RenderSystem(World& world);
  ~RenderSystem() override;

  void SetWindow(std::shared_ptr<Window> window);
  Window* window() const { return window_.get(); }
  // The drawable size of the window in pixels; without a window, the size set below (540x960).
  Vec2 ScreenSize() const;
  void SetScreenSizeWithoutWindow(Vec2 size) { screenWithoutWindow_ = size; }
  // Draw a batch of many small instances as one plain draw (InstanceUnroller), for a renderer
  // that pays a whole draw for each instance; off, batches are drawn instanced.
  void SetUnrollInstances(bool on) { unrollInstances_ = on; }
  // Screen rectangles (pixels from the bottom left) that labels kept on screen move off, e.g. a
  // button drawn over the world.
  void SetLabelKeepOut(int id, Rect rect) { labelKeepOut_[id] = rect; }
  void ClearLabelKeepOut(int id) { labelKeepOut_.erase(id); }
  // Screen rectangles that labels must not hide, e.g. the player's character: a label over one
  // is drawn faint (LabelAlpha) so what is under it shows through.
  void SetLabelSeeThrough(int id, Rect rect) { labelSeeThrough_[id] = rect; }
  void ClearLabelSeeThrough(int id) { labelSeeThrough_.erase(id); }
  // How opaque a label drawn in `rect` is: 1, or faint over a see-through rectangle.
  float LabelAlpha(Rect rect) const;
  // Where a label kept on screen is drawn: `rect` moved inside the screen and off the keep-out
  // rectangles (upwards).
  Rect PlaceLabel(Rect rect) const;
  // Where pictures (DrawImage, material textures) are read from; default $DELVE_ASSETS or
  // "assets".
  void SetAssetRoot(std::string root);
  const std::string& assetRoot() const { return assetRoot_; }

  Color ambientColor() const { return ambient_; }
  void SetAmbientColor(Color color) { ambient_ = color; }

  // Draws into the back buffer without presenting; false without a window.
  bool RenderFrame();
  // Writes the last rendered frame as a PNG (rendering one first if it was already presented).
  bool SaveScreenshot(const std::string& pngPath);
  int drawCallsLastFrame() const { return stats_.drawCalls; }
  const RenderStats& lastFrameStats() const { return stats_; }
  // Culls and batches the current scene as a rendered frame would, without drawing (no GL).
  RenderStats CollectFrameStats();

  // Queue one instance for this frame's picture (every render until the next frame starts, so a
  // screenshot taken after the frame still has it). The mesh must stay alive until then; the
  // material is copied once per look, the colour kept per instance.
  void DrawMesh(const Mesh& mesh, const Mat4& model, Color color);
  void DrawMesh(const Mesh& mesh, const Mat4& model, const Material& material);
  // With `look` drawn in `color` instead of its own main colour.
  void DrawMesh(const Mesh& mesh, const Mat4& model, const Material& look, Color color);

  // Called in order after the 3D pass and the full-screen passes of every rendered frame.
  int AddOverlay(std::function<void(Painter2D&)> draw);
  void RemoveOverlay(int id);
  // A full-screen image pass through the material the callback returns (null: skipped), over
  // the 3D scene and under the overlays. The shader sees v_uv (0..1), "_ScreenSize" and, if it
  // declares it, "_MainTex" holding the picture drawn so far.
  int AddFullScreenPass(std::function<const Material*()> material);
  void RemoveFullScreenPass(int id);

  // A named shader materials can use. An empty vertex source means the full-screen vertex stage
  // (shaders::kFullScreenVertex). Compiled on first use; errors are logged once and
  // the draws using it are skipped.
  void RegisterShader(const std::string& name, std::string vertexSource, std::string fragmentSource,
                      ShaderOptions options = {});
  bool HasShader(const std::string& name) const { return shaders_.count(name) != 0; }
  // Compiles a registered shader now, while a GL context is live, so that its first draw does
  // not pay for it (a browser can stall a frame for a compile). False if it does not compile
  // or there is no context yet; the first draw then tries as usual.
  bool PrepareShader(const std::string& name);

  // The first active Camera on an object tagged "MainCamera", else the first active Camera.
  Camera* MainCamera() const;
  // Pixels from the bottom-left of the screen, on the main camera (origin-centred without one).
  Vec2 WorldToScreen(Vec3 world) const;
  Vec3 WorldToScreenPoint(Vec3 world) const;  // z: distance in front of the camera
  Ray ScreenPointToRay(Vec2 screenPoint) const;

  // Used by MeshRenderer, Camera, Light and TextMesh while they are enabled.
  void Register(MeshRenderer* renderer);
  void Unregister(MeshRenderer* renderer);
  void OnMeshChanged(MeshRenderer* renderer);
  size_t rendererCount() const { return rendererCount_; }
  void Register(Camera* camera) { AddUnique(cameras_, camera); }
  void Unregister(Camera* camera) { std::erase(cameras_, camera); }
  void Register(Light* light) { AddUnique(lights_, light); }
  void Unregister(Light* light) { std::erase(lights_, light); }
  void Register(TextMesh* label) { AddUnique(labels_, label); }
  void Unregister(TextMesh* label) { std::erase(labels_, label); }

  void OnInput() override;
  void OnRender() override;

 private:
  struct ShaderEntry {
    std::string vertex, fragment;
    ShaderOptions options;
    std::unique_ptr<ShaderProgram> program;
    uint64_t generation = 0;
    bool failed = false;
    // The variant for unrolled batches (InstanceUnroller::InstancesFromTexture), made on first
    // use with the program; none where the vertex stage cannot be made to read the texture.
    std::unique_ptr<ShaderProgram> fromTexture;
    bool fromTextureTried = false;
    int firstInstanceAt = -1, meshVerticesAt = -1;
  };
  struct Batch {
    const Mesh* mesh = nullptr;
    const Material* material = nullptr;
    // Instances by their glossiness, in the order each came first: drawn part after part, so
    // where two of them cover the same pixels at one depth the same one shows as when each
    // glossiness was a batch of its own. Parts beyond partsUsed are kept for their buffers.
    struct Part {
      float glossiness = 0.0f;
      // Model matrix (16) + colour (4) + emission (3) and glossiness (1) each.
      std::vector<float> instances;
    };
    std::vector<Part> parts;
    size_t partsUsed = 0;
    size_t instanceCount = 0;
    bool translucent = false;
    size_t firstSlot = 0;  // unrolled: its first instance's slot in the instance texture
    InstanceUnroller::Copy* unrolled = nullptr;  // drawn from this copy this frame
    uint64_t queue = 0;                          // the queue (queueNumber_) it holds instances of
    ShaderEntry* shader = nullptr;               // found on its first draw
    // Where in this queue its look (mesh and material) was first used: the see-through and the
    // solid batch of one look are blended in the place the look came first.
    size_t lookOrder = 0;
    // Its own vertex array (the mesh's inputs and its instances) and instance buffer, which
    // holds `uploaded`: a batch of things that stood still is not sent again.
    unsigned vao = 0, instanceBuffer = 0;
    uint64_t glGeneration = 0;                 // the context they belong to
    uint64_t meshSerial = 0, meshVersion = 0;  // the mesh copy the vertex array points at
    size_t bufferBytes = 0;                    // storage of instanceBuffer
    std::vector<float> uploaded;
  };
  // A renderer that stood still, with what culling and batching it need kept at hand (its world
  // box and placement do not change while it stays in the grid), so a frame reads them in a row.
  struct GridMember {
    MeshRenderer* renderer = nullptr;
    uint64_t order = 0;
    Vec3 centre{0, 0, 0};  // world-aligned box
    Vec3 extent{0, 0, 0};
    Mat4 model{1.0f};
  };
  // Renderers that stood still for a while, by the ground square of side kGridCell they stand on,
  // so a frame looks only at the squares in view. A cell's box holds every member's.
  struct GridCell {
    std::vector<GridMember> members;
    Vec3 min{0, 0, 0}, max{0, 0, 0};
    bool boundsStale = false;
  };
  // A renderer found in view this frame, with the placement to draw it at.
  struct Visible {
    uint64_t order;
    MeshRenderer* renderer;
    const Mat4* model;
  };
  // Small run-time meshes of one look (material and colour), such as the pieces of a shattered
  // block, gathered into one mesh in world space: one draw call for all of them. The mesh is kept
  // from queue to queue; a piece that comes again in the same place in the order is rewritten
  // only when it moved, and the mesh is uploaded only when something in it changed.
  struct MergeKey {
    uint64_t material;
    uint32_t color[8];  // colour, emission and glossiness
    bool operator==(const MergeKey&) const = default;
  };
  struct MergeKeyHash {
    size_t operator()(const MergeKey& k) const {
      size_t h = k.material;
      for (uint32_t c : k.color) h = h * 0x100000001B3ull ^ c;
      return h;
    }
  };
  struct MergeGroup {
    // A piece as it stands in `mesh`: its vertices and indices from these on.
    struct Piece {
      std::weak_ptr<const Mesh> source;  // held weakly: a new mesh never passes for a freed one
      uint64_t version = 0;
      Mat4 model{1.0f};
      uint32_t firstVertex = 0, vertexCount = 0, firstIndex = 0;
    };
    Mesh mesh;
    uint64_t queue = 0;  // the queue its mesh was filled for
    std::vector<Piece> pieces;
    size_t used = 0;       // pieces of this queue so far
    bool changed = false;  // the mesh differs from its last upload
    // Drops the pieces from `first` on.
    void Truncate(size_t first);
  };
  struct BatchKey {
    const Mesh* mesh;
    uint64_t material;
    bool translucent;
    bool operator==(const BatchKey&) const = default;
  };
  struct BatchKeyHash {
    size_t operator()(const BatchKey& k) const {
      return std::hash<const void*>()(k.mesh) ^ (k.material * 0x9E3779B97F4A7C15ull) ^
             static_cast<size_t>(k.translucent);
    }
  };

  template <class T>
  static void AddUnique(std::vector<T*>& list, T* item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
  }
  void AddInstance(const Mesh& mesh, const Mat4& model, const Material& material, bool copy);
  void AddInstance(const Mesh& mesh, const Mat4& model, const Material& material, bool copy,
                   Color color);
  // Adds a small run-time mesh to the merged mesh of its look; false when it is not one to merge.
  bool AddMerged(const std::shared_ptr<Mesh>& mesh, const Mat4& model, const Material& material);
  // Ends this queue's merged meshes: pieces no longer drawn dropped, changed meshes marked.
  void FinishMerged();
  // Adds this frame's DrawMesh instances to the batches being drawn.
  void AddDrawn();
  static void SortByOrder(std::vector<Visible>& items, std::vector<Visible>& scratch);
  // Queues every enabled renderer inside the view; counts the others as culled.
  void CollectRenderers(const Mat4& viewProj);
  // Moves renderers between the grid and the moving list as their transforms are written.
  void TrackMovement();
  void MakeMoving(MeshRenderer* renderer);
  void PlaceInGrid(MeshRenderer* renderer, const Mesh& mesh);
  void LeaveList(MeshRenderer* renderer);
  void ClearQueue();
  ShaderEntry* ShaderFor(const std::string& name);
  void BindMaterial(const ShaderProgram& program, const Material& material, int firstUnit);
  // Sends a batch's instances when they differ from what its buffer holds.
  void UploadInstances(Batch& batch);
  void BindBatch(Batch& batch);
  // GL objects of batches let go, deleted when the context is next current.
  void RetireBatchGl();
  void DrawBatches(const Mat4& viewProj, Vec3 cameraPos);
  // An unrolled batch: its copy uploaded when it changed; drawn in one draw a part, its
  // instances read from the instance texture, uploaded once a frame for every such batch.
  const ShaderProgram* FromTexture(ShaderEntry& shader);
  void UploadUnrolled(InstanceUnroller::Copy& copy);
  void UploadInstanceTexture();
  void DrawUnrolled(const Batch& batch);
  void DrawLabels(const Camera& camera);
  void DrawFullScreenPasses();
  void EnsureGl();
  void ReleaseGl();

  std::shared_ptr<Window> window_;
  Vec2 screenWithoutWindow_{540, 960};
  std::map<int, Rect> labelKeepOut_;
  std::map<int, Rect> labelSeeThrough_;
  std::string assetRoot_;
  Color ambient_{0.45f, 0.45f, 0.5f, 1.0f};
  size_t rendererCount_ = 0;
  uint64_t nextRenderOrder_ = 0;
  // Renderers by the transform they follow, which the world watches for writes (watchSlot_).
  std::unordered_map<const Transform*, std::vector<MeshRenderer*>> byTransform_;
  int watchSlot_ = 0;
  std::vector<MeshRenderer*> moving_;
  std::vector<GridCell> cells_;
  std::unordered_map<uint64_t, int> cellIndex_;
  std::vector<Visible> visible_, visibleScratch_;  // scratch of CollectRenderers
  std::vector<MeshRenderer*> reshaped_;            // scratch: grid members whose mesh changed
  std::unordered_map<MergeKey, std::unique_ptr<MergeGroup>, MergeKeyHash> merged_;
  std::vector<Camera*> cameras_;
  std::vector<Light*> lights_;
  std::vector<TextMesh*> labels_;
  std::unordered_map<std::string, ShaderEntry> shaders_;
  // Batches are kept from frame to frame with their buffers, so a steady frame allocates nothing;
  // queuedBatches_ lists this queue's, in the order they were first used.
  std::vector<Batch> batches_;
  std::vector<size_t> queuedBatches_;
  uint64_t queueNumber_ = 1;
  std::unordered_map<BatchKey, size_t, BatchKeyHash> batchIndex_;
  BatchKey lastKey_{nullptr, 0, false};  // the batch AddInstance used last, at lastBatch_
  size_t lastBatch_ = static_cast<size_t>(-1);
  std::vector<unsigned> retiredVaos_, retiredBuffers_;
  std::vector<std::pair<Batch*, ShaderEntry*>> drawOrder_;
  std::vector<const ShaderProgram*> framePrograms_;  // scratch of DrawBatches
  std::deque<Material> queuedMaterials_;
  // DrawMesh instances of this frame, kept for every render until the next frame starts.
  struct Drawn {
    const Mesh* mesh;
    Mat4 model;
    Color color;
    const Material* look;
  };
  std::vector<Drawn> drawn_;
  std::deque<Material> drawnLooks_;
  std::unordered_map<uint64_t, const Material*> drawnLookIndex_;
  std::vector<std::pair<int, std::function<void(Painter2D&)>>> overlays_, overlayScratch_;
  std::vector<TextMesh*> labelScratch_;  // scratch of DrawLabels
  struct FullScreenPass {
    int id;
    std::function<const Material*()> material;
    std::string shaderName;  // the shader last found for it, by name
    ShaderEntry* shader = nullptr;
  };
  std::vector<FullScreenPass> passes_;
  int nextId_ = 1;
  std::unique_ptr<GlPainter2D> painter_;
  std::unique_ptr<TextRun> labelRun_;  // scratch of DrawLabels
  unsigned screenQuadVao_ = 0, screenQuadVbo_ = 0, screenCopy_ = 0;
  bool unrollInstances_ = false;
  InstanceUnroller unroller_;
  std::vector<float> unrolledInstances_;  // the frame's unrolled instances, texture row by row
  unsigned unrolledVao_ = 0, instanceTexture_ = 0;
  size_t instanceTextureRows_ = 0;
  Vec2 screenCopySize_{0, 0};
  uint64_t glGeneration_ = 0;
  RenderStats stats_;
  bool backBufferValid_ = false;
};

}  // namespace delve::engine
