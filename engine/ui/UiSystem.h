#pragma once
// Routes touches to UI pointer events and draws every canvas.
//
// Input order: UiSystem creates Input in its constructor, so Input always comes earlier in the
// world's subsystem list and its input step has run when UiSystem's starts, in every frame.
// Each touch of the frame is routed by phase: began -> pointer down on the topmost raycast target,
// moved -> drag, ended -> up and maybe click, cancelled -> up without a click.
//
// Drawing: Draw paints root canvases by sortingOrder, each in hierarchy order. When the world has
// a RenderSystem, UiSystem adds Draw as one of its overlays.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Subsystem.h"
#include "engine/render/Painter2D.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"

namespace delve::engine {

class Button;
class Canvas;
class CanvasGroup;
class Graphic;
class Mask;

class UiSystem : public Subsystem {
 public:
  explicit UiSystem(World& world);

  void OnInput() override;
  void Draw(Painter2D& painter);

  // The topmost graphic that takes pointers at a screen point, or null.
  Graphic* Raycast(Vec2 screenPoint);

  void Register(Canvas* canvas);
  void Unregister(Canvas* canvas);

 private:
  struct NodeState {
    UiFrame frame;
    float alpha = 1;
    bool blocksRaycasts = true;
    bool insideMask = false;
    Rect maskRect;
    const Graphic* maskGraphic = nullptr;
  };
  struct Pointer {
    Ref<GameObject> press;
    Ref<GameObject> click;
    Ref<GameObject> drag;
    Vec2 pressPosition{0, 0};
  };

  // What painting reads of an object's components, found in one walk over them.
  struct NodeParts {
    const RectTransform* rect = nullptr;
    const Button* button = nullptr;
    const Mask* mask = nullptr;
    std::vector<Graphic*> graphics;  // enabled ones, in order
    std::vector<const CanvasGroup*> groups;
  };

  std::vector<Canvas*> SortedCanvases();
  NodeParts paintParts_;  // scratch of PaintNode
  static void FindParts(const GameObject& object, NodeParts& parts);
  static NodeState ChildState(const NodeState& parent, GameObject& object, bool isCanvasRoot,
                              const NodeParts& parts);
  void PaintNode(Painter2D& painter, GameObject& object, const NodeState& parent, bool isRoot);
  void RaycastNode(Vec2 point, GameObject& object, const NodeState& parent, bool isRoot,
                   Graphic*& hit);
  void RouteTouches();
  void HookRenderer();

  std::vector<Ref<Canvas>> canvases_;
  std::unordered_map<int64_t, Pointer> pointers_;
  bool hookedRenderer_ = false;
};

}  // namespace delve::engine
