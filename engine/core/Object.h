#pragma once
#include <memory>
#include <string>

namespace delve::engine {

// Base of everything that lives in a world and can be destroyed: scene objects and components.
// Owned through shared_ptr by the world; everyone else holds a Ref, which goes missing once the
// object is destroyed.
class Object : public std::enable_shared_from_this<Object> {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  // True once destruction has been carried out (not merely requested).
  bool IsDestroyed() const { return destroyed_; }

 protected:
  friend class World;
  friend class GameObject;
  bool destroyed_ = false;
};

}  // namespace delve::engine
