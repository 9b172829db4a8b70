/*
 * Keeps a table of agents on top of a Detour crowd and steps both together. Setters mostly record
 * what is wanted in the agent's slot; Update then places agents that are off the mesh, hands
 * changed destinations to Detour, runs the crowd and copies the results back, and the getters read
 * those copies. The public id is the slot number and differs from Detour's own index, which
 * changes when an agent leaves the mesh and rejoins. A new mesh build count makes Update request
 * every destination again.
 */
#include "engine/navigation/NavCrowd.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "engine/math/MathUtil.h"
#include "engine/navigation/NavMesh.h"

namespace delve::engine {

namespace {
// How far from where it was made an agent may be put onto the mesh.
constexpr float kMaxPlaceDistance = 0.5f;
}  // namespace
namespace {

// As a remaining distance this means "not known", and it fails the less-than tests for final
// approach and arrival unless the stopping distance is itself infinite.
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// A moving destination closer than this to the current target slides the target along the mesh
// instead of starting a new search: a chase sets the destination every frame, and a fresh
// request each frame would restart the search and leave the agent on greedy partial paths.
constexpr float kAdjustDistance = 1.0f;
// With a stopping distance of 0 an agent counts as arrived this close to the destination.
constexpr float kArriveEpsilon = 0.05f;
constexpr int kMaxCornerPoints = 64;

// True while Detour is still searching for a path, from the request through the queue to the
// result.
bool Pending(const dtCrowdAgent& ag) {
  return ag.targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
         ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
         ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

}  // namespace

// One slot of the table. The motion and path fields are copies taken after the last crowd step,
// not live Detour state.
struct NavCrowd::Agent {
  bool used = false;
  int crowd_index = -1;  // -1 while off the mesh
  NavAgentParams params;
  glm::vec3 position{0.0f};
  glm::vec3 velocity{0.0f};
  float yaw = 0.0f;
  bool has_destination = false;
  glm::vec3 destination{0.0f};
  // Set while the destination still has to be handed to Detour; it survives failed attempts, so
  // Update tries again.
  bool destination_dirty = false;
  bool stopped = false;
  bool arrived = false;
  bool final_approach = false;
  bool has_path = false;
  bool pending = false;
  float remaining = kInfinity;
};

NavCrowd::NavCrowd(NavMesh& mesh, int max_agents, float max_agent_radius) : mesh_(mesh) {
  // Written as a negated comparison so that a NaN radius is refused too.
  if (max_agents < 1 || !(max_agent_radius > 0.0f)) {
    throw std::invalid_argument("NavCrowd: max_agents must be >= 1 and max_agent_radius > 0, got " +
                                std::to_string(max_agents) + " and " +
                                std::to_string(max_agent_radius));
  }
  crowd_ = dtAllocCrowd();
  if (!crowd_ || !crowd_->init(max_agents, max_agent_radius, mesh_.Detour())) {
    // The destructor does not run when a constructor throws, so the crowd has to be freed here.
    dtFreeCrowd(crowd_);
    throw std::invalid_argument("NavCrowd: Detour could not set up the crowd");
  }
  // Slot 0 is the one ApplyCrowdParams selects for the agents; settings not changed here keep
  // Detour's defaults.
  dtObstacleAvoidanceParams avoidance = *crowd_->getObstacleAvoidanceParams(0);
  avoidance.velBias = 0.5f;
  avoidance.adaptiveDivs = 7;
  avoidance.adaptiveRings = 2;
  avoidance.adaptiveDepth = 3;
  crowd_->setObstacleAvoidanceParams(0, &avoidance);
  agents_.reserve(static_cast<size_t>(max_agents));
  seen_build_ = mesh_.BuildCount();
}

NavCrowd::~NavCrowd() { dtFreeCrowd(crowd_); }

NavCrowd::Agent& NavCrowd::Get(int id) {
  if (!IsValid(id)) throw std::out_of_range("NavCrowd: no agent " + std::to_string(id));
  return agents_[static_cast<size_t>(id)];
}

const NavCrowd::Agent& NavCrowd::Get(int id) const {
  if (!IsValid(id)) throw std::out_of_range("NavCrowd: no agent " + std::to_string(id));
  return agents_[static_cast<size_t>(id)];
}

bool NavCrowd::IsValid(int id) const {
  return id >= 0 && id < static_cast<int>(agents_.size()) && agents_[static_cast<size_t>(id)].used;
}

int NavCrowd::AgentCount() const {
  int count = 0;
  for (const Agent& agent : agents_) count += agent.used ? 1 : 0;
  return count;
}

int NavCrowd::AddAgent(const glm::vec3& position, const NavAgentParams& params) {
  // Detour's getAgentCount is the size of its pool, not the number of active agents, so this
  // compares used slots, on or off the mesh, with the maximum.
  if (AgentCount() >= crowd_->getAgentCount()) return -1;
  int id = 0;
  while (id < static_cast<int>(agents_.size()) && agents_[static_cast<size_t>(id)].used) ++id;
  if (id == static_cast<int>(agents_.size())) agents_.emplace_back();
  Agent& agent = agents_[static_cast<size_t>(id)];
  // A reused slot must not hand the previous agent's destination, facing or flags to the new one.
  agent = Agent{};
  agent.used = true;
  agent.params = params;
  agent.position = position;
  Place(agent);
  return id;
}

void NavCrowd::RemoveAgent(int id) {
  Agent& agent = Get(id);
  if (agent.crowd_index >= 0) crowd_->removeAgent(agent.crowd_index);
  // The blank slot has used set to false, so the id is invalid until AddAgent takes the lowest
  // free slot again.
  agent = Agent{};
}

// Tries to join an off-mesh agent to the crowd. On failure the agent stays as it was, and Update
// tries again on its next call.
void NavCrowd::Place(Agent& agent) {
  if (agent.crowd_index >= 0) return;
  dtPolyRef ref = 0;
  float nearest[3];
  mesh_.Query()->findNearestPoly(&agent.position.x, crowd_->getQueryHalfExtents(), &mesh_.Filter(),
                                 &ref, nearest);
  if (!ref) return;
  // The crowd's search box is wide; a nearest point further off lies across a wall or block (an
  // agent made inside a sealed pocket). It waits where it is until a rebuild opens the pocket.
  const float dx = nearest[0] - agent.position.x, dz = nearest[2] - agent.position.z;
  // Only horizontal distance counts: offsets of 0.3 and 0.3 give 0.18 and pass the limit of 0.25,
  // while 0.4 and 0.4 give 0.32 and are refused.
  if (dx * dx + dz * dz > kMaxPlaceDistance * kMaxPlaceDistance) return;
  dtCrowdAgentParams params{};
  params.radius = agent.params.radius;
  params.height = agent.params.height;
  const int index = crowd_->addAgent(nearest, &params);
  if (index < 0) return;
  // Detour can return an index for an agent it found no polygon for, so the state has to be
  // checked and the entry given back.
  if (crowd_->getAgent(index)->state == DT_CROWDAGENT_STATE_INVALID) {
    crowd_->removeAgent(index);
    return;
  }
  agent.crowd_index = index;
  agent.position = glm::vec3(nearest[0], nearest[1], nearest[2]);
  ApplyCrowdParams(agent);
  // A fresh crowd agent has no move target, so a destination kept from before must be requested
  // again.
  if (agent.has_destination) agent.destination_dirty = true;
}

// Rebuilds the whole Detour parameter set, because the update replaces all of it. Call it after
// changing params, stopped, arrived or final_approach, or the crowd keeps moving the agent by the
// old values.
void NavCrowd::ApplyCrowdParams(const Agent& agent) {
  if (agent.crowd_index < 0) return;
  const NavAgentParams& p = agent.params;
  dtCrowdAgentParams params{};
  params.radius = p.radius;
  params.height = p.height;
  params.maxAcceleration = p.acceleration;
  // Stopped and arrived agents keep their move target (so the path stays planned) at speed 0.
  params.maxSpeed = (agent.stopped || agent.arrived) ? 0.0f : p.speed;
  // Both ranges grow with the agent: a radius of 0.5 gives 6 and 15 units.
  params.collisionQueryRange = p.radius * 12.0f;
  params.pathOptimizationRange = p.radius * 30.0f;
  params.separationWeight = 2.0f;
  params.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
  // Near the goal the approach slows down, and both the push of separation and the coarse
  // velocity samples of avoidance then balance it out short of the goal: the last stretch goes
  // without them (overlaps are still resolved).
  if (!agent.final_approach) {
    params.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
  }
  params.obstacleAvoidanceType = 0;
  params.queryFilterType = 0;
  crowd_->updateAgentParameters(agent.crowd_index, &params);
}

void NavCrowd::SetDestination(int id, const glm::vec3& destination) {
  Agent& agent = Get(id);
  agent.has_destination = true;
  agent.destination = destination;
  // For an agent on the mesh, arrived keeps its old value until the next Update reads the path
  // back.
  agent.destination_dirty = true;
}

void NavCrowd::ClearDestination(int id) {
  Agent& agent = Get(id);
  agent.has_destination = false;
  agent.destination_dirty = false;
  agent.has_path = false;
  agent.pending = false;
  agent.remaining = kInfinity;
  // Has to be cleared before ApplyCrowdParams, which would otherwise keep the maximum speed at 0.
  agent.arrived = false;
  if (agent.crowd_index >= 0) {
    crowd_->resetMoveTarget(agent.crowd_index);
    ApplyCrowdParams(agent);
  }
}

// Snaps the destination to the mesh, then either keeps the running search, slides the current
// target or requests a new path. With force_request the first two are skipped, as the old corridor
// may miss openings in a rebuilt mesh.
void NavCrowd::ApplyDestination(Agent& agent, bool force_request) {
  if (agent.crowd_index < 0 || !agent.has_destination) return;
  dtPolyRef ref = 0;
  float nearest[3];
  mesh_.Query()->findNearestPoly(&agent.destination.x, crowd_->getQueryHalfExtents(),
                                 &mesh_.Filter(), &ref, nearest);
  if (!ref) return;  // stays dirty: retried once the mesh reaches the destination
  dtCrowdAgent* ag = crowd_->getEditableAgent(agent.crowd_index);
  if (!force_request) {
    const float shift = dtVdist(nearest, ag->targetPos);
    if (Pending(*ag) && shift < kAdjustDistance) return;  // applied when the search is done
    if (ag->targetState == DT_CROWDAGENT_TARGET_VALID && shift < kAdjustDistance) {
      // A partial path ends short of its target, so a shift this small is dropped and the old
      // target stays.
      if (ag->partial) {
        agent.destination_dirty = false;
        return;
      }
      // The slide follows the mesh surface and can stop at a wall, so it counts only if it ends on
      // the wanted point; otherwise a full request follows.
      if (ag->corridor.moveTargetPosition(nearest, mesh_.Query(), &mesh_.Filter()) &&
          dtVdist(ag->corridor.getTarget(), nearest) < 1e-3f) {
        // The crowd's own target must follow the corridor's, since the next shift is measured from
        // it.
        dtVcopy(ag->targetPos, ag->corridor.getTarget());
        ag->targetRef = ag->corridor.getLastPoly();
        agent.destination_dirty = false;
        return;
      }
    }
  }
  crowd_->requestMoveTarget(agent.crowd_index, ref, nearest);
  agent.destination_dirty = false;
}

void NavCrowd::Stop(int id) {
  Agent& agent = Get(id);
  if (agent.stopped) return;
  agent.stopped = true;
  agent.velocity = glm::vec3(0.0f);
  if (agent.crowd_index >= 0) {
    dtCrowdAgent* ag = crowd_->getEditableAgent(agent.crowd_index);
    // A maximum speed of 0 alone would let the agent brake at its acceleration; clearing the
    // velocities halts it at once.
    dtVset(ag->vel, 0, 0, 0);
    dtVset(ag->nvel, 0, 0, 0);
    dtVset(ag->dvel, 0, 0, 0);
    ApplyCrowdParams(agent);
  }
}

void NavCrowd::Resume(int id) {
  Agent& agent = Get(id);
  if (!agent.stopped) return;
  agent.stopped = false;
  ApplyCrowdParams(agent);
}

bool NavCrowd::IsStopped(int id) const { return Get(id).stopped; }

void NavCrowd::Warp(int id, const glm::vec3& position) {
  Agent& agent = Get(id);
  if (agent.crowd_index >= 0) crowd_->removeAgent(agent.crowd_index);
  // Place returns early for an agent that has a crowd index, so this must be reset first. Place
  // also marks a kept destination for a new search from the new position.
  agent.crowd_index = -1;
  agent.position = position;
  agent.velocity = glm::vec3(0.0f);
  Place(agent);
}

void NavCrowd::SetParams(int id, const NavAgentParams& params) {
  Agent& agent = Get(id);
  agent.params = params;
  ApplyCrowdParams(agent);
}

const NavAgentParams& NavCrowd::Params(int id) const { return Get(id).params; }
glm::vec3 NavCrowd::Position(int id) const { return Get(id).position; }
glm::vec3 NavCrowd::Velocity(int id) const { return Get(id).velocity; }
float NavCrowd::Yaw(int id) const { return Get(id).yaw; }
void NavCrowd::SetYaw(int id, float degrees) { Get(id).yaw = WrapDegrees(degrees); }
bool NavCrowd::HasDestination(int id) const { return Get(id).has_destination; }
glm::vec3 NavCrowd::Destination(int id) const { return Get(id).destination; }
bool NavCrowd::HasPath(int id) const { return Get(id).has_path; }
bool NavCrowd::PathPending(int id) const {
  const Agent& agent = Get(id);
  // A waiting destination counts only on the mesh, because an agent off it cannot plan.
  return agent.pending || (agent.destination_dirty && agent.crowd_index >= 0);
}
float NavCrowd::RemainingDistance(int id) const { return Get(id).remaining; }
bool NavCrowd::HasArrived(int id) const { return Get(id).arrived; }
bool NavCrowd::IsOnMesh(int id) const { return Get(id).crowd_index >= 0; }

// Copies the crowd's result into the slot and derives path length, arrival and facing from it. The
// agent must have a crowd index, and crowd_->update must have run just before.
void NavCrowd::ReadBack(Agent& agent, float dt) {
  dtCrowdAgent* ag = crowd_->getEditableAgent(agent.crowd_index);
  if (ag->state == DT_CROWDAGENT_STATE_INVALID) {
    // The mesh under the agent went away: it stays where it was and rejoins when covered again.
    crowd_->removeAgent(agent.crowd_index);
    agent.crowd_index = -1;
    agent.velocity = glm::vec3(0.0f);
    agent.has_path = agent.pending = agent.arrived = false;
    agent.remaining = kInfinity;
    return;
  }
  if (agent.stopped) {
    // Other agents may push a stopped one; it must not move.
    dtVcopy(ag->npos, &agent.position.x);
    dtVset(ag->vel, 0, 0, 0);
    dtVset(ag->nvel, 0, 0, 0);
  }
  agent.position = glm::vec3(ag->npos[0], ag->npos[1], ag->npos[2]);
  agent.velocity = glm::vec3(ag->vel[0], ag->vel[1], ag->vel[2]);

  const bool valid = ag->targetState == DT_CROWDAGENT_TARGET_VALID;
  agent.pending = Pending(*ag);
  agent.has_path =
      agent.has_destination && (valid || agent.pending) && ag->corridor.getPathCount() > 0;
  agent.remaining = kInfinity;
  if (valid && ag->corridor.getPathCount() > 0) {
    float points[kMaxCornerPoints * 3];
    int count = 0;
    // The corridor is a list of polygons; its straightened corner points give the length actually
    // walked.
    mesh_.Query()->findStraightPath(ag->npos, ag->corridor.getTarget(), ag->corridor.getPath(),
                                    ag->corridor.getPathCount(), points, nullptr, nullptr, &count,
                                    kMaxCornerPoints);
    float length = 0.0f;
    const float* previous = ag->npos;
    for (int i = 0; i < count; ++i) {
      length += dtVdist(previous, &points[i * 3]);
      previous = &points[i * 3];
    }
    // Adds nothing when the last corner is the target; if the corner limit cut the list short, the
    // rest counts as a straight line.
    agent.remaining = length + dtVdist(previous, ag->corridor.getTarget());
  }

  const bool final_approach = valid && !ag->partial && agent.remaining < agent.params.radius;
  if (final_approach != agent.final_approach) {
    agent.final_approach = final_approach;
    ApplyCrowdParams(agent);
  }
  // The dirty check keeps an agent standing at its old goal from reporting arrival at a new one
  // that is not yet requested.
  const bool arrived = valid && !ag->partial && !agent.destination_dirty &&
                       agent.remaining <= std::max(agent.params.stopping_distance, kArriveEpsilon);
  if (arrived != agent.arrived) {
    agent.arrived = arrived;
    if (arrived) {
      dtVset(ag->vel, 0, 0, 0);
      dtVset(ag->nvel, 0, 0, 0);
      agent.velocity = glm::vec3(0.0f);
    }
    // Runs both ways: arriving sets the maximum speed to 0, and a target that moves off again
    // restores it.
    ApplyCrowdParams(agent);
  }

  const glm::vec2 flat(agent.velocity.x, agent.velocity.z);
  // Below about 0.001 units per second the direction means nothing, so the facing is kept.
  if (glm::dot(flat, flat) > 1e-6f) {
    const float target = glm::degrees(std::atan2(flat.x, flat.y));
    // Picks the shorter way round: from yaw 350 to 10 the wrapped difference is 20, from 10 to 350
    // it is 340 and becomes -20. At 120 degrees per second and dt 0.05 the turn is at most 6. A
    // negative angular_speed would break the clamp's order of limits.
    float delta = WrapDegrees(target - agent.yaw);
    if (delta > 180.0f) delta -= 360.0f;
    const float step = agent.params.angular_speed * dt;
    agent.yaw = WrapDegrees(agent.yaw + std::clamp(delta, -step, step));
  }
}

void NavCrowd::Update(float dt) {
  // Zero, negative and NaN steps do nothing, and a rebuild stays unnoticed until the next real
  // step.
  if (!(dt > 0.0f)) return;
  const bool rebuilt = mesh_.BuildCount() != seen_build_;
  seen_build_ = mesh_.BuildCount();
  for (Agent& agent : agents_) {
    if (!agent.used) continue;
    // Placing comes first, so an agent that joins now has its destination requested before this
    // same crowd step.
    if (agent.crowd_index < 0) Place(agent);
    if (agent.crowd_index >= 0 && (rebuilt || agent.destination_dirty)) {
      // After a rebuild every agent searches again, so it finds openings the rebuild made.
      ApplyDestination(agent, rebuilt);
    }
  }
  crowd_->update(dt, nullptr);
  for (Agent& agent : agents_) {
    if (agent.used && agent.crowd_index >= 0) ReadBack(agent, dt);
  }
}

}  // namespace delve::engine
