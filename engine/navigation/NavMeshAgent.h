#pragma once

#include "engine/core/Component.h"
#include "engine/math/MathUtil.h"
#include "engine/navigation/NavCrowd.h"

namespace delve::engine {

class NavSystem;

// An agent of the world's crowd on this object. Each frame after Update it writes the agent's
// position (height from the mesh) to the object's transform and, while it moves, turns the
// object towards its motion at angularSpeed. Parameter fields may be changed at any time.
class NavMeshAgent : public Component {
 public:
  float speed = 3.5f;
  float acceleration = 8.0f;
  float angularSpeed = 120.0f;  // degrees per second
  float stoppingDistance = 0.0f;
  float radius = 0.5f;
  float height = 2.0f;

  // False when the agent is not enabled.
  bool SetDestination(Vec3 destination);
  bool isStopped() const { return stopped_; }
  void SetIsStopped(bool stopped);
  void Stop() { SetIsStopped(true); }
  void Resume() { SetIsStopped(false); }
  void Warp(Vec3 position);

  Vec3 destination() const;
  Vec3 velocity() const;
  float remainingDistance() const;  // infinity while unknown
  bool hasPath() const;
  bool pathPending() const;
  bool isOnNavMesh() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override { OnDisable(); }

 private:
  friend class NavSystem;
  void SyncToCrowd();
  void WriteTransform();

  NavSystem* system_ = nullptr;
  // The crowd's parameters as the fields give them.
  NavAgentParams FieldParams() const;

  int id_ = -1;
  bool stopped_ = false;
};

}  // namespace delve::engine
