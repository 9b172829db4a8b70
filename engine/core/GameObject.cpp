/*
 * Stores changes to a scene object, then reports a new tag, active flag or component to its world,
 * so callbacks run by the world find the object already in its new state.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Check.h"
#include "engine/core/World.h"

namespace delve::engine {

GameObject::GameObject(World& world, std::string name)
    : world_(world), transform_(*this), name_(std::move(name)) {}

GameObject::~GameObject() = default;

void GameObject::SetLayer(int layer) {
  if (!DELVE_CHECK(
          layer >= 0 && layer < kLayerCount,
          "SetLayer(" + std::to_string(layer) + ") on \"" + name_ + "\": layers are 0 to 31"))
    return;
  layer_ = layer;
}

void GameObject::SetTag(std::string tag) {
  tag_ = std::move(tag);
  world_.SceneChanged();
}

bool GameObject::activeInHierarchy() const {
  for (const Transform* t = &transform_; t != nullptr; t = t->parent()) {
    if (!t->gameObject().activeSelf_) return false;
  }
  return true;
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  // Read before the flip: under an inactive parent both readings are false, so the world delivers
  // no callbacks.
  const bool wasActive = activeInHierarchy();
  activeSelf_ = active;
  world_.OnActiveChanged(*this, wasActive);
}

Component& GameObject::AttachComponent(std::shared_ptr<Component> component) {
  Component& ref = *component;
  component->gameObject_ = this;
  components_.push_back(component);
  world_.OnComponentAttached(*this, component);
  return ref;
}

GameObject* GameObject::FindChild(std::string_view path) const {
  // An empty path yields this object itself, since Transform::Find then stays at its start.
  Transform* found = transform_.Find(path);
  return found ? &found->gameObject() : nullptr;
}

}  // namespace delve::engine
