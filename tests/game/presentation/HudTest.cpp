// The HUD's own pieces, each in a small scene: the lose panel's account, the first-run hint's
// hand, and the framing of a level that replaces another.
#include <gtest/gtest.h>

#include "engine/camera/VirtualCamera.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/combat/EnemyManager.h"
#include "game/economy/PlayerUpgradesScript.h"
#include "game/presentation/CameraFraming.h"
#include "game/presentation/CameraXZMaxPosition.h"
#include "game/presentation/FirstRunHint.h"
#include "game/presentation/LoseSummary.h"
#include "tests/game/economy/EconomyFixture.h"

namespace delve::game {
namespace {

using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

// The world, the store, the player and the frame stepping come from the economy fixture; this adds
// only the text lines and the monsters.
struct Hud : testing_support::EconomyTest {
  // Returns the text; the tests reach its object through gameObject() when they wire it up.
  engine::Text& Line(const char* name) {
    return world->CreateObject(name).AddComponent<engine::Text>();
  }
  // A monster of a named kind, asleep: only its bites are played here.
  GameObject& Monster(const char* kind) {
    GameObject& monster = world->CreateObject("Monster");
    // Switched off before the component is added, so the monster is never active with it.
    monster.SetActive(false);
    monster.AddComponent<EnemyManager>().KindName = kind;
    return monster;
  }
  // The first event carries the monster, the second only a position, so the name in the lose panel
  // can come only from the first.
  void Bite(GameObject& by) {
    GameAction::EnemyBiteLanded.Raise(&by);
    GameAction::PlayerHitByEnemy.Raise(by.transform().position());
  }
};

TEST_F(Hud, TheLosePanelNamesTheMonsterTheBitesAndWhatIsKept) {
  struct Case {
    const char* name;
    int balance;
    int speedLevel;
    int bites;  // by the big blob, the last one; the first by the small one
    const char *reason, *hearts, *kept;
  };
  const Case cases[] = {
      {"gems and upgrades", 120, 2, 3, "A big crested blob took your last heart",
       "3 bites took all 3 hearts", "You keep your 120 gems and upgrades"},
      {"one gem", 1, 0, 3, "A big crested blob took your last heart", "3 bites took all 3 hearts",
       "You keep your 1 gem"},
      {"failed by other means", 0, 1, 2, "A big crested blob took your last heart",
       "2 of 3 hearts lost", "You keep your upgrades"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework sets the fixture up once per test, so each case rebuilds it by hand to get a
    // fresh world. Tearing down first keeps the calls paired: the last SetUp is matched by the
    // framework's own TearDown.
    TearDown();
    SetUp();
    MakePlayer(c.balance);
    // Level 0 stands for a player without upgrades, whose kept line must not mention them.
    if (c.speedLevel > 0) PlayerUpgradesScript::Pickaxe_Speed_Level(*world, c.speedLevel);
    GameObject& row = world->CreateObject("Hearts");
    row.SetTag("UI_Hearts_Foreground");
    // Three hearts, matching the total of 3 in the expected lines.
    for (int i = 0; i < 3; ++i) world->CreateObject("Heart", &row);
    engine::Text &reason = Line("Reason"), &hearts = Line("Hearts"), &kept = Line("Kept");
    auto& summary = world->CreateObject("HUD").AddComponent<LoseSummary>();
    summary.reasonLine = &reason.gameObject();
    summary.heartsLine = &hearts.gameObject();
    summary.keptLine = &kept.gameObject();
    // Lets the summary start before the first bite, since an event raised earlier would have no
    // listener.
    Frames(1);
    GameObject& small = Monster("lime blob");
    GameObject& big = Monster("big crested blob");
    Bite(small);
    // The small blob's bite and the final one are raised outside this loop, so it adds bites - 2:
    // one for three bites, none for two.
    for (int i = 1; i < c.bites - 1; ++i) Bite(big);
    // The last bite fails the level before this listener hears of the bite, as the fight does.
    GameAction::EnemyBiteLanded.Raise(&big);
    GameAction::LevelFailed.Raise();
    // This hit arrives after the level has failed, yet the expected lines include the last bite:
    // three bites in the first case, not two.
    GameAction::PlayerHitByEnemy.Raise(big.transform().position());
    Frames(1);
    EXPECT_EQ(reason.text, c.reason);
    EXPECT_EQ(hearts.text, c.hearts);
    EXPECT_EQ(kept.text, c.kept);
  }
}

TEST_F(Hud, TheHintsHandPressesDragsAndLetsGoThenTheHintIsGoneForGood) {
  GameObject& hint = world->CreateObject("Hint");
  hint.AddComponent<engine::RectTransform>();
  GameObject& hand = world->CreateObject("Hand", &hint);
  auto& handRect = hand.AddComponent<engine::RectTransform>();
  hand.AddComponent<engine::Image>();
  auto& component = hint.AddComponent<FirstRunHint>();
  component.hand = &hand;

  // One loop: unseen, then pressing where the stick goes, dragged the whole way, let go, gone.
  const float loop = component.loopSeconds;
  // PoseAt is asked for moments as shares of the loop, so changing loopSeconds does not upset
  // these checks.
  EXPECT_EQ(component.PoseAt(0).alpha, 0.0f);
  const FirstRunHint::Pose press = component.PoseAt(0.2f * loop);
  EXPECT_TRUE(press.pressed);
  EXPECT_EQ(press.alpha, 1.0f);
  EXPECT_EQ(press.at, component.pressAt);
  // Late in the drag the hand is still pressed and has covered the whole distance; at 0.75 of the
  // loop it has let go.
  const FirstRunHint::Pose dragged = component.PoseAt(0.68f * loop);
  EXPECT_TRUE(dragged.pressed);
  EXPECT_NEAR(dragged.at.y, component.pressAt.y + component.drag.y, 1e-4f);
  EXPECT_FALSE(component.PoseAt(0.75f * loop).pressed);
  EXPECT_EQ(component.PoseAt(0.99f * loop).alpha, 0.0f);
  EXPECT_EQ(component.PoseAt(1.2f * loop).at, component.PoseAt(0.2f * loop).at) << "it loops";

  // Played on the hand itself.
  Frames(1);
  std::vector<float> heights;
  // Follows the anchor rather than the pose, to show that the computed pose really reaches the
  // hand's rectangle.
  for (int i = 0; i < 20; ++i) {
    Frames(1);
    heights.push_back(handRect.anchorMin.y);
  }
  // Any difference between highest and lowest is enough: it proves movement, not a particular
  // path.
  EXPECT_GT(*std::max_element(heights.begin(), heights.end()),
            *std::min_element(heights.begin(), heights.end()));

  // A throw ends the hint. It is hidden and the key is saved within the call, with no frame
  // stepped before the checks.
  GameAction::JoystickReleased.Raise(Vec2(0, 1));
  EXPECT_FALSE(hint.activeSelf());
  EXPECT_EQ(store->GetInt(FirstRunHint::kSeenKey), 1);
  GameObject& again = world->CreateObject("Hint again");
  // Has neither a hand nor a rectangle, because the saved key alone must hide it on its first
  // frame.
  again.AddComponent<FirstRunHint>();
  Frames(1);
  EXPECT_FALSE(again.activeSelf()) << "a player who threw once is not taught again";
}

// A level replaced by another under the same holder is framed by its own walls, though the holder
// keeps the same number of children.
TEST_F(Hud, ANewLevelUnderTheHolderIsFramedByItsOwnWalls) {
  // Fixes a portrait view without opening a window, since how much of the level fits depends on
  // the screen's shape.
  world->Get<engine::RenderSystem>().SetScreenSizeWithoutWindow({540, 960});
  GameObject& miner = world->CreateObject("Miner");
  GameObject& cameraObject = world->CreateObject("Main Camera");
  cameraObject.AddComponent<engine::Camera>();
  GameObject& rig = world->CreateObject("Rig");
  auto& vcam = rig.AddComponent<engine::VirtualCamera>();
  vcam.follow = &miner;
  vcam.camera = &cameraObject;
  vcam.fixedEulerAngles = {57, 0, 0};
  auto& bounds = rig.AddComponent<CameraXZMaxPosition>();
  auto& framing = rig.AddComponent<CameraFraming>();
  GameObject& holder = world->CreateObject("Level Holder");
  framing.areas = {&holder};
  // Builds a level of two long walls at x = -halfWidth and x = halfWidth. They use the framing's
  // own wall layer, so they count as walls for it.
  const auto level = [&](float halfWidth) -> GameObject& {
    GameObject& root = world->CreateObject("Level", &holder);
    for (const float x : {-halfWidth, halfWidth}) {
      GameObject& wall = world->CreateObject("Wall", &root);
      wall.SetLayer(framing.wallLayer);
      // The box is one unit wide, so a half width of 4 gives walls spanning 3.5 to 4.5 on either
      // side.
      wall.transform().SetPosition({x, 0.5f, 0});
      wall.AddComponent<engine::BoxCollider>().size = {1, 1, 60};
    }
    return root;
  };
  GameObject& narrow = level(4);
  Frames(2);
  // A copy, because the same field is overwritten when the second level is framed.
  const Vec2 narrowX = bounds.X_MinMax;
  world->Destroy(&narrow);
  // Gives the destruction a frame to finish, so the narrow walls are gone before the wide level is
  // built.
  Frames(1);
  level(20);
  Frames(2);
  // The walls move outwards by 16 on each side. The limits need only move by more than 5, as their
  // exact place also depends on the camera's view.
  EXPECT_LT(bounds.X_MinMax.x, narrowX.x - 5);
  EXPECT_GT(bounds.X_MinMax.y, narrowX.y + 5);
}

}  // namespace
}  // namespace delve::game
