/*
 * Checks how NavCrowd walks agents over a NavMesh: round walls, through fresh openings, past each
 * other, and when stopped or off the mesh. A test edits the level, calls Build to turn its
 * geometry into the mesh, adds agents and lets RunUntil step the crowd. The crowd stays bound to
 * one mesh object, so a later build changes the ground under living agents, who must cope with it
 * on the next Update. Time limits are simulated seconds, not real ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "NavTestLevel.h"
#include "engine/navigation/NavCrowd.h"
#include "engine/navigation/NavMesh.h"

namespace delve::engine {
namespace {

using testing::NavTestLevel;

// At 50 updates a second, a wait of 0.5 s is about 25 steps.
constexpr float kDt = 1.0f / 50.0f;

// Leaves height out, since an agent may stand slightly above or below the floor it walks on.
float Flat(const glm::vec3& a, const glm::vec3& b) {
  return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z));
}

class NavCrowdTest : public ::testing::Test {
 protected:
  // ASSERT_TRUE needs a void function and returns from this one only, so a failed build is
  // reported here and the test body goes on.
  void Build() { ASSERT_TRUE(mesh.Build(level.Geometry())) << mesh.LastError(); }

  // Steps until `done` holds or `seconds` pass; returns the seconds taken (or a value past the
  // limit). `each` sees every step.
  float RunUntil(
      const std::function<bool()>& done, float seconds, const std::function<void()>& each = [] {}) {
    // The condition is tested before the first step, so a goal already met costs no time, and once
    // more at the end, so one met on the last step still counts. Passing a condition that is never
    // true simply lets the time run.
    float t = 0.0f;
    while (t < seconds && !done()) {
      crowd.Update(kDt);
      t += kDt;
      each();
    }
    return done() ? t : seconds + 1.0f;
  }

  // True when the point lies inside a block's cell (agents must never stand there).
  bool InBlock(const glm::vec3& p) const {
    // floor rounds down for negative values too: -0.5 belongs to cell -1, while a bare cast would
    // give 0.
    return level.blocks.count(
               {static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.z))}) > 0;
  }

  NavTestLevel level;
  NavMesh mesh;
  // Declared after mesh because it is built from it; it is also destroyed first.
  NavCrowd crowd{mesh};
};

TEST_F(NavCrowdTest, ReachesGoalAroundBlocks) {
  level.AddBlockColumn(10, 5, 14);
  Build();
  NavAgentParams params;
  params.stopping_distance = 0.3f;
  params.angular_speed = 90.0f;
  const int id = crowd.AddAgent({5.0f, 0.0f, 10.0f}, params);
  ASSERT_TRUE(crowd.IsOnMesh(id));
  const glm::vec3 goal(15.0f, 0.0f, 10.0f);
  crowd.SetDestination(id, goal);
  crowd.Update(kDt);
  EXPECT_TRUE(crowd.HasPath(id));
  // The straight line is 15 - 5 = 10 units, so anything longer is a detour.
  EXPECT_GT(crowd.RemainingDistance(id), 10.0f) << "path must go round the blocks";
  // One step may turn the agent by at most 90 * 0.02 = 1.8 degrees.
  EXPECT_LE(crowd.Yaw(id), 90.0f * kDt + 1e-4f) << "facing turns at angular_speed";
  bool entered_block = false;
  // Block cells are checked after every step, as a shortcut through a corner would not show in the
  // final position.
  const float t = RunUntil([&] { return crowd.HasArrived(id); }, 20.0f,
                           [&] { entered_block |= InBlock(crowd.Position(id)); });
  EXPECT_LT(t, 20.0f);
  EXPECT_FALSE(entered_block);
  EXPECT_LE(Flat(crowd.Position(id), goal), 0.3f + 0.1f);
  EXPECT_NEAR(crowd.Position(id).y, 0.0f, 0.15f);
  EXPECT_EQ(glm::length(crowd.Velocity(id)), 0.0f) << "arrived agents stop";
  const glm::vec3 rest = crowd.Position(id);
  // Half a second more, to show that an arrived agent does not drift.
  RunUntil([] { return false; }, 0.5f);
  EXPECT_LT(Flat(crowd.Position(id), rest), 0.05f);
}

// A wall of blocks with its only gap at the far side; breaking the block next to the agent's
// route and rebuilding must send it through the new gap.
TEST_F(NavCrowdTest, RebuildOpensShorterPathAndAgentTakesIt) {
  level.AddBlockColumn(10, 1, 16);
  Build();
  const int id = crowd.AddAgent({4.0f, 0.0f, 3.5f});
  const glm::vec3 goal(16.0f, 0.0f, 3.5f);
  crowd.SetDestination(id, goal);
  RunUntil([] { return false; }, 0.5f);
  const float long_way = crowd.RemainingDistance(id);
  EXPECT_GT(long_way, 25.0f);

  level.blocks.erase({10, 3});
  // The destination is not set again: the agent must find the shorter route by itself within the
  // one Update that follows.
  Build();
  crowd.Update(kDt);
  EXPECT_TRUE(crowd.IsOnMesh(id));
  EXPECT_LT(crowd.RemainingDistance(id), 15.0f) << "re-planned through the opening";
  // Negative means not across yet. The first position at or past x = 10.5, the middle of the wall,
  // fixes the value; the opened cell spans z from 3 to 4, hence 3.5 with 0.5 either way.
  float z_at_wall = -1.0f;
  const float t = RunUntil([&] { return crowd.HasArrived(id); }, 20.0f,
                           [&] {
                             const glm::vec3 p = crowd.Position(id);
                             if (z_at_wall < 0.0f && p.x >= 10.5f) z_at_wall = p.z;
                           });
  // 15 units at 3.5 units a second take about 4.3 s, and 1.5 s is added as slack, so the limit is
  // about 5.8 s.
  EXPECT_LT(t, 15.0f / 3.5f + 1.5f);
  EXPECT_NEAR(z_at_wall, 3.5f, 0.5f);
}

// Several rebuilds in a row (one per broken block of a blast) while agents walk.
TEST_F(NavCrowdTest, AgentsKeepWalkingAcrossRebuildsInQuickSuccession) {
  level.AddBlockColumn(10, 1, 18);
  Build();
  std::vector<int> ids;
  // Four lanes at z = 3, 7, 11 and 15, each with its goal straight across the wall.
  for (int i = 0; i < 4; ++i) {
    ids.push_back(crowd.AddAgent({3.0f, 0.0f, 3.0f + 4.0f * i}));
    crowd.SetDestination(ids.back(), {17.0f, 0.0f, 3.0f + 4.0f * i});
  }
  RunUntil([] { return false; }, 0.3f);
  for (int z = 4; z <= 15; z += 1) {
    std::vector<glm::vec3> before;
    for (int id : ids) before.push_back(crowd.Position(id));
    level.blocks.erase({10, z});
    Build();
    // Just one step after each of the twelve rebuilds. Moving over 0.02 units in 0.02 s means more
    // than 1 unit a second, so an agent that pauses even one frame to plan again is caught.
    crowd.Update(kDt);
    for (size_t i = 0; i < ids.size(); ++i) {
      ASSERT_TRUE(crowd.IsOnMesh(ids[i]));
      EXPECT_GT(Flat(crowd.Position(ids[i]), before[i]), 0.02f) << "agent " << i << " halted";
    }
  }
  const float t = RunUntil(
      [&] {
        return std::all_of(ids.begin(), ids.end(), [&](int id) { return crowd.HasArrived(id); });
      },
      15.0f);
  EXPECT_LT(t, 15.0f);
}

TEST_F(NavCrowdTest, AgentOffTheMeshStaysPutAndJoinsWhenCovered) {
  Build();
  const glm::vec3 outside(25.0f, 0.0f, 10.0f);
  const int id = crowd.AddAgent(outside);
  ASSERT_TRUE(crowd.IsValid(id));
  EXPECT_FALSE(crowd.IsOnMesh(id));
  // The destination is given while the agent has no mesh under it. It makes no path yet but must
  // be remembered, because the agent later walks there without being told again.
  crowd.SetDestination(id, {5.0f, 0.0f, 10.0f});
  RunUntil([] { return false; }, 0.5f);
  EXPECT_FALSE(crowd.IsOnMesh(id));
  EXPECT_EQ(crowd.Position(id), outside);
  EXPECT_FALSE(crowd.HasPath(id));

  // An agent whose floor disappears in a rebuild is left where it stood.
  const int walker = crowd.AddAgent({5.0f, 0.0f, 5.0f});
  ASSERT_TRUE(crowd.IsOnMesh(walker));
  // This floor covers only x and z from 45 to 55, far from both agents. It goes to mesh.Build
  // directly, since the helper would build the level.
  NavGeometry elsewhere;
  elsewhere.AddBox({50.0f, -0.5f, 50.0f}, {5.0f, 0.5f, 5.0f});
  ASSERT_TRUE(mesh.Build(elsewhere));
  RunUntil([] { return false; }, 0.2f);
  EXPECT_FALSE(crowd.IsOnMesh(walker));
  EXPECT_LT(Flat(crowd.Position(walker), {5.0f, 0.0f, 5.0f}), 0.01f);

  // A wider level covers the first agent: it joins and walks to its destination.
  level.width = 30;
  // Brings the level's floor back, now wide enough to reach x = 25, so both agents should join
  // without being added again.
  Build();
  const float t = RunUntil([&] { return crowd.HasArrived(id); }, 10.0f);
  EXPECT_LT(t, 10.0f);
  EXPECT_TRUE(crowd.IsOnMesh(walker));
}

TEST_F(NavCrowdTest, StopKeepsPathAndStandsStillResumeWalksOn) {
  level.AddBlockColumn(10, 5, 14);
  Build();
  const int id = crowd.AddAgent({5.0f, 0.0f, 10.0f});
  const glm::vec3 goal(15.0f, 0.0f, 10.0f);
  crowd.SetDestination(id, goal);
  crowd.Stop(id);  // as a waiting monster does: destination set, then stopped
  // A second agent walks right through the stopped one's place.
  const int pusher = crowd.AddAgent({2.0f, 0.0f, 10.0f});
  // Its line from x = 2 to 8 at z = 10 runs straight over the stopped agent at x = 5.
  crowd.SetDestination(pusher, {8.0f, 0.0f, 10.0f});
  const glm::vec3 start = crowd.Position(id);
  RunUntil([] { return false; }, 2.0f);
  EXPECT_TRUE(crowd.IsStopped(id));
  // Exact equality on purpose: a stopped agent must not be pushed aside even a little by the other
  // one.
  EXPECT_EQ(crowd.Position(id), start);
  EXPECT_EQ(glm::length(crowd.Velocity(id)), 0.0f);
  EXPECT_TRUE(crowd.HasPath(id));
  EXPECT_TRUE(crowd.HasDestination(id));
  // The path is planned although the agent never moved, and being stopped does not count as having
  // arrived.
  EXPECT_GT(crowd.RemainingDistance(id), 10.0f);
  EXPECT_FALSE(crowd.HasArrived(id));

  crowd.Resume(id);
  const float t = RunUntil([&] { return crowd.HasArrived(id); }, 20.0f);
  EXPECT_LT(t, 20.0f);
  EXPECT_LE(Flat(crowd.Position(id), goal), 0.15f);
}

TEST_F(NavCrowdTest, AgentsKeepApartAndRunsRepeatExactly) {
  Build();
  // Sends two agents head-on along the same line, each to the other's start. The trace holds the
  // first agent's position at every step, for comparing runs.
  auto run = [this](std::vector<glm::vec3>* trace) {
    const int a = crowd.AddAgent({4.0f, 0.0f, 10.0f});
    const int b = crowd.AddAgent({16.0f, 0.0f, 10.0f});
    crowd.SetDestination(a, {16.0f, 0.0f, 10.0f});
    crowd.SetDestination(b, {4.0f, 0.0f, 10.0f});
    float closest = 1e9f;
    RunUntil([&] { return crowd.HasArrived(a) && crowd.HasArrived(b); }, 15.0f,
             [&] {
               closest = std::min(closest, Flat(crowd.Position(a), crowd.Position(b)));
               trace->push_back(crowd.Position(a));
             });
    EXPECT_TRUE(crowd.HasArrived(a));
    EXPECT_TRUE(crowd.HasArrived(b));
    // Both agents are removed so that the second run starts from an empty crowd, as the first did.
    crowd.RemoveAgent(a);
    crowd.RemoveAgent(b);
    return closest;
  };
  std::vector<glm::vec3> first, second;
  const float closest = run(&first);
  // Two radii of 0.5 touch at a distance of 1.0, so the limit allows an overlap of 0.2 while they
  // squeeze past.
  EXPECT_GT(closest, 0.8f) << "two 0.5-radius agents walked through each other";
  run(&second);
  // Compares length and exact float values, so a change that makes steering depend on leftovers of
  // the first run fails here.
  EXPECT_EQ(first, second);
}

TEST_F(NavCrowdTest, ChasingAMovingDestinationEveryFrame) {
  level.AddBlockColumn(10, 1, 16);
  Build();
  NavAgentParams params;
  params.stopping_distance = 0.5f;
  const int id = crowd.AddAgent({4.0f, 0.0f, 3.0f}, params);
  // The target strolls along the far side of the wall; the chaser must go round the far end.
  glm::vec3 target(16.0f, 0.0f, 3.0f);
  const float t = RunUntil([&] { return crowd.HasArrived(id); }, 30.0f,
                           [&] {
                             // The target moves 1 unit a second from z = 3 and halts at 8 after
                             // about 5 s. Setting the destination after every step must not keep
                             // throwing away the chaser's progress. The first Update runs with no
                             // destination, and that must not count as arrival.
                             target.z = std::min(target.z + 1.0f * kDt, 8.0f);
                             crowd.SetDestination(id, target);
                           });
  EXPECT_LT(t, 30.0f);
  EXPECT_LT(Flat(crowd.Position(id), target), 0.5f + 0.1f);
}

}  // namespace
}  // namespace delve::engine
