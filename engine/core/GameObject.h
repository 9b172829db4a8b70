/*
 * Holds a scene object's state and answers typed questions about its components. Lookups test each
 * component with dynamic_cast, so T may be a concrete class or an interface a component
 * implements. The searches over children and parents repeat the single-object lookup along the
 * Transform links. Changes that can trigger callbacks go through the World, which shares ownership
 * of the components. The templates of Component are defined at the end because they need
 * GameObject complete.
 */
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace delve::engine {

class World;

inline constexpr int kLayerCount = 32;
inline constexpr const char* kUntagged = "Untagged";

// A scene object: name, tag, layer, active flag, transform and components. Created and destroyed
// only through its World.
class GameObject : public Object {
 public:
  GameObject(World& world, std::string name);
  ~GameObject() override;

  World& world() const { return world_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  const std::string& name() const { return name_; }
  // Unlike SetTag this does not tell the world, so nothing cached per scene version may depend on
  // names.
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag);
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void SetLayer(int layer);  // 0..31

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  void SetActive(bool active);
  // Set by Destroy; the object still exists until the end of the frame.
  bool IsDestroyRequested() const { return destroyRequested_; }

  // On an active object that is not dormant, Awake has run before this returns, and OnEnable too
  // if the component is enabled; Start waits for the next RunStarts.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto component = std::make_shared<T>(std::forward<Args>(args)...);
    T& ref = *component;
    AttachComponent(std::move(component));
    return ref;
  }
  Component& AttachComponent(std::shared_ptr<Component> component);

  const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

  template <class T>
  T* GetComponent() const {
    // Attachment order decides which match wins. Destroyed components stay listed until the
    // world's removal pass, so they have to be skipped here.
    for (const auto& c : components_) {
      if (c->IsDestroyed()) continue;
      if (auto* typed = dynamic_cast<T*>(c.get())) return typed;
    }
    return nullptr;
  }
  // Returns a snapshot, so the caller may attach components while going through it.
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    ForEachComponent<T>([&out](T& typed) { out.push_back(&typed); });
    return out;
  }
  // fn(T&) for each component of type T, in order, without making a list.
  template <class T, class Fn>
  void ForEachComponent(Fn&& fn) const {
    // Walks the list itself: fn must not attach a component to this object, since growing the
    // vector would invalidate the loop.
    for (const auto& c : components_) {
      if (c->IsDestroyed()) continue;
      if (auto* typed = dynamic_cast<T*>(c.get())) fn(*typed);
    }
  }
  // Self first, then depth-first through the children; inactive objects skipped unless asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    // Looks at the ancestors too, so an active object below an inactive one also yields nullptr.
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (T* own = GetComponent<T>()) return own;
    for (Transform* child : transform_.children()) {
      if (T* found = child->gameObject().GetComponentInChildren<T>(includeInactive)) return found;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(includeInactive, out);
    return out;
  }
  // Self first, then each ancestor.
  template <class T>
  T* GetComponentInParent() const {
    // Activity plays no part here: inactive ancestors are searched as well.
    for (const Transform* t = &transform_; t != nullptr; t = t->parent()) {
      if (T* found = t->gameObject().GetComponent<T>()) return found;
    }
    return nullptr;
  }

  // A descendant by name or by a '/'-separated path.
  GameObject* FindChild(std::string_view path) const;

 private:
  friend class World;
  friend class Component;
  // Appends to one shared list, each object before its children.
  template <class T>
  void CollectInChildren(bool includeInactive, std::vector<T*>& out) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (T* c : GetComponents<T>()) out.push_back(c);
    for (Transform* child : transform_.children())
      child->gameObject().CollectInChildren<T>(includeInactive, out);
  }

  World& world_;
  // Held by value: other transforms keep raw pointers to it, valid as long as this object lives.
  Transform transform_;
  std::string name_;
  std::string tag_ = kUntagged;
  int layer_ = 0;
  bool activeSelf_ = true;
  bool dormant_ = false;  // being built from a template: no callbacks until awakened
  bool destroyRequested_ = false;
  bool dontDestroyOnLoad_ = false;
  // The world lists the same components, so a destroyed one is freed only after both lists drop
  // it.
  std::vector<std::shared_ptr<Component>> components_;
};

template <class T>
T* Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
  return gameObject_->GetComponentInParent<T>();
}

}  // namespace delve::engine
