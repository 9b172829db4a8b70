// The shipped win-room templates and the fade clip, loaded as the game loads them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/animation/Animation.h"
#include "engine/animation/AnimationRegistration.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/Template.h"
#include "engine/physics/PhysicsRegistration.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/RenderRegistration.h"
#include "engine/tween/TweenAnimation.h"
#include "engine/tween/TweenRegistration.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UiRegistration.h"
#include "game/levels/LevelMap.h"
#include "game/winroom/ArtefactManager.h"
#include "game/winroom/ArtifactsInWinRoomManager.h"
#include "game/winroom/DoorOpener.h"
#include "game/winroom/DoorToWinInteraction.h"
#include "game/winroom/FadingAnimationEvents.h"
#include "game/winroom/WinRoomEntranceManager.h"
#include "game/winroom/WinRoomRegistration.h"
#include "tests/game/winroom/WinRoomFixture.h"
#include "tests/support/TempDir.h"

namespace delve::game {
namespace {

namespace fs = std::filesystem;
using engine::Vec3;
using testing::kPlayerLayer;
using testing::kPlayerMask;

const std::vector<std::string> kArtifactTags = {"Artifact_Crown", "Artifact_Goblet",
                                                "Artifact_Crystal"};

engine::ComponentRegistry& Registry() {
  static engine::ComponentRegistry registry = [] {
    engine::ComponentRegistry r;
    engine::RegisterPhysicsComponents(r);
    engine::RegisterRenderComponents(r);
    engine::RegisterUiComponents(r);
    engine::RegisterTweenComponents(r);
    engine::RegisterAnimationComponents(r);
    RegisterWinRoomComponents(r);
    return r;
  }();
  return registry;
}

// A copy of the assets this folder ships, with the project's settings and the artifact tags
// declared (whether or not project.json has them yet).
class WinRoomContent : public testing::WinRoomTest {
 protected:
  static void SetUpTestSuite() {
    const char* env = std::getenv("DELVE_ASSETS");
    source_ = env != nullptr ? fs::path(env) : fs::path("assets");
    const fs::path& source = source_;
    temp_ = std::make_unique<delve::test_support::TempDir>("winroom");
    root_ = temp_->path();
    for (const char* sub : {"templates/winroom", "animation/winroom"}) {
      fs::create_directories(root_ / sub);
      fs::copy(source / sub, root_ / sub, fs::copy_options::recursive);
    }
    nlohmann::json project = nlohmann::json::parse(std::ifstream(source / "project.json"));
    for (const std::string& tag : kArtifactTags) {
      if (std::find(project["tags"].begin(), project["tags"].end(), tag) == project["tags"].end())
        project["tags"].push_back(tag);
    }
    std::ofstream(root_ / "project.json") << project.dump();
  }
  static void TearDownTestSuite() { temp_.reset(); }

  void SetUp() override {
    WinRoomTest::SetUp();
    db = std::make_unique<engine::AssetDatabase>(root_, Registry());
    db->LoadSettings();
  }
  engine::GameObject& Place(const std::string& path, Vec3 at = Vec3(0)) {
    return engine::Instantiate(world, *db->LoadTemplate(path), at, engine::kIdentityRotation);
  }
  // A kinematic player body that walks to `to` over `frames` frames.
  engine::GameObject& PlayerBody(Vec3 at) {
    engine::GameObject& p = world.CreateObject("Player");
    p.SetLayer(kPlayerLayer);
    p.transform().SetPosition(at);
    p.AddComponent<engine::SphereCollider>().radius = 0.4f;
    p.AddComponent<engine::Rigidbody>().isKinematic = true;
    return p;
  }
  void Walk(engine::GameObject& body, Vec3 to, int frames) {
    const Vec3 from = body.transform().position();
    for (int i = 1; i <= frames; ++i) {
      body.transform().SetPosition(from + (to - from) * (static_cast<float>(i) / frames));
      world.Step(testing::kFrame);
    }
  }

  static inline std::unique_ptr<delve::test_support::TempDir> temp_;
  static inline fs::path root_;
  static inline fs::path source_;
  std::unique_ptr<engine::AssetDatabase> db;
};

// Where the game room places the win room, and the teleport its fade overlay is set to.
Vec3 SceneVec3(const nlohmann::json& v) {
  return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

TEST_F(WinRoomContent, TheWinRoomFitsTheTeleportAndShowsItsArtifactsByTag) {
  engine::Preferences::Of(world).SetInt("Artifact_Goblet", 1);
  Vec3 at(0);
  const nlohmann::json scene =
      nlohmann::json::parse(std::ifstream(source_ / "scenes" / "game.json"));
  for (const nlohmann::json& o : scene["objects"])
    if (o.value("template", "") == "templates/winroom/win_room.json") at = SceneVec3(o["position"]);
  engine::GameObject& room = Place("templates/winroom/win_room.json", at);
  engine::GameObject& overlay = Place("templates/winroom/fade_overlay.json");
  Frames(1);

  const auto* teleport = overlay.GetComponentInChildren<FadingAnimationEvents>();
  ASSERT_NE(teleport, nullptr);
  engine::GameObject* spot = room.FindChild("PlayerSpot");
  ASSERT_NE(spot, nullptr);
  EXPECT_NEAR(glm::length(spot->transform().position() - teleport->WinRoomPositionOfPlayer), 0,
              1e-4f);
  for (engine::GameObject* wall : {room.FindChild("WallLeft"), room.FindChild("WallRight")}) {
    ASSERT_NE(wall, nullptr);
    const float x = wall->transform().position().x;
    EXPECT_TRUE(x > teleport->Camera_X_MinMax.x - 1 && x < teleport->Camera_X_MinMax.y + 1);
    // Clear of the widest map a level may be, which spans x -128..128 (its walls included), by
    // more than the mine camera shows past a map's edge.
    EXPECT_LT(x + 0.2f, -0.5f * static_cast<float>(LevelMap::kMaxSide) - 10.0f);
  }

  auto* display = room.GetComponentInChildren<ArtifactsInWinRoomManager>();
  ASSERT_NE(display, nullptr);
  std::set<std::string> tags;
  for (const auto& artifact : display->artifacts) {
    ASSERT_TRUE(artifact);
    tags.insert(artifact->tag());
    EXPECT_NE(artifact->GetComponent<ArtefactManager>(), nullptr);
    EXPECT_EQ(artifact->activeSelf(), artifact->tag() == "Artifact_Goblet");
    // Hidden ones have not started moving; they take their hover base when first shown.
    EXPECT_EQ(artifact->GetComponent<ArtefactManager>()->HasStarted(), artifact->activeSelf());
    // Above its pedestal, which is solid: the player walks round it.
    EXPECT_GT(artifact->transform().position().y, 1.1f);
  }
  EXPECT_EQ(tags, std::set<std::string>(kArtifactTags.begin(), kArtifactTags.end()));

  // The player lands on the spot and walks forward into the entrance.
  int wins = 0;
  const engine::Subscription onLevelWon = GameAction::LevelWon.Subscribe([&] { ++wins; });
  engine::GameObject& player = PlayerBody(teleport->WinRoomPositionOfPlayer + Vec3(0, 0.5f, 0));
  Frames(2);
  EXPECT_EQ(wins, 0);
  engine::GameObject* entrance = room.FindChild("Entrance/Trigger");
  ASSERT_NE(entrance, nullptr);
  Walk(player, entrance->transform().position(), 60);
  EXPECT_EQ(wins, 1);
}

TEST_F(WinRoomContent, TheFadeOverlayTeleportsAtItsFirstFullyBlackFrame) {
  engine::GameObject& canvas = Place("templates/winroom/fade_overlay.json");
  engine::GameObject* overlay = canvas.FindChild("FadeOverlay");
  ASSERT_NE(overlay, nullptr);
  auto* group = overlay->GetComponent<engine::CanvasGroup>();
  auto* clipPlayer = overlay->GetComponent<engine::Animation>();
  ASSERT_TRUE(group && clipPlayer && clipPlayer->clip);
  EXPECT_EQ(clipPlayer->clip->Problem(), "");
  EXPECT_FALSE(group->blocksRaycasts);  // the overlay never takes the joystick's touches

  std::vector<std::string> raised;
  Vec3 target(0);
  const engine::Subscription onTelportPlayerWhenFaded =
      GameAction::TelportPlayerWhenFaded.Subscribe([&](Vec3 p) {
        raised.push_back("teleport");
        target = p;
      });
  const engine::Subscription onDisablePickaxeThrowing =
      GameAction::DisablePickaxeThrowing.Subscribe([&] { raised.push_back("disable"); });
  Frames(30);
  EXPECT_FLOAT_EQ(group->alpha, 0.0f);  // clear until the door asks
  EXPECT_TRUE(raised.empty());

  GameAction::DoFade.Raise();
  float before = 0.0f;
  int teleportFrames = 0;
  float maxAlpha = 0.0f;
  for (int frame = 0; frame < 120; ++frame) {
    const size_t count = raised.size();
    world.Step(testing::kFrame);
    maxAlpha = std::max(maxAlpha, group->alpha);
    if (raised.size() != count) {
      ++teleportFrames;
      EXPECT_LT(before, 1.0f);              // the frame before is not yet black
      EXPECT_FLOAT_EQ(group->alpha, 1.0f);  // the teleport's frame is
    }
    before = group->alpha;
  }
  EXPECT_EQ(teleportFrames, 1);
  EXPECT_EQ(raised, (std::vector<std::string>{"teleport", "disable"}));
  const auto* teleport = canvas.GetComponentInChildren<FadingAnimationEvents>();
  ASSERT_NE(teleport, nullptr);
  EXPECT_NEAR(glm::length(target - teleport->WinRoomPositionOfPlayer), 0, 1e-5f);
  EXPECT_FLOAT_EQ(maxAlpha, 1.0f);
  EXPECT_FLOAT_EQ(group->alpha, 0.0f);  // and faded back in
}

TEST_F(WinRoomContent, DoorsSlideOpenForThePlayerAndTheDoorToWinAsksForTheFade) {
  engine::GameObject& door = Place("templates/winroom/door.json", Vec3(0, 0, 10));
  engine::GameObject& toWin = Place("templates/winroom/door_to_win.json", Vec3(20, 0, 10));
  for (engine::GameObject* d : {&door, &toWin}) {
    auto* opener = d->GetComponentInChildren<DoorOpener>();
    ASSERT_NE(opener, nullptr);
    EXPECT_EQ(opener->PlayerLayerMask, kPlayerMask);
    ASSERT_TRUE(opener->doorAnim);
    EXPECT_EQ(&opener->doorAnim->gameObject(), d->FindChild("Panel"));
  }
  auto* touch = toWin.GetComponentInChildren<DoorToWinInteraction>();
  ASSERT_NE(touch, nullptr);
  EXPECT_EQ(touch->PlayerLayerMask, kPlayerMask);
  EXPECT_LT(touch->transform().position().z, 10.0f);  // in front of the door, on the -Z side
  int fades = 0;
  const engine::Subscription onDoFade = GameAction::DoFade.Subscribe([&] { ++fades; });

  engine::GameObject* panel = door.FindChild("Panel");
  // The panel sinks into the floor: sliding aside, it stood taller than the wall beside it.
  const float shut = panel->transform().position().y;
  engine::GameObject& player = PlayerBody(Vec3(0, 1, 4));
  Frames(2);
  Walk(player, Vec3(0, 1, 8.5f), 30);  // into the door's zone
  Frames(60);
  EXPECT_NEAR(panel->transform().position().y - shut, -2.7f, 1e-3f);
  Walk(player, Vec3(0, 1, 4), 30);  // and away: it closes
  Frames(60);
  EXPECT_NEAR(panel->transform().position().y, shut, 1e-3f);
  EXPECT_EQ(fades, 0);

  // Up to the door to win: it opens, and touching its front fades the screen.
  engine::GameObject* winPanel = toWin.FindChild("Panel");
  player.transform().SetPosition(Vec3(20, 1, 4));
  Frames(2);
  Walk(player, Vec3(20, 1, 9.2f), 40);
  EXPECT_EQ(fades, 1);
  Frames(60);
  EXPECT_NEAR(winPanel->transform().position().y, -2.7f, 1e-3f);
}

TEST_F(WinRoomContent, ArtifactTemplatesAreDistinctAndTagged) {
  std::set<std::string> names;
  for (const char* file : {"artifact_crown", "artifact_goblet", "artifact_crystal"}) {
    SCOPED_TRACE(file);
    engine::GameObject& a = Place(std::string("templates/winroom/") + file + ".json");
    EXPECT_EQ(a.tag().rfind("Artifact_", 0), 0u);
    EXPECT_NE(a.GetComponent<ArtefactManager>(), nullptr);
    EXPECT_GE(a.transform().childCount(), 3u);  // a shape of several parts
    names.insert(a.tag());
  }
  EXPECT_EQ(names.size(), 3u);
}

}  // namespace
}  // namespace delve::game
