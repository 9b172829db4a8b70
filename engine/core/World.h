#pragma once
// The running game: scene objects, components, subsystems, time and the one random generator.
//
// One frame (Step):
//   1. subsystems' OnInput
//   2. Start of components that are active, enabled and not yet started, in creation order
//      (templates are built parent first, so a level root starts before its blocks)
//   3. for each physics step due (fixed 0.02 s): FixedUpdate, then subsystems' OnFixedStep
//   4. Update, then subsystems' OnFrame
//   5. waiting routines resume
//   6. subsystems' OnTweens   7. OnAnimate
//   8. LateUpdate, then subsystems' OnLateFrame
//   9. due destructions (OnDisable and OnDestroy first, then removal), then OnEndOfFrame
//  10. OnRender
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/core/Subsystem.h"
#include "engine/core/Time.h"

namespace delve::engine {

struct WorldOptions {
  uint64_t seed = 1;
  float fixedDeltaTime = 0.02f;
  bool headless = true;
  int maxFixedStepsPerFrame = 8;
  // Started with developer shortcuts on (the program's --dev).
  bool developer = false;
};

class World {
 public:
  explicit World(WorldOptions options = {});
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // A new active object with no components. `dormant` objects get no callbacks until Awaken
  // (used while a template is being built).
  GameObject& CreateObject(std::string name = "GameObject", GameObject* parent = nullptr,
                           bool dormant = false);
  // Delivers Awake and OnEnable to the components of a dormant hierarchy that are active, then
  // makes it live. Every Awake of the hierarchy runs before any OnEnable of it.
  void Awaken(GameObject& root);

  // At the end of this frame, or after `delay` seconds of game time.
  void Destroy(GameObject* object, float delay = 0.0f);
  void Destroy(Component* component, float delay = 0.0f);
  void DontDestroyOnLoad(GameObject& object);
  bool IsDontDestroyOnLoad(const GameObject& object) const;
  // Destroys every root object not kept across loads and not in `keep`, at once (scene loading).
  void DestroySceneObjects(const std::vector<GameObject*>& keep = {});
  // Destroys an object and its children at once (discarding a half-built template, shutdown).
  void DestroyImmediate(GameObject& object);

  // Search, in hierarchy order (roots in creation order, then depth-first).
  std::vector<GameObject*> Roots() const;
  GameObject* FindWithTag(std::string_view tag) const;  // first active object with the tag
  std::vector<GameObject*> FindObjectsWithTag(std::string_view tag) const;
  GameObject* FindByName(std::string_view name) const;  // first active object with the name
  // Searches by type and tag are remembered until the scene changes (an object or component
  // added, destroyed, switched on or off, re-parented or re-tagged), so asking every frame costs
  // a walk of the scene only in frames that changed it.
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    const std::vector<void*>& found = FoundOfType<T>(includeInactive);
    return found.empty() ? nullptr : static_cast<T*>(found.front());
  }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    const std::vector<void*>& found = FoundOfType<T>(includeInactive);
    std::vector<T*> out;
    out.reserve(found.size());
    for (void* p : found) out.push_back(static_cast<T*>(p));
    return out;
  }
  // Goes up whenever something a scene search could see changes (see above): what was found
  // before is still right while it stays the same.
  uint64_t sceneVersion() const { return sceneVersion_; }
  // Calls visit(object) depth-first; stops when it returns false. The children of an object are
  // read as the walk reaches them, so a visit may add or re-parent objects; ones destroyed stay
  // in place until the end of the frame.
  template <class Visit>
  void VisitHierarchy(bool includeInactive, Visit&& visit) const {
    // Roots by index: a visit may add one.
    for (size_t r = 0; r < roots_.size(); ++r) {
      if (!VisitSubtree(*roots_[r], includeInactive, visit)) return;
    }
  }

  // One frame of `dt` seconds.
  void Step(float dt);
  // Application going to the background (true) and back (false).
  void SetApplicationPaused(bool paused);
  // This frame draws nothing and the screen keeps the last picture: for a frame that replaced
  // the scene, whose objects have not started yet (hearts not hidden, camera not placed).
  void SkipRenderThisFrame() { skipRender_ = true; }
  // False when the last Step drew nothing (headless, or skipped as above): a window's loop has no
  // picture to hold to its frame rate then.
  bool renderedLastStep() const { return renderedLastStep_; }

  const Time& time() const { return time_; }
  Random& random() { return random_; }
  const WorldOptions& options() const { return options_; }
  bool headless() const { return options_.headless; }

  // The world's subsystem of type T, created on first use with T(World&).
  template <class T>
  T& Get() {
    if (T* existing = Find<T>()) return *existing;
    auto created = std::make_unique<T>(*this);
    T& ref = *created;
    subsystemIndex_[typeid(T)] = created.get();
    subsystems_.push_back(std::move(created));
    return ref;
  }
  template <class T>
  T* Find() const {
    auto it = subsystemIndex_.find(typeid(T));
    return it == subsystemIndex_.end() ? nullptr : static_cast<T*>(it->second);
  }

  void StartRoutine(Component& owner, Routine routine);
  void StopRoutines(const Component& owner);

  // Transform watches, for facilities that keep their own copy of where things are (physics
  // bodies, the render grid) and want to hear of the few that moved instead of checking all.
  // A slot lists each watched transform whose world placement changed (its own values, its
  // parent or an ancestor) once, until taken. Up to kTransformWatchSlots slots per world.
  static constexpr int kTransformWatchSlots = Transform::kWatchSlots;
  int OpenTransformWatch();
  // Starts watching; the transform is listed at once.
  void WatchTransform(Transform& transform, int slot);
  void UnwatchTransform(Transform& transform, int slot);
  // Calls fn(transform) for every transform listed in `slot` since the last call, brought up to
  // date first. Transforms that move during the calls are listed for the next one.
  template <class Fn>
  void TakeMovedTransforms(int slot, Fn&& fn) {
    std::vector<Transform*>& listed = movedTransforms_[slot];
    if (listed.empty()) return;
    std::vector<Transform*>& taken = takenTransforms_[slot];
    taken.swap(listed);
    const uint8_t bit = static_cast<uint8_t>(1u << slot);
    // Entries of transforms unwatched since they were listed are empty.
    for (Transform* t : taken) {
      if (t == nullptr) continue;
      t->listedIn_ &= static_cast<uint8_t>(~bit);
      t->Refresh();
    }
    for (Transform* t : taken) {
      if (t != nullptr) fn(*t);
    }
    taken.clear();
  }

  // Live object count (destroyed objects removed).
  size_t ObjectCount() const { return objects_.size(); }

 private:
  friend class GameObject;
  friend class Component;
  friend class Transform;

  struct RunningRoutine {
    std::weak_ptr<Object> owner;
    const Component* ownerKey = nullptr;
    Routine routine;
    int64_t resumeFrame = 0;
    double resumeTime = 0.0;
    bool stopped = false;
  };
  struct PendingDestroy {
    std::weak_ptr<Object> target;
    double dueTime = 0.0;
  };

  void ListMoved(Transform& transform);
  // Something a scene search could see changed.
  void SceneChanged() { ++sceneVersion_; }
  struct TypeSearch {
    uint64_t version = 0;
    std::vector<void*> found;  // T*, hierarchy order
  };
  template <class T>
  const std::vector<void*>& FoundOfType(bool includeInactive) const {
    TypeSearch& search = typeSearches_[{&typeid(T), includeInactive}];
    if (search.version == sceneVersion_ && sceneVersion_ != 0) return search.found;
    search.version = sceneVersion_;
    search.found.clear();
    VisitHierarchy(includeInactive, [&](GameObject& o) {
      for (const auto& c : o.components()) {
        if (c->IsDestroyed() || (!includeInactive && !c->enabled()) || !MayBe<T>(*c)) continue;
        if (auto* typed = dynamic_cast<T*>(c.get())) search.found.push_back(typed);
      }
      return true;
    });
    return search.found;
  }
  template <class Visit>
  static bool VisitSubtree(GameObject& o, bool includeInactive, Visit& visit) {
    if (o.destroyed_ || (!includeInactive && !o.activeSelf_)) return true;
    if (!visit(o)) return false;
    const std::vector<Transform*>& children = o.transform().children();
    for (size_t i = 0; i < children.size(); ++i) {
      if (!VisitSubtree(children[i]->gameObject(), includeInactive, visit)) return false;
    }
    return true;
  }
  // False when no object of the dynamic type of `c` can be a T: what dynamic_cast answers,
  // remembered per type, since the cast compares type names along the way.
  template <class T>
  static bool MayBe(const Component& c) {
    thread_local std::unordered_map<const std::type_info*, bool> known;
    const std::type_info* type = &typeid(c);
    auto it = known.find(type);
    if (it == known.end()) it = known.emplace(type, dynamic_cast<const T*>(&c) != nullptr).first;
    return it->second;
  }
  void OnComponentAttached(GameObject& object, const std::shared_ptr<Component>& component);
  void OnActiveChanged(GameObject& object, bool wasActive);
  void OnParentChanged(GameObject& object, bool wasRoot, bool wasActive);
  void OnComponentEnabledChanged(Component& component);
  void DeliverEnable(GameObject& root);
  void DeliverDisable(GameObject& root);
  void AwakeAndEnable(Component& component);

  void QueueStart(Component& component);
  void RunStarts();
  void RunFixedSteps(float dt);
  // Calls fn on every started, live component of `list`; drops those whose callback turned out
  // to be the base's empty one (`skipBit`).
  template <class Fn>
  void ForEachRunning(std::vector<Component*>& list, uint8_t skipBit, Fn&& fn);
  // Sets live_ and puts the component back into the per-frame lists it left.
  void MarkLive(Component& component);
  std::vector<Component*>& ListOf(uint8_t bit);
  static constexpr uint8_t kAllLists = 7;
  void ResumeRoutines();
  void ScheduleWait(RunningRoutine& running);
  void ProcessDestroys();
  // `keepRootListed`: the caller takes destroyed roots out of roots_ itself, all at once.
  void DestroyNow(GameObject& object, bool keepRootListed = false);
  void EraseRoot(GameObject& object);
  void DestroyComponentNow(Component& component);
  // Outside a frame, or at its end: inside one, removal waits so no list shifts under a loop.
  void RemoveDestroyed(bool endOfFrame = false);

  WorldOptions options_;
  Time time_;
  Random random_;
  double fixedAccumulator_ = 0.0;
  std::vector<std::shared_ptr<GameObject>> objects_;
  std::vector<GameObject*> roots_;
  std::vector<std::shared_ptr<Component>> components_;  // creation order
  // Those that may have each per-frame callback, creation order.
  // Those that may have each per-frame callback and are live (or were when last looked at),
  // creation order.
  std::vector<Component*> updaters_, fixedUpdaters_, lateUpdaters_;
  uint64_t componentSequence_ = 0;
  struct Pass {
    std::vector<Component*>* list = nullptr;
    size_t index = 0, count = 0;
  } pass_;                                            // the ForEachRunning under way
  std::vector<std::weak_ptr<Component>> startQueue_;  // became live, not started yet
  std::vector<RunningRoutine> routines_;
  std::vector<PendingDestroy> pendingDestroys_;
  std::vector<GameObject*> componentsRemovedFrom_;  // alive until the next RemoveDestroyed
  bool removalDue_ = false;
  bool stepping_ = false;
  bool skipRender_ = false;
  bool renderedLastStep_ = false;
  uint64_t sceneVersion_ = 1;
  struct TypeSearchKeyHash {
    size_t operator()(const std::pair<const std::type_info*, bool>& k) const {
      return std::hash<const void*>()(k.first) ^ static_cast<size_t>(k.second);
    }
  };
  mutable std::unordered_map<std::pair<const std::type_info*, bool>, TypeSearch, TypeSearchKeyHash>
      typeSearches_;
  struct TagSearch {
    uint64_t version = 0;
    std::vector<GameObject*> found;
  };
  mutable std::map<std::string, TagSearch, std::less<>> tagSearches_;
  const std::vector<GameObject*>& FoundWithTag(std::string_view tag) const;
  std::array<std::vector<Transform*>, kTransformWatchSlots> movedTransforms_;
  std::array<std::vector<Transform*>, kTransformWatchSlots> takenTransforms_;
  int transformWatchSlots_ = 0;
  std::vector<std::unique_ptr<Subsystem>> subsystems_;
  std::unordered_map<std::type_index, Subsystem*> subsystemIndex_;
};

}  // namespace delve::engine
