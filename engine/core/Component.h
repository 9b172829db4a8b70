#pragma once
#include <cstdint>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace delve::engine {

class GameObject;
class Transform;
class World;
class Collider;
struct Collision;

// Base of every behaviour. Override only the callbacks you use. Order within a frame: see World.
class Component : public Object {
 public:
  Component() = default;

  GameObject& gameObject() const { return *gameObject_; }
  Transform& transform() const;
  World& world() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled, on an object active in the hierarchy, and not destroyed.
  bool IsActiveAndEnabled() const;
  // Between its OnEnable and its OnDisable: IsActiveAndEnabled without the walk up the parents,
  // for facilities that list components from the one to the other and visit them every frame.
  bool IsLive() const { return live_; }
  bool HasStarted() const { return started_; }

  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

  // Runs the routine now up to its first wait; the world resumes it later. It ends with this
  // component's object.
  void StartRoutine(Routine routine);
  void StopAllRoutines();

  // Lifecycle.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Start() {}
  // The base versions of these three tell the world the component has none, and it stops
  // calling them: an override never calls the base version.
  virtual void Update();
  virtual void FixedUpdate();
  virtual void LateUpdate();
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}

  // Physics messages (sent by the physics facility after each physics step).
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  virtual void OnCollisionExit(const Collision& /*collision*/) {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerStay(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}

 private:
  friend class World;
  friend class GameObject;
  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool live_ = false;  // OnEnable delivered and OnDisable not yet
  // Per-frame callbacks found to be the base's empty ones (bits: kNoUpdate...).
  uint8_t noCallbacks_ = 0;
  static constexpr uint8_t kNoUpdate = 1, kNoFixedUpdate = 2, kNoLateUpdate = 4;
  uint8_t inLists_ = 0;    // the world's per-frame lists it is in (same bits)
  uint64_t sequence_ = 0;  // creation order in its world
};

}  // namespace delve::engine
