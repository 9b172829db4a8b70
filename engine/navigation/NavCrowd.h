#pragma once

#include <glm/glm.hpp>
#include <vector>

class dtCrowd;

namespace delve::engine {

class NavMesh;

struct NavAgentParams {
  float radius = 0.5f;
  float height = 2.0f;
  float speed = 3.5f;              // units per second
  float acceleration = 8.0f;       // units per second squared
  float angular_speed = 120.0f;    // degrees per second the facing turns towards the motion
  float stopping_distance = 0.0f;  // within this path distance of the destination it stops
};

// Agents that walk the navigation mesh, avoid each other and re-plan after every rebuild of the
// mesh. Agents are addressed by small integer ids (ids of removed agents are reused).
class NavCrowd {
 public:
  // The mesh must outlive the crowd. Throws std::invalid_argument for bad sizes.
  explicit NavCrowd(NavMesh& mesh, int max_agents = 64, float max_agent_radius = 1.0f);
  ~NavCrowd();
  NavCrowd(const NavCrowd&) = delete;
  NavCrowd& operator=(const NavCrowd&) = delete;

  // Adds an agent at `position`. An agent off the mesh is kept (it stays put, IsOnMesh is false)
  // and joins the mesh once a build covers its position. Returns -1 when the crowd is full.
  int AddAgent(const glm::vec3& position, const NavAgentParams& params = {});
  void RemoveAgent(int id);
  bool IsValid(int id) const;
  int AgentCount() const;

  // The path is planned in the next Update. A stopped agent plans but does not move.
  void SetDestination(int id, const glm::vec3& destination);
  void ClearDestination(int id);
  // A stopped agent keeps its destination and path and stands still; Resume walks on.
  void Stop(int id);
  void Resume(int id);
  bool IsStopped(int id) const;
  // Moves the agent without walking (snapped to the mesh when the mesh is there).
  void Warp(int id, const glm::vec3& position);

  void SetParams(int id, const NavAgentParams& params);
  const NavAgentParams& Params(int id) const;

  glm::vec3 Position(int id) const;
  glm::vec3 Velocity(int id) const;
  // Facing about +Y in degrees (0 = +Z, 90 = +X); turns at angular_speed towards the motion.
  float Yaw(int id) const;
  void SetYaw(int id, float degrees);
  bool HasDestination(int id) const;
  glm::vec3 Destination(int id) const;
  bool HasPath(int id) const;
  bool PathPending(int id) const;
  // Path length left to the destination (or to the nearest reachable point); infinity while the
  // path is not known.
  float RemainingDistance(int id) const;
  // Within stopping_distance of the destination, so it has stopped there.
  bool HasArrived(int id) const;
  bool IsOnMesh(int id) const;

  // Advances every agent by dt seconds.
  void Update(float dt);

 private:
  struct Agent;

  Agent& Get(int id);
  const Agent& Get(int id) const;
  void Place(Agent& agent);
  void ApplyCrowdParams(const Agent& agent);
  void ApplyDestination(Agent& agent, bool force_request);
  void ReadBack(Agent& agent, float dt);

  NavMesh& mesh_;
  dtCrowd* crowd_ = nullptr;
  std::vector<Agent> agents_;
  int seen_build_ = 0;
};

}  // namespace delve::engine
