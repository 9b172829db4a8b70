#pragma once
#include <cstdlib>
#include <memory>

#include "engine/core/Check.h"
#include "engine/core/Object.h"

namespace delve::engine {

// A weak handle to a scene object, a component, or an interface implemented by a component. It
// reads as missing (null) once its target is destroyed; it never dangles.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT: a null reference reads naturally as nullptr
  // From an object owned by the world (GameObject, Component, or an interface of a component).
  Ref(T* target) { Reset(target); }  // NOLINT: implicit for ease of assignment

  void Reset(T* target = nullptr) {
    raw_ = target;
    owner_.reset();
    if (target == nullptr) return;
    const Object* object = dynamic_cast<const Object*>(target);
    if (object != nullptr) owner_ = const_cast<Object*>(object)->weak_from_this();
  }

  T* get() const {
    if (raw_ == nullptr) return nullptr;
    const auto owner = owner_.lock();
    if (!owner || owner->IsDestroyed()) return nullptr;
    return raw_;
  }
  // Dereferencing a missing reference is a programmer error; there is no safe value to go on
  // with, so it is reported and stops the program in every build.
  T* operator->() const { return &**this; }
  T& operator*() const {
    T* target = get();
    if (!DELVE_CHECK(target != nullptr, "a missing Ref was dereferenced")) std::abort();
    return *target;
  }
  explicit operator bool() const { return get() != nullptr; }

  // True when the reference was set once and its target has since been destroyed.
  bool IsMissing() const { return raw_ != nullptr && get() == nullptr; }

  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  T* raw_ = nullptr;
  std::weak_ptr<Object> owner_;
};

}  // namespace delve::engine
