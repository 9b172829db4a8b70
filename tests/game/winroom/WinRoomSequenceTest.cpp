// Doors, the door to win, the entrance, and the fade's teleport event.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/Animation.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/tween/TweenAnimation.h"
#include "game/presentation/CameraXZMaxPosition.h"
#include "game/winroom/DoorOpener.h"
#include "game/winroom/DoorToWinInteraction.h"
#include "game/winroom/FadingAnimationEvents.h"
#include "game/winroom/FadingMaskManager.h"
#include "game/winroom/WinRoomEntranceManager.h"
#include "tests/game/winroom/WinRoomFixture.h"

namespace delve::game {
namespace {

using engine::Vec2;
using engine::Vec3;
using testing::kPlayerLayer;
using testing::kPlayerMask;

// Counts how often the fade and the win are raised on the hub. SetUp subscribes after the base
// class has cleared the hub, so the order of those two steps matters.
class WinRoomTriggers : public testing::WinRoomTest {
 protected:
  void SetUp() override {
    WinRoomTest::SetUp();
    subscriptions.Add(GameAction::DoFade.Subscribe([this] { ++fades; }));
    subscriptions.Add(GameAction::LevelWon.Subscribe([this] { ++wins; }));
  }
  int fades = 0;
  int wins = 0;
  engine::SubscriptionSet subscriptions;  // last: dropped before the members it reads
};

// Calls the callbacks directly, without stepping the world, so the counts come from these calls
// alone. The player's layer expects 2 fades and 2 wins; layers 0, 9 and 31 expect none.
TEST_F(WinRoomTriggers, DoorToWinAndEntranceAnswerOnlyToThePlayerAndEveryTouch) {
  engine::GameObject& door = world.CreateObject("DoorToWin");
  auto& toWin = door.AddComponent<DoorToWinInteraction>();
  toWin.PlayerLayerMask = kPlayerMask;
  engine::GameObject& entranceObject = world.CreateObject("Entrance");
  auto& entrance = entranceObject.AddComponent<WinRoomEntranceManager>();
  entrance.PlayerLayerMask = kPlayerMask;

  struct Case {
    int layer;
    int expected;
  };
  // Layer 31 is in no mask even when its bit is set (the mask is tested as a signed value).
  for (const Case& c : {Case{kPlayerLayer, 1}, Case{0, 0}, Case{9, 0}, Case{31, 0}}) {
    SCOPED_TRACE("layer " + std::to_string(c.layer));
    // The mask becomes bit 8 plus bit 31, the sign bit of an int32_t. This case stands last, so
    // the changed mask reaches no other case.
    if (c.layer == 31) toWin.PlayerLayerMask = entrance.PlayerLayerMask = kPlayerMask | (1 << 31);
    engine::Collider& other = Toucher(c.layer);
    fades = wins = 0;
    toWin.OnTriggerEnter(other);
    // No physics step makes this contact, so the collider and its object are filled in by hand.
    engine::Collision hit;
    hit.collider = &other;
    hit.gameObject = &other.gameObject();
    toWin.OnCollisionEnter(hit);
    entrance.OnTriggerEnter(other);
    entrance.OnTriggerEnter(other);
    EXPECT_EQ(fades, 2 * c.expected);  // trigger and contact each raise it
    EXPECT_EQ(wins, 2 * c.expected);   // no once-only guard
  }
}

// Here the callback comes from stepping the world, not from a direct call: one crossing has to
// count as one win, however many frames the player then spends inside.
TEST_F(WinRoomTriggers, APlayerBodyWalkingIntoTheEntranceWinsOncePerEntry) {
  engine::GameObject& entrance = world.CreateObject("Entrance");
  entrance.SetLayer(14);
  auto& volume = entrance.AddComponent<engine::BoxCollider>();
  volume.isTrigger = true;
  volume.size = Vec3(2, 2, 1);
  entrance.AddComponent<WinRoomEntranceManager>().PlayerLayerMask = kPlayerMask;

  engine::GameObject& player = world.CreateObject("Player");
  player.SetLayer(kPlayerLayer);
  player.transform().SetPosition(Vec3(0, 0, -3));
  player.AddComponent<engine::SphereCollider>();
  player.AddComponent<engine::Rigidbody>().isKinematic = true;

  // Moves in 30 equal steps, one per frame, by dividing the distance left by the steps left. From
  // -3 to 0 the first step is 3 / 30 = 0.1, the next 2.9 / 29 = 0.1, and the last divides by 1 and
  // so lands on z.
  auto walkTo = [&](float z) {
    for (int i = 0; i < 30; ++i) {
      Vec3 p = player.transform().position();
      p.z += (z - p.z) / static_cast<float>(30 - i);
      player.transform().SetPosition(p);
      world.Step(testing::kFrame);
    }
  };
  walkTo(0);
  EXPECT_EQ(wins, 1);
  walkTo(0.2f);  // staying inside does not win again
  EXPECT_EQ(wins, 1);
  // The player has to leave first: the second win needs a new entry.
  walkTo(-3);
  walkTo(0);
  EXPECT_EQ(wins, 2);
  EXPECT_EQ(fades, 0);
}

// A door whose panel slides 2 units along local x in 1 s, linearly, so x is twice the seconds it
// has been opening. The opener sits on the parent and drives the child's tween, which does not
// start by itself.
class WinRoomDoor : public testing::WinRoomTest {
 protected:
  void SetUp() override {
    WinRoomTest::SetUp();
    engine::GameObject& door = world.CreateObject("Door");
    panel = &world.CreateObject("Panel", &door);
    auto& slide = panel->AddComponent<engine::TweenAnimation>();
    slide.type = engine::TweenAnimationType::kLocalPosition;
    slide.endValue = Vec3(2, 0, 0);
    slide.isRelative = true;
    slide.duration = 1.0f;
    slide.ease = engine::Ease::kLinear;
    slide.autoPlay = false;
    opener = &door.AddComponent<DoorOpener>();
    opener->doorAnim = &slide;
    opener->PlayerLayerMask = kPlayerMask;
    player = &Toucher(kPlayerLayer, "Player");
    Frames(2);
  }
  float X() const { return panel->transform().localPosition().x; }

  engine::GameObject* panel = nullptr;
  DoorOpener* opener = nullptr;
  engine::Collider* player = nullptr;
};

TEST_F(WinRoomDoor, SlidesOpenWhileThePlayerIsInsideAndBackFromWhereItIs) {
  EXPECT_FLOAT_EQ(X(), 0.0f);
  opener->OnTriggerEnter(*player);
  Seconds(0.5f);
  // 0.5 s at 2 units a second gives 1. One frame moves the panel 2 / 60 = 0.033, so the tolerance
  // of 0.05 allows for a frame of difference.
  EXPECT_NEAR(X(), 1.0f, 0.05f);
  opener->OnTriggerExit(*player);  // halfway: back from here
  // 0.25 s at the same speed takes 0.5 off the 1 reached so far.
  Seconds(0.25f);
  EXPECT_NEAR(X(), 0.5f, 0.05f);
  opener->OnTriggerEnter(*player);  // snaps to the start and opens again
  // Read before another frame runs, so the snap has to happen inside OnTriggerEnter itself.
  EXPECT_FLOAT_EQ(X(), 0.0f);
  // Longer than the tween's 1 s, so the panel has come to rest at its end value.
  Seconds(1.5f);
  EXPECT_NEAR(X(), 2.0f, 1e-4f);
  // Fully open and completed: the tween is kept, so it can still close.
  opener->OnTriggerExit(*player);
  Seconds(1.5f);
  EXPECT_NEAR(X(), 0.0f, 1e-4f);
}

TEST_F(WinRoomDoor, IgnoresOtherLayersAndAMissingTween) {
  engine::Collider& gem = Toucher(12, "Gem");
  opener->OnTriggerEnter(gem);
  Seconds(0.5f);
  EXPECT_FLOAT_EQ(X(), 0.0f);
  opener->OnTriggerEnter(*player);
  Seconds(0.5f);
  opener->OnTriggerExit(gem);  // a gem leaving does not close the door
  Seconds(0.25f);
  // 0.75 s of opening gives 1.5; had the gem closed the door, x would be near 0.5.
  EXPECT_NEAR(X(), 1.5f, 0.05f);

  // With no tween set, both calls and the next frame just have to get through; no position is
  // checked.
  opener->doorAnim = nullptr;
  opener->OnTriggerEnter(*player);
  opener->OnTriggerExit(*player);
  Frames(1);
}

// The fade: the clip's event teleports, then switches throwing off, then moves the camera bounds.
class WinRoomFade : public testing::WinRoomTest {
 protected:
  void SetUp() override {
    WinRoomTest::SetUp();
    engine::GameObject& overlay = world.CreateObject("FadeOverlay");
    clip = std::make_shared<engine::AnimationClip>();
    clip->name = "Fade";
    clip->length = 1.0f;
    // Halfway through the 1 s clip; the tests step to either side of this moment.
    clip->events.push_back({0.5f, "InvokeTeleport"});
    auto& player = overlay.AddComponent<engine::Animation>();
    player.clip = clip;
    player.playAutomatically = false;
    overlay.AddComponent<FadingMaskManager>();
    events = &overlay.AddComponent<FadingAnimationEvents>();
    bounds = &world.CreateObject("Camera").AddComponent<CameraXZMaxPosition>();
    // These differ from the values a test sets later, so the logged x tells whether the bounds had
    // moved yet.
    bounds->SetXAndZ(Vec2(-10, 10), Vec2(-10, 10));
    // Each entry records the camera's lower x bound as the event arrives, which lets the log show
    // the order of the events against the camera change.
    subscriptions.Add(GameAction::TelportPlayerWhenFaded.Subscribe([this](Vec3 p) {
      log.push_back("teleport " + Where(p) + Camera());
      teleportFrame = world.time().frameCount;
    }));
    subscriptions.Add(GameAction::DisablePickaxeThrowing.Subscribe([this] {
      log.push_back("disable" + Camera());
      disableFrame = world.time().frameCount;
    }));
    Frames(1);
  }
  // std::to_string writes six decimals, so -10 appears as -10.000000 in the log.
  static std::string Where(Vec3 p) {
    return std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z);
  }
  std::string Camera() const {
    // The clamp may have been destroyed by the test: read it through a handle.
    return bounds ? " camera x" + std::to_string(bounds->X_MinMax.x) : " no camera";
  }

  std::shared_ptr<engine::AnimationClip> clip;
  FadingAnimationEvents* events = nullptr;
  engine::Ref<CameraXZMaxPosition> bounds;
  std::vector<std::string> log;
  // The two start values differ, so comparing the frames fails if neither event came.
  int64_t teleportFrame = -1;
  int64_t disableFrame = -2;
  engine::SubscriptionSet subscriptions;  // last: dropped before the members it reads
};

TEST_F(WinRoomFade, DoFadePlaysTheClipWhoseEventTeleportsBeforeThrowingAndCameraChange) {
  events->WinRoomPositionOfPlayer = Vec3(-120, 0, 4);
  events->Camera_X_MinMax = Vec2(-131, -119);
  // A clip that started by itself would have reached its event within this second.
  Seconds(1.0f);
  EXPECT_TRUE(log.empty());  // nothing until the door asks

  GameAction::DoFade.Raise();
  // 0.4 s stops short of the event at 0.5 s; the 0.2 s after it goes past.
  Seconds(0.4f);
  EXPECT_TRUE(log.empty());
  Seconds(0.2f);
  const std::string oldBounds = " camera x-10.000000";
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "teleport " + Where(Vec3(-120, 0, 4)) + oldBounds);
  EXPECT_EQ(log[1], "disable" + oldBounds);
  EXPECT_EQ(teleportFrame, disableFrame);  // one animation event
  EXPECT_FLOAT_EQ(bounds->X_MinMax.x, -131.0f);
  EXPECT_FLOAT_EQ(bounds->X_MinMax.y, -119.0f);
  EXPECT_FLOAT_EQ(bounds->Z_MinMax.x, -10.0f);
  // Runs on beyond the clip's end at 1 s, where a repeated event would add to the log.
  Seconds(1.0f);
  EXPECT_EQ(log.size(), 2u);  // once per fade

  GameAction::DoFade.Raise();  // every touch of the door fades again
  Seconds(1.0f);
  EXPECT_EQ(log.size(), 4u);
}

TEST_F(WinRoomFade, AClipPlayerlessOverlayOrAMissingCameraClampIsHarmless) {
  // Takes away the component that plays the clip, so the raise below has to leave the log empty.
  world.Destroy(events->GetComponent<engine::Animation>());
  Frames(1);
  GameAction::DoFade.Raise();
  Seconds(1.0f);
  EXPECT_TRUE(log.empty());
  world.Destroy(&bounds->gameObject());
  Frames(1);
  // Called directly, since no Animation is left to fire the event. Both hub events still go out
  // with the camera gone.
  events->InvokeTeleport();
  EXPECT_EQ(log.size(), 2u);
}

}  // namespace
}  // namespace delve::game
