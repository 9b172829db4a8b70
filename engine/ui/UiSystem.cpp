/*
 * Walks the canvas trees to paint them and to find what lies under a finger, and turns touches
 * into calls on UI components. Painting and raycasting share FindParts and ChildState, so both see
 * the same frames, groups and masks, and both visit a parent before its children: what is painted
 * last is what a touch hits. A press records its target objects per finger in pointers_, and later
 * phases of that touch use the record instead of searching again, except for the final check
 * before a click.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <typeinfo>
#include <utility>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Mask.h"

namespace delve::engine {

namespace {

// A null pointer counts as not live, so callers can pass the result of a cast or a Ref directly.
bool Live(const Component* c) { return c != nullptr && c->IsActiveAndEnabled(); }

// The nearest object from `from` upward with an enabled component implementing I.
template <class I>
GameObject* FindHandler(GameObject* from) {
  for (Transform* t = from != nullptr ? &from->transform() : nullptr; t != nullptr;
       t = t->parent()) {
    for (I* handler : t->gameObject().GetComponents<I>()) {
      // The cast goes sideways from the interface to Component, which knows whether it is enabled.
      // An object whose handlers are all disabled is passed over and the search goes on to its
      // parent.
      if (Live(dynamic_cast<Component*>(handler))) return &t->gameObject();
    }
  }
  return nullptr;
}

// Calls `fn` on every enabled component of `object` implementing I. Handlers may destroy or
// disable things, so each one is re-checked just before its call.
template <class I, class Fn>
void Execute(GameObject* object, Fn&& fn) {
  if (object == nullptr) return;
  // The list is complete before the first call, so a handler added during the calls is not run in
  // this round.
  std::vector<Ref<Component>> targets;
  for (I* handler : object->GetComponents<I>())
    targets.emplace_back(dynamic_cast<Component*>(handler));
  for (const Ref<Component>& target : targets) {
    Component* c = target.get();
    if (!Live(c)) continue;
    fn(*dynamic_cast<I*>(c));
  }
}

}  // namespace

UiSystem::UiSystem(World& world) : Subsystem(world) { world.Get<Input>(); }

// Registering a canvas again changes nothing; a second entry would have it painted twice.
void UiSystem::Register(Canvas* canvas) {
  for (const Ref<Canvas>& c : canvases_) {
    if (c.get() == canvas) return;
  }
  canvases_.emplace_back(canvas);
}

// Entries whose canvas is already gone are swept out on the same pass.
void UiSystem::Unregister(Canvas* canvas) {
  std::erase_if(canvases_, [&](const Ref<Canvas>& c) { return !c || c.get() == canvas; });
}

std::vector<Canvas*> UiSystem::SortedCanvases() {
  std::erase_if(canvases_, [](const Ref<Canvas>& c) { return !c; });
  std::vector<Canvas*> out;
  for (const Ref<Canvas>& c : canvases_) {
    // A canvas that is not a root starts no walk of its own; the walk from the root above it
    // reaches it as a child.
    if (Live(c.get()) && c->IsRootCanvas()) out.push_back(c.get());
  }
  // The sort is stable, so canvases with equal sortingOrder keep the order in which they were
  // registered.
  std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
    return a->sortingOrder < b->sortingOrder;
  });
  return out;
}

namespace {

// What painting asks of a component, the same for every component of one type (its classes are
// fixed): found by casts once per type, then by a compare of the type.
enum PartKind : uint8_t { kRect = 1, kButton = 2, kMask = 4, kGroup = 8, kGraphic = 16 };

// The result is a set of bits, since one type may be several parts at once. The list is searched
// linearly and kept per thread, so it needs no lock.
uint8_t KindOf(Component& c) {
  // By the address of the type's record: one type is met under one address in one program (were
  // it met under two, it would only be classified twice).
  thread_local std::vector<std::pair<const std::type_info*, uint8_t>> known;
  const std::type_info* type = &typeid(c);
  for (const auto& [t, kind] : known) {
    if (t == type) return kind;
  }
  uint8_t kind = 0;
  if (dynamic_cast<RectTransform*>(&c) != nullptr) kind |= kRect;
  if (dynamic_cast<Button*>(&c) != nullptr) kind |= kButton;
  if (dynamic_cast<Mask*>(&c) != nullptr) kind |= kMask;
  if (dynamic_cast<CanvasGroup*>(&c) != nullptr) kind |= kGroup;
  if (dynamic_cast<Graphic*>(&c) != nullptr) kind |= kGraphic;
  known.emplace_back(type, kind);
  return kind;
}

}  // namespace

// Of several rects, buttons or masks the first one counts. Only graphics are filtered by enabled
// here; callers must check that the button and mask are live, and ChildState skips disabled
// groups.
void UiSystem::FindParts(const GameObject& object, NodeParts& parts) {
  parts.rect = nullptr;
  parts.button = nullptr;
  parts.mask = nullptr;
  // Clearing a vector keeps its capacity, which is what makes reusing one NodeParts across nodes
  // worthwhile.
  parts.graphics.clear();
  parts.groups.clear();
  for (const auto& owned : object.components()) {
    Component* c = owned.get();
    if (c->IsDestroyed()) continue;
    const uint8_t kind = KindOf(*c);
    if (kind == 0) continue;
    // Each of these has Component as its one base of that type: a static cast finds it.
    if ((kind & kRect) != 0 && parts.rect == nullptr)
      parts.rect = static_cast<const RectTransform*>(c);
    if ((kind & kButton) != 0 && parts.button == nullptr)
      parts.button = static_cast<const Button*>(c);
    if ((kind & kMask) != 0 && parts.mask == nullptr) parts.mask = static_cast<const Mask*>(c);
    if ((kind & kGroup) != 0) parts.groups.push_back(static_cast<const CanvasGroup*>(c));
    if ((kind & kGraphic) != 0) {
      auto* g = static_cast<Graphic*>(c);
      // The object's own flag is enough, because both walks have already turned back at inactive
      // objects.
      if (g->enabled()) parts.graphics.push_back(g);
    }
  }
}

// The child starts as a copy of its parent's state, so whatever is not changed here, the mask
// fields included, is inherited. Changes reach the subtree but not siblings.
UiSystem::NodeState UiSystem::ChildState(const NodeState& parent, GameObject& object,
                                         bool isCanvasRoot, const NodeParts& parts) {
  NodeState state = parent;
  if (isCanvasRoot) {
    state.frame = RectTransform::FrameOf(object);
  } else if (const RectTransform* rt = parts.rect) {
    const Vec3 s = object.transform().localScale();
    // Building on the parent's finished frame costs one step per node; FrameOf would climb to the
    // root each time.
    state.frame = RectTransform::ChildFrame(parent.frame, *rt, {s.x, s.y});
  }
  for (const CanvasGroup* g : parts.groups) {
    if (!g->enabled()) continue;
    // Nested groups multiply: 0.4 inside 0.5 gives 0.2. The clamp keeps a group from brightening
    // what its parent has faded.
    state.alpha *= std::clamp(g->alpha, 0.0f, 1.0f);
    state.blocksRaycasts = state.blocksRaycasts && g->blocksRaycasts;
  }
  return state;
}

// Paints the object's graphics, then its children over them. An inactive object ends the walk for
// its whole subtree.
void UiSystem::PaintNode(Painter2D& painter, GameObject& object, const NodeState& parent,
                         bool isRoot) {
  if (!object.activeSelf()) return;
  // Kept from node to node (this node is done with it before its children are painted), so a
  // frame's painting allocates nothing.
  NodeParts& parts = paintParts_;
  FindParts(object, parts);
  NodeState state = ChildState(parent, object, isRoot, parts);
  UiPaintContext context;
  context.rect = state.frame.ScreenRect();
  context.scale = state.frame.scale.x;
  context.alpha = state.alpha;
  context.insideMask = state.insideMask;
  // The tint goes into this object's context and not into the state, so a pressed button does not
  // tint its children.
  if (const Button* button = parts.button; Live(button) && button->pressed())
    context.tint = button->pressedColor;

  std::vector<Graphic*>& graphics = parts.graphics;
  const Mask* mask = parts.mask;
  // Without an enabled graphic there is no shape to mask with, and inside another mask this one is
  // ignored; in both cases the object is painted as an ordinary one.
  const bool masking = Live(mask) && !state.insideMask && !graphics.empty();
  if (masking) {
    UiPaintContext shape = context;
    // This first pass only marks the shape. Whether the graphics are also seen is decided by
    // showMaskGraphic, which paints them a second time.
    shape.maskShape = true;
    painter.BeginMask();
    for (Graphic* g : graphics) g->Paint(painter, shape);
    painter.EndMask();
    if (mask->showMaskGraphic) {
      painter.DrawOnlyOutsideMask(false);
      context.insideMask = true;
      for (Graphic* g : graphics) g->Paint(painter, context);
    }
    state.insideMask = true;
    state.maskRect = context.rect;
    state.maskGraphic = graphics.front();
  } else {
    for (Graphic* g : graphics) {
      if (state.insideMask) {
        const int comp = g->GetMaterialForRendering().GetInt(UiMaterial::kStencilComp,
                                                             UiMaterial::kStencilEqual);
        // Set again for every graphic, so the choice made for a previous one does not carry over.
        painter.DrawOnlyOutsideMask(comp == UiMaterial::kStencilNotEqual);
      }
      g->Paint(painter, context);
    }
  }
  // By index: painting adds or removes no children, but should one, no iterator is left behind.
  const std::vector<Transform*>& children = object.transform().children();
  for (size_t i = 0; i < children.size(); ++i)
    PaintNode(painter, children[i]->gameObject(), state, false);
  // The mask has to last until the whole subtree is painted, and be gone before the next sibling.
  // The local `masking` is used because `parts` may by now describe a descendant.
  if (masking) painter.ClearMask();
}

void UiSystem::Draw(Painter2D& painter) {
  for (Canvas* canvas : SortedCanvases()) PaintNode(painter, canvas->gameObject(), {}, true);
}

// Visits nodes in painting order and lets each later hit overwrite the earlier one, so `hit` ends
// as the topmost graphic. Stopping at the first match would return the bottom one.
void UiSystem::RaycastNode(Vec2 point, GameObject& object, const NodeState& parent, bool isRoot,
                           Graphic*& hit) {
  if (!object.activeSelf()) return;
  NodeParts parts;
  FindParts(object, parts);
  NodeState state = ChildState(parent, object, isRoot, parts);
  const Rect rect = state.frame.ScreenRect();
  const std::vector<Graphic*>& graphics = parts.graphics;
  // Only this object's graphics are skipped here, but the flag is inherited and cannot turn true
  // again, so the whole subtree takes no touches.
  if (state.blocksRaycasts) {
    for (Graphic* g : graphics) {
      if (!g->raycastTarget || !g->HitTest(point, rect)) continue;
      if (state.insideMask) {
        const bool inShape = state.maskGraphic->HitTest(point, state.maskRect);
        const int comp = g->GetMaterialForRendering().GetInt(UiMaterial::kStencilComp,
                                                             UiMaterial::kStencilEqual);
        // Skips the graphic where the mask hides it. A normal one has false on the right, so a
        // point outside the shape (false) is rejected; a not-equal one has true, so a point inside
        // is rejected.
        if (inShape == (comp == UiMaterial::kStencilNotEqual)) continue;
      }
      hit = g;
    }
  }
  const Mask* mask = parts.mask;
  // Set after this object's own graphics are tested, so the mask applies to its children and not
  // to itself.
  if (Live(mask) && !state.insideMask && !graphics.empty()) {
    state.insideMask = true;
    state.maskRect = rect;
    state.maskGraphic = graphics.front();
  }
  const std::vector<Transform*> children = object.transform().children();
  for (Transform* child : children) RaycastNode(point, child->gameObject(), state, false, hit);
}

Graphic* UiSystem::Raycast(Vec2 screenPoint) {
  Graphic* hit = nullptr;
  for (Canvas* canvas : SortedCanvases()) {
    Graphic* inCanvas = nullptr;
    RaycastNode(screenPoint, canvas->gameObject(), {}, true, inCanvas);
    if (inCanvas != nullptr) hit = inCanvas;  // later canvases lie on top
  }
  return hit;
}

void UiSystem::RouteTouches() {
  const Input* input = world().Find<Input>();
  if (input == nullptr) return;
  // A copy, so the loop does not depend on the input's own list while handlers run.
  const std::vector<Touch> touches = input->touches();
  for (const Touch& touch : touches) {
    PointerEventData data;
    data.fingerId = touch.fingerId;
    data.position = touch.position;
    data.delta = touch.deltaPosition;
    switch (touch.phase) {
      case TouchPhase::kBegan: {
        // A finger that went down and moved within one frame is pressed where it went down and
        // then dragged: a long frame must not swallow the drag.
        const Vec2 downAt = touch.position - touch.deltaPosition;
        Graphic* hit = Raycast(downAt);
        GameObject* over = hit != nullptr ? &hit->gameObject() : nullptr;
        Pointer pointer;
        pointer.pressPosition = downAt;
        GameObject* click = FindHandler<IPointerClickHandler>(over);
        GameObject* down = FindHandler<IPointerDownHandler>(over);
        // The object that gets the up later. With no down handler it is the click handler's
        // object, so a component handling only up and click still learns of the release.
        pointer.press = down != nullptr ? down : click;
        pointer.click = click;
        pointer.drag = FindHandler<IDragHandler>(over);
        data.position = downAt;
        data.delta = {0, 0};
        data.pressPosition = downAt;
        // Stored even when nothing was hit; its targets are then null, and sliding onto a control
        // afterwards does not press it. It is stored before the handlers run.
        pointers_[touch.fingerId] = pointer;
        Execute<IPointerDownHandler>(down, [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
        if (touch.deltaPosition != Vec2(0, 0)) {
          data.position = touch.position;
          data.delta = touch.deltaPosition;
          // Taken from the local copy, not from the map. If the down handler destroyed the target,
          // the reference gives null and Execute does nothing.
          Execute<IDragHandler>(pointer.drag.get(), [&](IDragHandler& h) { h.OnDrag(data); });
        }
        break;
      }
      case TouchPhase::kMoved: {
        const auto it = pointers_.find(touch.fingerId);
        // A finger with no recorded press has nothing to drag.
        if (it == pointers_.end()) break;
        data.pressPosition = it->second.pressPosition;
        GameObject* drag = it->second.drag.get();
        Execute<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(data); });
        break;
      }
      case TouchPhase::kEnded:
      case TouchPhase::kCancelled: {
        const auto it = pointers_.find(touch.fingerId);
        if (it == pointers_.end()) break;
        // Copied and erased before any handler runs, so the record is already gone if a handler
        // causes more pointer work.
        const Pointer pointer = it->second;
        pointers_.erase(it);
        data.pressPosition = pointer.pressPosition;
        Execute<IPointerUpHandler>(pointer.press.get(),
                                   [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
        // Also stops when the click object was destroyed by the up handler. Otherwise the
        // comparison below could match null with null.
        if (touch.phase == TouchPhase::kCancelled || !pointer.click) break;
        // Raycast again after the up handlers, since the finger may have moved and they may have
        // changed the UI.
        Graphic* hit = Raycast(touch.position);
        GameObject* over = hit != nullptr ? &hit->gameObject() : nullptr;
        // Handler objects are compared, not graphics: pressing a button's label and releasing over
        // its background still clicks.
        if (FindHandler<IPointerClickHandler>(over) != pointer.click.get()) break;
        Execute<IPointerClickHandler>(pointer.click.get(),
                                      [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
        break;
      }
      case TouchPhase::kStationary:
        break;
    }
  }
}

// Tried at each input step until the world has a RenderSystem, which may come later than this one.
// The flag keeps the overlay from being added twice; the overlay holds `this`, so it must not be
// called after this UiSystem is gone.
void UiSystem::HookRenderer() {
  if (hookedRenderer_) return;
  RenderSystem* render = world().Find<RenderSystem>();
  if (render == nullptr) return;
  render->AddOverlay([this](Painter2D& painter) { Draw(painter); });
  hookedRenderer_ = true;
}

void UiSystem::OnInput() {
  HookRenderer();
  RouteTouches();
}

}  // namespace delve::engine
