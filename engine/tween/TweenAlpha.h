#pragma once
// How a tween (or an animation curve) finds the opacity of an object: a component implementing
// IAlphaTarget, or a component type given a getter/setter pair with the world's
// TweenAlpha::Register (for types that should not depend on the tween library).
#include <functional>
#include <optional>
#include <typeindex>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Subsystem.h"

namespace delve::engine {

class Component;
class GameObject;

class IAlphaTarget {
 public:
  virtual ~IAlphaTarget() = default;
  virtual float GetAlpha() const = 0;
  virtual void SetAlpha(float alpha) = 0;
};

struct AlphaAccessor {
  std::function<float()> get;
  std::function<void(float)> set;
  Component* owner = nullptr;  // the component whose alpha this is
};

// A world's registry of alpha types; the program registers its UI types once per world.
class TweenAlpha : public Subsystem {
 public:
  using Subsystem::Subsystem;

  template <class T>
  void Register(std::function<float(const T&)> get, std::function<void(T&, float)> set) {
    probes_.push_back([get, set](Component& c) -> std::optional<AlphaAccessor> {
      T* typed = dynamic_cast<T*>(&c);
      if (typed == nullptr) return std::nullopt;
      Ref<T> ref(typed);
      AlphaAccessor a;
      a.get = [ref, get] { return ref ? get(*ref) : 0.0f; };
      a.set = [ref, set](float v) {
        if (T* live = ref.get()) set(*live, v);
      };
      a.owner = typed;
      return a;
    });
  }

  // The first component of `object` with an alpha, in component order.
  std::optional<AlphaAccessor> Find(GameObject& object) const;

 private:
  using Probe = std::function<std::optional<AlphaAccessor>(Component&)>;
  std::vector<Probe> probes_;
};

}  // namespace delve::engine
