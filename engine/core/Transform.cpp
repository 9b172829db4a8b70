/*
 * Keeps the local placement as the source and derives world matrix, rotation and scale from it on
 * demand. Local setters store a value, bump version_ and call Invalidate, which marks the subtree
 * stale; Refresh recomputes later, ancestors first. Two rules hold this together: everything below
 * a stale transform is stale, and a fresh one has only fresh ancestors. World setters convert into
 * the parent's space and use the local setters.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace delve::engine {

void Transform::SetLocalPosition(Vec3 p) {
  localPosition_ = p;
  ++version_;
  Invalidate();
}
void Transform::SetLocalRotation(Quat q) {
  localRotation_ = glm::normalize(q);
  ++version_;
  Invalidate();
}
void Transform::SetLocalScale(Vec3 s) {
  localScale_ = s;
  ++version_;
  Invalidate();
}

void Transform::Invalidate() {
  // A stale transform's descendants are all stale already (they refresh through it).
  if (worldStale_) return;
  // Listing happens only on the change from fresh to stale. After a slot's list is emptied, a
  // transform has to be refreshed before a later move can list it again.
  worldStale_ = true;
  if ((watchedBy_ & ~listedIn_) != 0) owner_.world().ListMoved(*this);
  for (Transform* child : children_) child->Invalidate();
}

void Transform::Refresh() const {
  if (!worldStale_) return;
  // The same expressions as computing from scratch, so cached and fresh values are equal.
  if (parent_ != nullptr) {
    parent_->Refresh();
    world_ = parent_->world_ * localMatrix();
    worldRotation_ = glm::normalize(parent_->worldRotation_ * localRotation_);
    // Multiplied per axis, ignoring rotation: parent 2 and local 3 give 6.
    worldScale_ = parent_->worldScale_ * localScale_;
  } else {
    world_ = localMatrix();
    worldRotation_ = localRotation_;
    worldScale_ = localScale_;
  }
  worldStale_ = false;
}

Vec3 Transform::position() const {
  if (parent_ == nullptr) return localPosition_;
  // Only the parent's matrix is needed, so this transform may stay stale.
  parent_->Refresh();
  return Vec3(parent_->world_ * Vec4(localPosition_, 1.0f));
}
Quat Transform::rotation() const {
  Refresh();
  return worldRotation_;
}
Vec3 Transform::lossyScale() const {
  Refresh();
  return worldScale_;
}

void Transform::SetPosition(Vec3 world) {
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(world) : world);
}
void Transform::SetRotation(Quat world) {
  // Solves parent rotation * local = world for local.
  SetLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * world : world);
}
void Transform::SetPositionAndRotation(Vec3 p, Quat q) {
  SetPosition(p);
  SetRotation(q);
}

// Scale acts first, then rotation, then translation: with position (1,0,0), scale 2 and no
// rotation, the point (3,0,0) lands at (7,0,0).
Mat4 Transform::localMatrix() const {
  Mat4 m = glm::translate(Mat4(1.0f), localPosition_);
  m *= glm::mat4_cast(localRotation_);
  return glm::scale(m, localScale_);
}
const Mat4& Transform::localToWorldMatrix() const {
  Refresh();
  return world_;
}
Mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }
Vec3 Transform::TransformPoint(Vec3 local) const {
  return Vec3(localToWorldMatrix() * Vec4(local, 1.0f));
}
Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  return Vec3(worldToLocalMatrix() * Vec4(world, 1.0f));
}

// A transform counts as its own child, which also lets SetParent refuse to parent it to itself.
bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t != nullptr; t = t->parent_) {
    if (t == &ancestor) return true;
  }
  return false;
}

void Transform::DetachFromParent() {
  if (parent_ == nullptr) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  parent_ = nullptr;
  Invalidate();
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  if (parent != nullptr && parent->IsChildOf(*this)) return;  // would make a cycle
  // Placement and activity must be read while the old parent is still linked; afterwards they
  // would describe the new place.
  const Vec3 worldPosition = position();
  const Quat worldRotation = rotation();
  const Vec3 worldScale = lossyScale();
  const bool wasActive = owner_.activeInHierarchy();
  const bool wasRoot = parent_ == nullptr;

  DetachFromParent();
  parent_ = parent;
  if (parent_ != nullptr) parent_->children_.push_back(this);
  ++version_;
  Invalidate();

  if (worldPositionStays) {
    SetPosition(worldPosition);
    SetRotation(worldRotation);
    // World scale 6 under a parent of 2 becomes local 3. A zero parent axis cannot be divided by,
    // so the world value is stored as it is.
    const Vec3 parentScale = parent_ ? parent_->lossyScale() : Vec3(1.0f);
    SetLocalScale(Vec3(parentScale.x != 0 ? worldScale.x / parentScale.x : worldScale.x,
                       parentScale.y != 0 ? worldScale.y / parentScale.y : worldScale.y,
                       parentScale.z != 0 ? worldScale.z / parentScale.z : worldScale.z));
  }
  // Comes last because it can run OnEnable or OnDisable, which then see the final placement.
  owner_.world().OnParentChanged(owner_, wasRoot, wasActive);
}

int Transform::GetSiblingIndex() const {
  if (parent_ == nullptr) return 0;
  const auto& siblings = parent_->children_;
  return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

// Each segment is matched against direct children only, and the first match is final: if two
// children are named "a" and only the second has "b", "a/b" gives nullptr. Empty segments are
// skipped, so "a//b" equals "a/b", and an empty path returns this transform.
Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view segment = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (segment.empty()) continue;
    const Transform* next = nullptr;
    for (const Transform* child : current->children_) {
      if (child->owner_.name() == segment) {
        next = child;
        break;
      }
    }
    if (next == nullptr) return nullptr;
    current = next;
  }
  return const_cast<Transform*>(current);
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_ != nullptr) t = t->parent_;
  return t;
}

}  // namespace delve::engine
