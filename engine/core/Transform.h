#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/math/MathUtil.h"

namespace delve::engine {

class GameObject;

// Placement of a scene object: local position, rotation and scale relative to its parent.
class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& gameObject() const { return owner_; }

  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  void SetLocalPosition(Vec3 p);
  void SetLocalRotation(Quat q);
  void SetLocalScale(Vec3 s);
  Vec3 localEulerAngles() const { return QuatToEuler(localRotation_); }
  void SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(EulerToQuat(degrees)); }

  Vec3 position() const;
  Quat rotation() const;
  Vec3 lossyScale() const;
  void SetPosition(Vec3 world);
  void SetRotation(Quat world);
  void SetPositionAndRotation(Vec3 p, Quat q);
  Vec3 eulerAngles() const { return QuatToEuler(rotation()); }
  void SetEulerAngles(Vec3 degrees) { SetRotation(EulerToQuat(degrees)); }

  Vec3 forward() const { return Forward(rotation()); }
  Vec3 right() const { return Right(rotation()); }
  Vec3 up() const { return Up(rotation()); }

  Mat4 localMatrix() const;
  const Mat4& localToWorldMatrix() const;  // kept up to date inside the transform
  Mat4 worldToLocalMatrix() const;
  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;
  Vec3 TransformDirection(Vec3 local) const { return rotation() * local; }

  Transform* parent() const { return parent_; }
  // Re-parents (nullptr makes it a root). With worldPositionStays the world placement is kept,
  // otherwise the local values are.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  const std::vector<Transform*>& children() const { return children_; }
  size_t childCount() const { return children_.size(); }
  Transform* GetChild(size_t index) const { return children_.at(index); }
  int GetSiblingIndex() const;
  bool IsChildOf(const Transform& ancestor) const;
  // A descendant by name, or by a path of names separated by '/'.
  Transform* Find(std::string_view path) const;
  Transform* root();

  // Bumped on every write to this transform's own values or parent.
  uint64_t version() const { return version_; }
  // Brings the cached world values up to date (they are computed on demand otherwise).
  void Refresh() const;

 private:
  friend class World;
  void DetachFromParent();
  // Marks the cached world values of this transform and its descendants out of date.
  void Invalidate();

  GameObject& owner_;
  Vec3 localPosition_{0, 0, 0};
  Quat localRotation_ = kIdentityRotation;
  Vec3 localScale_{1, 1, 1};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  uint64_t version_ = 0;
  // World values, computed on demand and kept until this transform or an ancestor changes.
  mutable Mat4 world_{1.0f};
  mutable Quat worldRotation_ = kIdentityRotation;
  mutable Vec3 worldScale_{1, 1, 1};
  mutable bool worldStale_ = true;
  // World::WatchTransform slots: those watching this transform, and those it is listed in as
  // moved. A watched transform that is out of date is listed in every slot watching it.
  uint8_t watchedBy_ = 0;
  uint8_t listedIn_ = 0;
  // Where in each slot's list this transform stands while listed, so unwatching it (a body
  // switched off, an object destroyed) clears its entry without a search.
  static constexpr int kWatchSlots = 8;
  uint32_t listedAt_[kWatchSlots] = {};
};

}  // namespace delve::engine
