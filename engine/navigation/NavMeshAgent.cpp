/*
 * Joins a component to one agent in the world's crowd. OnEnable obtains the agent's id and
 * registers with NavSystem, and OnDisable undoes both; a non-null system_ means that id_ is valid.
 * Public calls test system_ and fall back to the transform or a neutral value. SyncToCrowd and
 * WriteTransform don't test it, because NavSystem calls them only for registered agents, before
 * and after the crowd's update.
 */
#include "engine/navigation/NavMeshAgent.h"

#include <cmath>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/navigation/NavSystem.h"

namespace delve::engine {

NavAgentParams NavMeshAgent::FieldParams() const {
  NavAgentParams params;
  params.radius = radius;
  params.height = height;
  params.speed = speed;
  params.acceleration = acceleration;
  params.angular_speed = angularSpeed;
  params.stopping_distance = stoppingDistance;
  return params;
}

void NavMeshAgent::OnEnable() {
  system_ = &world().Get<NavSystem>();
  id_ = system_->crowd().AddAgent(transform().position(), FieldParams());
  // A negative id means no agent was added. Clearing system_ leaves the component acting as
  // disabled, and OnDisable then has nothing to undo.
  if (id_ < 0) {
    system_ = nullptr;
    return;
  }
  const Vec3 forward = transform().forward();
  // Yaw is 0 along +z and 90 degrees along +x, the convention WriteTransform reverses with sin and
  // cos.
  system_->crowd().SetYaw(id_, glm::degrees(std::atan2(forward.x, forward.z)));
  // stopped_ outlives a disable, so a newly added agent has to be told again.
  if (stopped_) system_->crowd().Stop(id_);
  system_->Register(this);
}

void NavMeshAgent::OnDisable() {
  // OnDestroy also comes through here, possibly after OnDisable or after NavSystem's destructor
  // has cleared system_.
  if (!system_) return;
  system_->crowd().RemoveAgent(id_);
  system_->Unregister(this);
  system_ = nullptr;
  id_ = -1;
}

bool NavMeshAgent::SetDestination(Vec3 destination) {
  if (!system_) return false;
  system_->crowd().SetDestination(id_, destination);
  return true;
}

void NavMeshAgent::SetIsStopped(bool stopped) {
  stopped_ = stopped;
  if (!system_) return;
  if (stopped) {
    system_->crowd().Stop(id_);
  } else {
    system_->crowd().Resume(id_);
  }
}

void NavMeshAgent::Warp(Vec3 position) {
  if (system_) {
    system_->crowd().Warp(id_, position);
    // Read back so the transform holds the crowd's position, not the requested one.
    transform().SetPosition(system_->crowd().Position(id_));
  } else {
    transform().SetPosition(position);
  }
}

Vec3 NavMeshAgent::destination() const {
  return system_ ? system_->crowd().Destination(id_) : transform().position();
}
Vec3 NavMeshAgent::velocity() const {
  return system_ ? system_->crowd().Velocity(id_) : Vec3(0.0f);
}
float NavMeshAgent::remainingDistance() const {
  return system_ ? system_->crowd().RemainingDistance(id_) : std::numeric_limits<float>::infinity();
}
bool NavMeshAgent::hasPath() const { return system_ && system_->crowd().HasPath(id_); }
bool NavMeshAgent::pathPending() const { return system_ && system_->crowd().PathPending(id_); }
bool NavMeshAgent::isOnNavMesh() const { return system_ && system_->crowd().IsOnMesh(id_); }

void NavMeshAgent::SyncToCrowd() {
  NavCrowd& crowd = system_->crowd();
  const NavAgentParams& current = crowd.Params(id_);
  if (current.speed != speed || current.acceleration != acceleration ||
      current.angular_speed != angularSpeed || current.stopping_distance != stoppingDistance ||
      current.radius != radius || current.height != height) {
    crowd.SetParams(id_, FieldParams());
  }
}

void NavMeshAgent::WriteTransform() {
  NavCrowd& crowd = system_->crowd();
  if (!crowd.IsOnMesh(id_)) return;
  transform().SetPosition(crowd.Position(id_));
  const Vec3 v = crowd.Velocity(id_);
  // Below 0.001 units per second across the ground the last rotation stays.
  if (v.x * v.x + v.z * v.z > 1e-6f) {
    const float yaw = glm::radians(crowd.Yaw(id_));
    transform().SetRotation(LookRotation(Vec3(std::sin(yaw), 0.0f, std::cos(yaw))));
  }
}

}  // namespace delve::engine
