#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Check.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsSystem.h"

namespace delve::engine {

bool AbortingCheck(bool condition);  // CheckAbortTest.cpp, built with DELVE_CHECKS_ABORT=1
bool ReleaseCheck(int value);        // CheckReleaseTest.cpp, built with DELVE_CHECKS_ABORT=0

namespace {

struct Captured {
  std::vector<std::string> lines;
  LogCapture capture{[this](LogLevel, std::string_view area, std::string_view message) {
    lines.push_back(std::string(area) + ": " + std::string(message));
  }};
};

TEST(CoreCheck, AReleaseCheckFailsQuietlyAfterItsFirstReport) {
  Captured log;
  EXPECT_TRUE(ReleaseCheck(1));
  EXPECT_TRUE(log.lines.empty());
  EXPECT_FALSE(ReleaseCheck(-1));
  EXPECT_FALSE(ReleaseCheck(-2));  // same call site: not reported again
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("check: "), std::string::npos);
  EXPECT_NE(log.lines[0].find("CheckReleaseTest.cpp:"), std::string::npos);
  EXPECT_NE(log.lines[0].find("value -1"), std::string::npos);
}

TEST(CoreCheckDeathTest, ADebugCheckAbortsWithItsMessage) {
  EXPECT_TRUE(AbortingCheck(true));
  EXPECT_DEATH(AbortingCheck(false), "aborting check");
}

TEST(CoreCheckDeathTest, AMissingRefIsReportedWhenDereferenced) {
  World world;
  Ref<GameObject> ref(&world.CreateObject("gone"));
  world.DestroyImmediate(*ref);
  EXPECT_DEATH((void)ref->name(), "a missing Ref was dereferenced");
}

// The engine is built in this build's mode: a debug build stops at a bad layer with its message,
// a release build reports it once per call site and leaves the layers as they were.
#if DELVE_CHECKS_ABORT
TEST(CoreCheckDeathTest, OutOfRangeLayersAbortWithTheirMessage) {
  World world;
  GameObject& object = world.CreateObject("block");
  object.SetLayer(10);
  EXPECT_EQ(object.layer(), 10);
  EXPECT_DEATH(object.SetLayer(32), "SetLayer\\(32\\) on \"block\": layers are 0 to 31");
  EXPECT_DEATH(object.SetLayer(-1), "SetLayer\\(-1\\) on \"block\"");
  auto& physics = world.Get<PhysicsSystem>();
  EXPECT_DEATH(physics.SetLayerCollision(3, 40, false), "SetLayerCollision\\(3, 40\\)");
  EXPECT_DEATH(physics.SetLayerCollision(-1, 3, true), "SetLayerCollision\\(-1, 3\\)");
}
#else
TEST(CoreCheck, OutOfRangeLayersAreReportedAndChangeNothing) {
  Captured log;
  World world;
  GameObject& object = world.CreateObject("block");
  object.SetLayer(10);
  object.SetLayer(32);
  object.SetLayer(-1);
  EXPECT_EQ(object.layer(), 10);
  auto& physics = world.Get<PhysicsSystem>();
  physics.SetLayerCollision(3, 40, false);
  EXPECT_TRUE(physics.LayersCollide(3, 31));
  ASSERT_EQ(log.lines.size(), 2u);  // once per call site
  EXPECT_NE(log.lines[0].find("SetLayer(32) on \"block\""), std::string::npos);
  EXPECT_NE(log.lines[1].find("SetLayerCollision(3, 40)"), std::string::npos);
}
#endif

}  // namespace
}  // namespace delve::engine
