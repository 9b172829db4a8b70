/*
 * Owns the scene objects and drives their components through creation, activation, frame callbacks
 * and destruction. Step is the frame loop; between its callbacks components may create, switch or
 * destroy others, so much of the code exists to keep lists valid while they are walked.
 * Destruction has two stages: callbacks and flags first, then RemoveDestroyed drops the pointers,
 * which during a step waits until the end of the frame. The live_ flag records that OnEnable was
 * due and OnDisable has not followed, and decides who gets frame callbacks. Scene changes raise a
 * version that cached tag searches compare against.
 */
#include "engine/core/World.h"

#include <algorithm>

#include "engine/core/Check.h"

namespace delve::engine {
namespace {

// Slack in seconds for sums of frame times, so that rounding does not push a due step, wait or
// destruction into the next frame.
constexpr double kTimeEpsilon = 1e-6;

// Lists a parent before its children. Callers walk this snapshot because callbacks may change the
// hierarchy meanwhile.
void CollectSubtree(GameObject& root, std::vector<GameObject*>& out) {
  out.push_back(&root);
  for (Transform* child : root.transform().children()) CollectSubtree(child->gameObject(), out);
}

}  // namespace

World::World(WorldOptions options) : options_(options), random_(options.seed) {
  time_.fixedDeltaTime = options.fixedDeltaTime;
}

World::~World() {
  // Objects go first, while the subsystems still exist for their OnDisable and OnDestroy. The copy
  // is needed because those callbacks can alter roots_.
  const std::vector<GameObject*> roots = roots_;
  for (GameObject* root : roots) DestroyNow(*root, /*keepRootListed=*/true);
  roots_.clear();
  RemoveDestroyed();
  routines_.clear();
  // Newest first: a subsystem may use the ones made before it until it is gone itself.
  while (!subsystems_.empty()) {
    // Taken out of the list and the index before it is deleted, so neither refers to it while its
    // destructor runs.
    std::unique_ptr<Subsystem> last = std::move(subsystems_.back());
    subsystems_.pop_back();
    std::erase_if(subsystemIndex_, [&](const auto& entry) { return entry.second == last.get(); });
    last.reset();
  }
}

GameObject& World::CreateObject(std::string name, GameObject* parent, bool dormant) {
  SceneChanged();
  auto object = std::make_shared<GameObject>(*this, std::move(name));
  GameObject& ref = *object;
  ref.dormant_ = dormant;
  objects_.push_back(std::move(object));
  roots_.push_back(&ref);
  // The object starts as a root, and SetParent then moves it off that list through
  // OnParentChanged. Passing false keeps its local values, so it sits at the parent's origin.
  if (parent != nullptr) ref.transform().SetParent(&parent->transform(), false);
  return ref;
}

void World::Awaken(GameObject& root) {
  std::vector<GameObject*> subtree;
  CollectSubtree(root, subtree);
  // The whole subtree is cleared before the first Awake, so a component attached by a callback
  // anywhere in it is awakened at once.
  for (GameObject* o : subtree) o->dormant_ = false;
  if (root.activeInHierarchy()) DeliverEnable(root);
}

void World::AwakeAndEnable(Component& component) {
  if (!component.awoken_) {
    // Set before the call so that a nested activation cannot run Awake twice.
    component.awoken_ = true;
    component.Awake();
  }
  // Tested after Awake, which may have disabled or destroyed the component or switched its object
  // off.
  if (component.enabled_ && !component.live_ && !component.destroyed_ &&
      component.gameObject().activeInHierarchy()) {
    MarkLive(component);
    QueueStart(component);
    component.OnEnable();
  }
}

// Works in two passes: every Awake in the subtree comes before the first OnEnable of the second
// pass, so OnEnable can rely on its neighbours being set up.
void World::DeliverEnable(GameObject& root) {
  std::vector<GameObject*> subtree;
  CollectSubtree(root, subtree);
  std::vector<std::shared_ptr<Component>> toEnable;
  for (GameObject* o : subtree) {
    if (!o->activeInHierarchy() || o->dormant_) continue;
    // A copy, because Awake may attach components and grow the original. Those are awakened by
    // OnComponentAttached.
    for (const auto& c : std::vector(o->components_)) {
      if (c->destroyed_) continue;
      if (!c->awoken_) {
        c->awoken_ = true;
        c->Awake();
      }
      toEnable.push_back(c);
    }
  }
  for (const auto& c : toEnable) {
    // Checked again because earlier callbacks may have enabled, disabled or destroyed this one
    // already.
    if (c->enabled_ && !c->live_ && !c->destroyed_ && c->gameObject().activeInHierarchy()) {
      MarkLive(*c);
      QueueStart(*c);
      c->OnEnable();
    }
  }
}

void World::DeliverDisable(GameObject& root) {
  std::vector<GameObject*> subtree;
  CollectSubtree(root, subtree);
  for (GameObject* o : subtree) {
    for (const auto& c : std::vector(o->components_)) {
      // Switching an object off ends its routines, even those of disabled components. Disabling a
      // single component goes through OnComponentEnabledChanged and leaves its routines running.
      StopRoutines(*c);
      if (c->live_) {
        c->live_ = false;
        c->OnDisable();
      }
    }
  }
}

void World::OnComponentAttached(GameObject& object, const std::shared_ptr<Component>& component) {
  SceneChanged();
  components_.push_back(component);
  // Numbers only grow, so appending keeps the three update lists sorted by sequence_, which the
  // binary search in MarkLive requires.
  component->sequence_ = ++componentSequence_;
  updaters_.push_back(component.get());
  fixedUpdaters_.push_back(component.get());
  lateUpdaters_.push_back(component.get());
  // Must precede AwakeAndEnable, or MarkLive would insert the component a second time.
  component->inLists_ = kAllLists;
  if (!object.dormant_ && object.activeInHierarchy()) AwakeAndEnable(*component);
}

void World::OnActiveChanged(GameObject& object, bool wasActive) {
  SceneChanged();
  if (object.dormant_) return;
  const bool nowActive = object.activeInHierarchy();
  // Only a change of the effective state counts: activating an object under an inactive parent
  // delivers nothing.
  if (!wasActive && nowActive) DeliverEnable(object);
  if (wasActive && !nowActive) DeliverDisable(object);
}

void World::OnParentChanged(GameObject& object, bool wasRoot, bool wasActive) {
  SceneChanged();
  // Keeps roots_ in step with the hierarchy; moving from one parent to another leaves it alone.
  const bool isRoot = object.transform().parent() == nullptr;
  if (wasRoot && !isRoot) EraseRoot(object);
  if (!wasRoot && isRoot) roots_.push_back(&object);
  OnActiveChanged(object, wasActive);
}

void World::OnComponentEnabledChanged(Component& component) {
  SceneChanged();
  GameObject& object = component.gameObject();
  // A component not yet awake is left alone: its later activation reads enabled_ itself.
  if (object.dormant_ || !component.awoken_ || !object.activeInHierarchy()) return;
  if (component.enabled_ && !component.live_) {
    MarkLive(component);
    QueueStart(component);
    component.OnEnable();
  } else if (!component.enabled_ && component.live_) {
    component.live_ = false;
    component.OnDisable();
  }
}

void World::Destroy(GameObject* object, float delay) {
  if (object == nullptr || object->destroyed_) return;
  // Only a request without delay shows in IsDestroyRequested right away; a delayed one shows once
  // it is carried out.
  if (delay <= 0.0f) object->destroyRequested_ = true;
  // A delay of 2 requested at time 10 is due at 12, and a negative delay counts as 0. The handle
  // is weak, so the target may go earlier by other means.
  pendingDestroys_.push_back({object->weak_from_this(), time_.time + std::max(0.0f, delay)});
}

void World::Destroy(Component* component, float delay) {
  if (component == nullptr || component->destroyed_) return;
  pendingDestroys_.push_back({component->weak_from_this(), time_.time + std::max(0.0f, delay)});
}

void World::DontDestroyOnLoad(GameObject& object) {
  // Kept on the root because DestroySceneObjects tests roots only. An object later moved under
  // another root follows that root's flag.
  object.transform().root()->gameObject().dontDestroyOnLoad_ = true;
}

bool World::IsDontDestroyOnLoad(const GameObject& object) const {
  const Transform* t = &object.transform();
  while (t->parent() != nullptr) t = t->parent();
  return t->gameObject().dontDestroyOnLoad_;
}

// Entries of keep are compared with roots only, so listing a child does not save its root.
void World::DestroySceneObjects(const std::vector<GameObject*>& keep) {
  const std::vector<GameObject*> roots = roots_;
  for (GameObject* root : roots) {
    if (root->dontDestroyOnLoad_ || std::find(keep.begin(), keep.end(), root) != keep.end())
      continue;
    DestroyNow(*root, /*keepRootListed=*/true);
  }
  // Once for all: roots one by one would shift the whole list for each.
  std::erase_if(roots_, [](const GameObject* root) { return root->destroyed_; });
  RemoveDestroyed();
}

// The callbacks have run when this returns, but during a step the memory is released only at the
// end of the frame.
void World::DestroyImmediate(GameObject& object) {
  DestroyNow(object);
  RemoveDestroyed();
}

void World::EraseRoot(GameObject& object) {
  // From the back: a new object is made a root and then given its parent at once.
  const auto it = std::find(roots_.rbegin(), roots_.rend(), &object);
  // base() points one past the element a reverse iterator stands for, hence the step by one before
  // converting.
  if (it != roots_.rend()) roots_.erase(std::next(it).base());
}

// Runs every OnDisable in the subtree, then every OnDestroy, and marks the objects last. A Ref to
// an object of the subtree thus still resolves inside these callbacks, while one to a component
// goes missing as soon as that component's OnDestroy returns.
void World::DestroyNow(GameObject& object, bool keepRootListed) {
  if (object.destroyed_) return;
  SceneChanged();
  std::vector<GameObject*> subtree;
  CollectSubtree(object, subtree);
  for (GameObject* o : subtree) {
    o->destroyRequested_ = true;
    for (const auto& c : std::vector(o->components_)) {
      StopRoutines(*c);
      if (c->live_) {
        c->live_ = false;
        c->OnDisable();
      }
    }
  }
  for (GameObject* o : subtree) {
    for (const auto& c : std::vector(o->components_)) {
      if (c->awoken_ && !c->destroyed_) c->OnDestroy();
      c->destroyed_ = true;
    }
  }
  for (GameObject* o : subtree) o->destroyed_ = true;
  // A surviving parent must not keep a pointer to the removed child. Links inside the subtree can
  // stay, since all of it goes together.
  if (object.transform().parent() != nullptr) {
    object.transform().DetachFromParent();
  } else if (!keepRootListed) {
    EraseRoot(object);
  }
  removalDue_ = true;
}

void World::DestroyComponentNow(Component& component) {
  if (component.destroyed_) return;
  SceneChanged();
  StopRoutines(component);
  if (component.live_) {
    component.live_ = false;
    component.OnDisable();
  }
  // A component that never got Awake gets no OnDestroy either.
  if (component.awoken_) component.OnDestroy();
  component.destroyed_ = true;
  componentsRemovedFrom_.push_back(&component.gameObject());
  removalDue_ = true;
}

void World::ProcessDestroys() {
  // Destroy callbacks may request more destructions; those due now run in the same pass.
  for (size_t i = 0; i < pendingDestroys_.size(); ++i) {
    if (pendingDestroys_[i].dueTime > time_.time + kTimeEpsilon) continue;
    // The local pointer keeps the target alive through its callbacks, which may also reallocate
    // pendingDestroys_.
    const auto target = pendingDestroys_[i].target.lock();
    // Emptying the handle marks the entry as handled, so the sweep after the loop drops it.
    pendingDestroys_[i].target.reset();
    if (!target || target->destroyed_) continue;
    if (auto* object = dynamic_cast<GameObject*>(target.get())) {
      DestroyNow(*object);
    } else if (auto* component = dynamic_cast<Component*>(target.get())) {
      DestroyComponentNow(*component);
    }
  }
  std::erase_if(pendingDestroys_, [](const PendingDestroy& p) { return p.target.expired(); });
  RemoveDestroyed(true);
}

void World::RemoveDestroyed(bool endOfFrame) {
  // Update passes hold raw pointers, so nothing is freed in mid-step; removalDue_ stays set and
  // ProcessDestroys does the work later.
  if (!removalDue_ || (stepping_ && !endOfFrame)) return;
  removalDue_ = false;
  SceneChanged();
  // Only objects that lost a component while they stay need their lists trimmed.
  for (GameObject* o : componentsRemovedFrom_) {
    if (!o->destroyed_) std::erase_if(o->components_, [](const auto& c) { return c->destroyed_; });
  }
  componentsRemovedFrom_.clear();
  // These lists hold raw pointers that the test dereferences, so they must be swept before
  // components_ gives up what may be the last owner.
  for (auto* list : {&updaters_, &fixedUpdaters_, &lateUpdaters_})
    std::erase_if(*list, [](const Component* c) { return c->destroyed_; });
  std::erase_if(components_, [](const auto& c) { return c->destroyed_; });
  std::erase_if(startQueue_, [](const auto& c) { return c.expired() || c.lock()->destroyed_; });
  // Keep the removed objects alive until every list is consistent, then let them go.
  std::vector<std::shared_ptr<GameObject>> removed;
  for (auto& o : objects_) {
    if (o->destroyed_) removed.push_back(o);
  }
  std::erase_if(objects_, [](const auto& o) { return o->destroyed_; });
}

int World::OpenTransformWatch() {
  // With no slot left the last one is returned, so the result is still a usable index.
  if (!DELVE_CHECK(transformWatchSlots_ < kTransformWatchSlots,
                   "every transform watch slot is taken"))
    return kTransformWatchSlots - 1;
  return transformWatchSlots_++;
}

void World::WatchTransform(Transform& transform, int slot) {
  const uint8_t bit = static_cast<uint8_t>(1u << slot);
  transform.watchedBy_ |= bit;
  // Listed at once, even without a move, so a new watcher finds the transform in its list from the
  // start.
  if ((transform.listedIn_ & bit) == 0) {
    transform.listedIn_ |= bit;
    transform.listedAt_[slot] = static_cast<uint32_t>(movedTransforms_[slot].size());
    movedTransforms_[slot].push_back(&transform);
  }
}

void World::UnwatchTransform(Transform& transform, int slot) {
  const uint8_t bit = static_cast<uint8_t>(1u << slot);
  transform.watchedBy_ &= static_cast<uint8_t>(~bit);
  if ((transform.listedIn_ & bit) != 0) {
    transform.listedIn_ &= static_cast<uint8_t>(~bit);
    // Cleared rather than erased, because erasing would shift the positions other transforms keep
    // in listedAt_. Readers of the list must expect null entries.
    movedTransforms_[slot][transform.listedAt_[slot]] = nullptr;
  }
}

void World::ListMoved(Transform& transform) {
  // Watched by slots 0 and 2 but listed in 0 already, 0101 and 0001 in binary, leaves 0100: only
  // slot 2 gets an entry.
  const uint8_t due = transform.watchedBy_ & static_cast<uint8_t>(~transform.listedIn_);
  for (int slot = 0; slot < kTransformWatchSlots; ++slot) {
    if (((due >> slot) & 1u) == 0) continue;
    transform.listedAt_[slot] = static_cast<uint32_t>(movedTransforms_[slot].size());
    movedTransforms_[slot].push_back(&transform);
  }
  transform.listedIn_ |= due;
}

std::vector<GameObject*> World::Roots() const { return roots_; }

const std::vector<GameObject*>& World::FoundWithTag(std::string_view tag) const {
  auto it = tagSearches_.find(tag);
  if (it == tagSearches_.end()) it = tagSearches_.emplace(std::string(tag), TagSearch{}).first;
  TagSearch& search = it->second;
  // The stored result serves until the scene version moves; SetTag, activation, re-parenting and
  // destruction all report a change.
  if (search.version == sceneVersion_) return search.found;
  search.version = sceneVersion_;
  search.found.clear();
  VisitHierarchy(false, [&](GameObject& o) {
    if (o.tag() == tag) search.found.push_back(&o);
    return true;
  });
  return search.found;
}

GameObject* World::FindWithTag(std::string_view tag) const {
  const std::vector<GameObject*>& found = FoundWithTag(tag);
  return found.empty() ? nullptr : found.front();
}

// Returns a copy, so the caller may change the scene while walking it without a later search
// rewriting the list.
std::vector<GameObject*> World::FindObjectsWithTag(std::string_view tag) const {
  return FoundWithTag(tag);
}

// Searched afresh on every call: SetName reports no scene change, so a cached result could miss a
// rename.
GameObject* World::FindByName(std::string_view name) const {
  GameObject* found = nullptr;
  VisitHierarchy(false, [&](GameObject& o) {
    if (o.name() != name) return true;
    found = &o;
    return false;
  });
  return found;
}

void World::StartRoutine(Component& owner, Routine routine) {
  if (owner.destroyed_ || routine.Done()) return;
  RunningRoutine running;
  running.owner = owner.weak_from_this();
  running.ownerKey = &owner;
  running.routine = std::move(routine);
  // The first stretch runs before the routine is listed. If it finishes or throws there, it never
  // enters the list, and the exception reaches the caller.
  running.routine.Resume();
  if (running.routine.Done()) return;
  ScheduleWait(running);
  routines_.push_back(std::move(running));
}

void World::StopRoutines(const Component& owner) {
  for (auto& r : routines_) {
    // Only flagged, because the call may come from inside the routine itself, whose frame must not
    // be destroyed while it runs.
    if (r.ownerKey == &owner) r.stopped = true;
  }
}

void World::ScheduleWait(RunningRoutine& running) {
  const RoutineWait& wait = running.routine.handle().promise().wait;
  // The next frame is the earliest for any wait, so WaitSeconds(0) also skips to it. WaitFrames(3)
  // begun in frame 10 resumes in frame 13.
  running.resumeFrame = time_.frameCount + 1;
  running.resumeTime = 0.0;
  if (wait.kind == RoutineWait::Kind::kFrames) running.resumeFrame = time_.frameCount + wait.frames;
  if (wait.kind == RoutineWait::Kind::kSeconds) running.resumeTime = time_.time + wait.seconds;
}

void World::ResumeRoutines() {
  // Fixed beforehand: routines started during the pass have already run their first stretch and
  // wait for the next one.
  const size_t count = routines_.size();
  for (size_t i = 0; i < count; ++i) {
    if (routines_[i].stopped) continue;
    const auto owner = routines_[i].owner.lock();
    auto* component = static_cast<Component*>(const_cast<Component*>(routines_[i].ownerKey));
    if (!owner || component->destroyed_) {
      routines_[i].stopped = true;
      continue;
    }
    if (time_.frameCount < routines_[i].resumeFrame) continue;
    if (time_.time + kTimeEpsilon < routines_[i].resumeTime) continue;
    // Resuming may start other routines and grow the list: re-index afterwards.
    Routine::Handle handle = routines_[i].routine.handle();
    // Resumed through the handle because the Routine object may move when the list grows, whereas
    // the coroutine frame stays put.
    handle.resume();
    if (handle.promise().error) {
      std::exception_ptr error = std::exchange(handle.promise().error, nullptr);
      // Flagged before the throw, which skips the sweep below, so the finished routine is not
      // resumed again next frame.
      routines_[i].stopped = true;
      std::rethrow_exception(error);
    }
    if (handle.done()) {
      routines_[i].stopped = true;
    } else {
      ScheduleWait(routines_[i]);
    }
  }
  std::erase_if(routines_, [](const RunningRoutine& r) { return r.stopped; });
}

std::vector<Component*>& World::ListOf(uint8_t bit) {
  return bit == Component::kNoUpdate
             ? updaters_
             : (bit == Component::kNoFixedUpdate ? fixedUpdaters_ : lateUpdaters_);
}

void World::MarkLive(Component& component) {
  component.live_ = true;
  // Back into the lists it left while it was not live, at its place in creation order.
  for (const uint8_t bit :
       {Component::kNoUpdate, Component::kNoFixedUpdate, Component::kNoLateUpdate}) {
    if ((component.inLists_ & bit) != 0 || (component.noCallbacks_ & bit) != 0) continue;
    std::vector<Component*>& list = ListOf(bit);
    // With sequences 2, 5 and 9 in the list, a component numbered 7 goes in before 9.
    const auto at = std::upper_bound(
        list.begin(), list.end(), component.sequence_,
        [](uint64_t sequence, const Component* c) { return sequence < c->sequence_; });
    const auto index = static_cast<size_t>(at - list.begin());
    list.insert(at, &component);
    component.inLists_ |= bit;
    // A pass over this list sees it as if it had stayed: shifted past if it is behind.
    if (pass_.list == &list) {
      ++pass_.count;
      // If the pass is at index 4 and the insertion is at 2, the current component moves to 5, and
      // the index has to follow or it would be called twice.
      if (index <= pass_.index) ++pass_.index;
    }
  }
}

template <class Fn>
void World::ForEachRunning(std::vector<Component*>& list, uint8_t skipBit, Fn&& fn) {
  // No copy of an owning pointer: components stay alive until the end of the frame. `live_` is
  // "OnEnable delivered and OnDisable not yet", which is active and enabled without the walk up
  // the parents. Components added meanwhile wait for the next pass (they have not started).
  // Those found not live leave the list until they are (MarkLive), so a level's switched-off
  // objects cost nothing.
  pass_ = {&list, 0, list.size()};
  bool drop = false;
  for (; pass_.index < pass_.count; ++pass_.index) {
    Component* c = list[pass_.index];
    if (c->noCallbacks_ & skipBit) continue;
    if (!c->live_) {
      drop = true;
    } else if (c->started_ && !c->destroyed_) {
      fn(*c);
      // The callback itself may set the skip bit, so it is read again after the call.
      drop = drop || (c->noCallbacks_ & skipBit) != 0;
    }
  }
  pass_ = {};
  // Erasing waits until the pass is over because its indices would shift. Clearing the bit in
  // inLists_ lets MarkLive insert the component again.
  if (drop) {
    std::erase_if(list, [skipBit](Component* c) {
      const bool leave = (c->noCallbacks_ & skipBit) != 0 || !c->live_;
      if (leave) c->inLists_ &= static_cast<uint8_t>(~skipBit);
      return leave;
    });
  }
}

void World::QueueStart(Component& component) {
  // A component switched off and on before its Start is queued twice; RunStarts passes over the
  // second entry because started_ is set.
  if (!component.started_)
    startQueue_.push_back(std::static_pointer_cast<Component>(component.shared_from_this()));
}

void World::RunStarts() {
  // Only components that became live since the last pass are looked at, in the order they did
  // (templates enable parent before child). Those made live during a Start get theirs in the
  // same pass.
  for (size_t i = 0; i < startQueue_.size(); ++i) {
    const auto c = startQueue_[i].lock();
    if (!c || c->destroyed_ || c->started_) continue;
    // One switched off again loses its place here and is queued anew when it next becomes live.
    if (!c->IsActiveAndEnabled()) continue;
    c->started_ = true;
    c->Start();
  }
  startQueue_.clear();
}

void World::RunFixedSteps(float dt) {
  const float step = time_.fixedDeltaTime;
  fixedAccumulator_ += dt;
  int steps = 0;
  // With a step of 0.02, a frame of 0.05 runs two steps and carries 0.01 over, so a second such
  // frame runs three.
  while (fixedAccumulator_ + kTimeEpsilon >= step) {
    if (steps == options_.maxFixedStepsPerFrame) {
      fixedAccumulator_ = 0.0;  // drop the backlog rather than spiral
      break;
    }
    fixedAccumulator_ -= step;
    ++steps;
    time_.inFixedStep = true;
    // Physics callbacks read the step length as deltaTime; the frame's own value is put back after
    // the loop.
    time_.deltaTime = step;
    time_.fixedTime += step;
    ForEachRunning(fixedUpdaters_, Component::kNoFixedUpdate,
                   [](Component& c) { c.FixedUpdate(); });
    for (size_t i = 0; i < subsystems_.size(); ++i) subsystems_[i]->OnFixedStep(step);
    time_.inFixedStep = false;
  }
  time_.deltaTime = dt;
}

void World::Step(float dt) {
  stepping_ = true;
  struct SteppingGuard {
    // Clears the flag even if a callback throws; left set, it would hold back removals requested
    // outside a step.
    bool& flag;
    ~SteppingGuard() { flag = false; }
  } guard{stepping_};
  ++time_.frameCount;
  time_.deltaTime = dt;
  time_.time += dt;

  // By index, because a hook may create a subsystem and grow the list.
  for (size_t i = 0; i < subsystems_.size(); ++i) subsystems_[i]->OnInput();
  // Starts come before the update passes, so a component made live during Update gets its Start
  // and first Update in the next frame.
  RunStarts();
  RunFixedSteps(dt);
  ForEachRunning(updaters_, Component::kNoUpdate, [](Component& c) { c.Update(); });
  for (size_t i = 0; i < subsystems_.size(); ++i) subsystems_[i]->OnFrame(dt);
  ResumeRoutines();
  for (size_t i = 0; i < subsystems_.size(); ++i) subsystems_[i]->OnTweens(dt);
  for (size_t i = 0; i < subsystems_.size(); ++i) subsystems_[i]->OnAnimate(dt);
  ForEachRunning(lateUpdaters_, Component::kNoLateUpdate, [](Component& c) { c.LateUpdate(); });
  for (size_t i = 0; i < subsystems_.size(); ++i) subsystems_[i]->OnLateFrame(dt);
  ProcessDestroys();
  for (size_t i = 0; i < subsystems_.size(); ++i) subsystems_[i]->OnEndOfFrame();
  // Cleared early so that the next call can free what the end-of-frame hooks destroyed before
  // anything is rendered.
  stepping_ = false;
  RemoveDestroyed();
  const bool skip = skipRender_;
  // Reset before rendering and also when headless, so one request affects one step only.
  skipRender_ = false;
  renderedLastStep_ = !options_.headless && !skip;
  if (renderedLastStep_) {
    for (size_t i = 0; i < subsystems_.size(); ++i) subsystems_[i]->OnRender();
  }
}

void World::SetApplicationPaused(bool paused) {
  const size_t count = components_.size();
  for (size_t i = 0; i < count; ++i) {
    // An owning copy, because the callback may attach components and reallocate the list; those
    // added meanwhile are not visited.
    const std::shared_ptr<Component> c = components_[i];
    if (c->IsActiveAndEnabled()) c->OnApplicationPause(paused);
  }
}

}  // namespace delve::engine
