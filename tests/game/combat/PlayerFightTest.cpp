// The player's hearts, target choice and fight mode, with the hearts UI built as the HUD has it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "game/combat/PlayerFightMonstersManager.h"
#include "tests/game/combat/CombatFixture.h"

namespace delve::game {
namespace {

using engine::GameObject;
using engine::Vec3;
using Fighting = PlayerFightMonstersManager::EFightingState;

// The fixture records what the fight component raises: targets keeps the payload of each
// FightModeEnabled, null included, and log keeps the order of the events by name. "enabled"
// arrives on every fighting frame, so tests clear log just before a step whose exact sequence they
// compare.
class PlayerFight : public testing::CombatTest {
 protected:
  void SetUp() override {
    CombatTest::SetUp();
    // The hearts tree has to be in the world before the frame that ends SetUp, because the tests
    // expect the component to have found its hearts and hidden the panel by then.
    BuildHearts();
    fight = &player->AddComponent<PlayerFightMonstersManager>();
    fight->ParticlesOnDeath = std::make_shared<engine::Template>(
        "test/player_burst.json",
        nlohmann::json{{"name", "PlayerBurst"}, {"components", {{{"type", "ParticleSystem"}}}}},
        nullptr);
    subs.Add(GameAction::FightModeEnabled.Subscribe([this](GameObject* target) {
      targets.push_back(target);
      log.push_back("enabled");
    }));
    subs.Add(GameAction::FightModeDisabled.Subscribe([this] { log.push_back("disabled"); }));
    subs.Add(GameAction::LevelFailed.Subscribe([this] { log.push_back("failed"); }));
    subs.Add(GameAction::ChangeColorOfPickaxeTrail.Subscribe([this](engine::Color c) {
      // Any other colour is logged as "?", so it breaks an exact comparison instead of going
      // unnoticed.
      log.push_back(c == engine::Color::Red()     ? "red"
                    : c == engine::Color::White() ? "white"
                                                  : "?");
    }));
    Frames(1);
  }

  // Panel > foreground holder with three hearts (alpha groups) and a background holder whose
  // three slots carry an effect each.
  void BuildHearts() {
    GameObject& canvas = world.CreateObject("HUD");
    canvas.AddComponent<engine::Canvas>();
    panel = &world.CreateObject("Hearts", &canvas);
    panel->SetTag("UI_Hearts");
    panel->AddComponent<engine::RectTransform>();
    GameObject& back = world.CreateObject("Back", panel);
    back.SetTag("UI_Hearts_Background");
    back.AddComponent<engine::RectTransform>();
    GameObject& front = world.CreateObject("Front", panel);
    front.SetTag("UI_Hearts_Foreground");
    front.AddComponent<engine::RectTransform>();
    for (int i = 0; i < 3; ++i) {
      GameObject& slot = world.CreateObject("Slot" + std::to_string(i), &back);
      slot.AddComponent<engine::RectTransform>();
      auto& effect = slot.AddComponent<engine::ParticleSystem>();
      // With awake play, looping and the steady rate all off, particles can come only from the
      // burst, so a count of 3 means that the effect was played once.
      effect.playOnAwake = false;
      effect.looping = false;
      effect.rateOverTime = 0;
      effect.bursts = {{0.0f, 3}};
      // effects[i] belongs to slot i, while the component's background list starts with the
      // holder. Slot i is therefore entry i + 1 there: entry 3 is effects[2].
      effects.push_back(&effect);
      GameObject& heart = world.CreateObject("Heart" + std::to_string(i), &front);
      heart.AddComponent<engine::RectTransform>();
      groups.push_back(&heart.AddComponent<engine::CanvasGroup>());
      hearts.push_back(&heart);
    }
    // A hidden slot is no heart: only active ones count.
    GameObject& spare = world.CreateObject("Spare", &back);
    spare.AddComponent<engine::RectTransform>();
    spare.AddComponent<engine::ParticleSystem>().playOnAwake = false;
    // If this slot were counted, the background list would have five entries instead of four.
    spare.SetActive(false);
  }

  // The frame lets the monster start and announce itself, so monsters are listed in the order of
  // the calls and the fight component has already reacted when this returns.
  testing::TestMonster MonsterAt(Vec3 at, const std::string& name) {
    testing::TestMonster m = Monster(at, name);
    Frames(1);
    return m;
  }
  float Alpha(int i) const { return groups[static_cast<size_t>(i)]->alpha; }
  float Scale(int i) const { return hearts[static_cast<size_t>(i)]->transform().localScale().x; }

  PlayerFightMonstersManager* fight = nullptr;
  GameObject* panel = nullptr;
  std::vector<GameObject*> hearts;
  std::vector<engine::CanvasGroup*> groups;
  std::vector<engine::ParticleSystem*> effects;
  std::vector<GameObject*> targets;
  std::vector<std::string> log;
  engine::SubscriptionSet subs;
};

TEST_F(PlayerFight, FindsItsHeartsAndHidesThemUntilAMonsterComes) {
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_EQ(fight->CurrentHP, 3);
  ASSERT_EQ(fight->foregroundHearts.size(), 3u);
  // The background holder first, then its slots; each entry's first effect in its subtree.
  ASSERT_EQ(fight->backgroundHearts.size(), 4u);
  ASSERT_EQ(fight->HeartsParticles.size(), 4u);
  EXPECT_EQ(fight->HeartsParticles[0].get(), effects[0]);
  EXPECT_EQ(fight->HeartsParticles[3].get(), effects[2]);
  EXPECT_EQ(fight->FightingState, Fighting::OFF);
  EXPECT_TRUE(targets.empty());

  testing::TestMonster m = MonsterAt(Vec3(0, 0, 4), "A");
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_EQ(fight->FightingState, Fighting::ON);
  // At least two, not exactly two: the target announcement can add further "enabled" entries after
  // the first pair.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0], "enabled");
  EXPECT_EQ(log[1], "red");
  EXPECT_EQ(targets.front(), m.root);
  EXPECT_TRUE(m.plane->activeSelf());
  // Hearts and their background slots pop in from nothing in 0.1 s.
  const auto slotScale = [&](int i) {
    return effects[static_cast<size_t>(i)]->transform().localScale().x;
  };
  for (int i = 0; i < 3; ++i) {
    EXPECT_LT(Scale(i), 0.5f) << i;
    EXPECT_LT(slotScale(i), 0.5f) << i;
  }
  // Together with the frame already run, this outlasts the 0.1 s pop-in, so the scales must have
  // reached exactly 1.
  Seconds(0.15f);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(Scale(i), 1.0f) << i;
    EXPECT_FLOAT_EQ(slotScale(i), 1.0f) << i;
  }
  // The target is announced every frame while fighting.
  const size_t before = targets.size();
  Frames(3);
  EXPECT_EQ(targets.size(), before + 3);
}

// A and B are both 3 away from the player and C is 5 away, so distance alone can't separate A from
// B and the earlier one has to win.
TEST_F(PlayerFight, TheNearestLivingMonsterIsTheTargetTiesKeepTheFirstAndTheDyingKeepTheirMarker) {
  testing::TestMonster a = MonsterAt(Vec3(3, 0, 0), "A");
  testing::TestMonster b = MonsterAt(Vec3(0, 0, -3), "B");  // as near as A, created later
  testing::TestMonster c = MonsterAt(Vec3(0, 0, 5), "C");
  Frames(1);
  EXPECT_EQ(targets.back(), a.root);
  EXPECT_TRUE(a.plane->activeSelf());
  EXPECT_FALSE(b.plane->activeSelf());
  EXPECT_FALSE(c.plane->activeSelf());

  // OnHitAction starts the dying, but EnemyDeath is raised only when the death clip ends. A thus
  // stays in the list while no longer being eligible as a target.
  a.manager->OnHitAction();
  Frames(1);
  EXPECT_EQ(targets.back(), b.root);
  EXPECT_TRUE(a.plane->activeSelf()) << "a dying target keeps its marker";
  EXPECT_TRUE(b.plane->activeSelf());

  b.manager->OnHitAction();
  c.manager->OnHitAction();
  Frames(1);
  EXPECT_EQ(targets.back(), nullptr) << "only dying monsters are listed";
  EXPECT_EQ(fight->FightingState, Fighting::ON);
  EXPECT_TRUE(b.plane->activeSelf());
  // C was never the target while alive, so it has no marker to keep, unlike A and B.
  EXPECT_FALSE(c.plane->activeSelf());

  log.clear();
  // The events are raised by hand to empty the list one monster at a time. Removing A and B leaves
  // C listed, so fight mode stays on until the last removal.
  GameAction::EnemyDeath.Raise(a.root);
  GameAction::EnemyDeath.Raise(player);  // not listed: nothing removed
  GameAction::EnemyDeath.Raise(b.root);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(panel->activeSelf());
  GameAction::EnemyDeath.Raise(c.root);
  EXPECT_EQ(log, (std::vector<std::string>{"disabled", "white"}));
  EXPECT_EQ(fight->FightingState, Fighting::OFF);
  EXPECT_FALSE(panel->activeSelf());
}

// The marker under the target is the fight component's own choice: it follows the nearest monster
// even when nobody listens to the announcement.
TEST_F(PlayerFight, TheTargetMarkerFollowsTheNearestMonsterWithNoListener) {
  // This drops the fixture's own handlers, so the marker can't depend on anything they do.
  subs.Clear();
  testing::TestMonster a = MonsterAt(Vec3(3, 0, 0), "A");
  testing::TestMonster b = MonsterAt(Vec3(0, 0, 5), "B");
  Frames(1);
  EXPECT_TRUE(a.plane->activeSelf());
  EXPECT_FALSE(b.plane->activeSelf());
  // A goes from 3 to 9 away while B stays at 5, so the target changes. A living monster loses its
  // marker at that point, whereas a dying one keeps it.
  a.root->transform().SetPosition(Vec3(9, 0, 0));
  Frames(1);
  EXPECT_FALSE(a.plane->activeSelf());
  EXPECT_TRUE(b.plane->activeSelf());
}

TEST_F(PlayerFight, ThreeBitesTakeHeartsTwoOneZeroAndTheThirdFailsTheLevel) {
  // Away from the origin, so the position check on the burst can tell the player's place from a
  // default one.
  player->transform().SetPosition(Vec3(1, 0, 2));
  MonsterAt(Vec3(0, 0, 4), "A");
  // Lets the pop-in finish first, so the scales read after the bite come from the lost heart's own
  // animation.
  Seconds(0.2f);
  log.clear();

  GameAction::PlayerHitByEnemy.Raise(Vec3(50, 0, 50));  // far away: it costs a heart all the same
  EXPECT_EQ(fight->CurrentHP, 2);
  Frames(1);
  // The health left after the bite picks the effect: 3 - 1 = 2, and entry 2 is the second slot
  // because the holder is entry 0. The foreground list has no such offset, so the heart that fades
  // is index 2, the third one.
  EXPECT_EQ(effects[1]->particleCount(), 3) << "entry 2 of the background list is the second slot";
  EXPECT_EQ(effects[2]->particleCount(), 0);
  // About 0.57 s after the bite the heart is enlarged but still opaque. The next wait takes it
  // past 0.7 s, where alpha is 0, and the one after that checks that its scale has returned to 1
  // for a later pop-in.
  Seconds(0.55f);
  EXPECT_GT(Scale(2), 1.15f) << "the lost heart swells";
  EXPECT_FLOAT_EQ(Alpha(2), 1.0f);
  Seconds(0.2f);
  EXPECT_FLOAT_EQ(Alpha(2), 0.0f) << "and is gone 0.7 s after the bite";
  Seconds(0.6f);
  EXPECT_NEAR(Scale(2), 1.0f, 1e-4f);
  EXPECT_FLOAT_EQ(Alpha(1), 1.0f);

  GameAction::PlayerHitByEnemy.Raise(Vec3(0));
  Seconds(1.0f);
  EXPECT_FLOAT_EQ(Alpha(1), 0.0f);
  EXPECT_FLOAT_EQ(Alpha(0), 1.0f);
  EXPECT_EQ(world.FindByName("PlayerBurst"), nullptr);
  EXPECT_EQ(fight->FightingState, Fighting::ON);

  log.clear();
  GameAction::PlayerHitByEnemy.Raise(Vec3(0));
  EXPECT_EQ(fight->CurrentHP, 0);
  EXPECT_EQ(fight->FightingState, Fighting::DEAD);
  // No frame runs between the clear and the bite, so these are the bite's own events, in order.
  // Death adds no "white", unlike the end of a fight whose last monster is gone.
  EXPECT_EQ(log, (std::vector<std::string>{"disabled", "failed"}));
  GameObject* burst = world.FindByName("PlayerBurst");
  ASSERT_NE(burst, nullptr);
  EXPECT_NEAR(glm::length(burst->transform().position() - Vec3(1, 0, 2)), 0.0f, 1e-5f);
  EXPECT_TRUE(burst->GetComponent<engine::ParticleSystem>()->isPlaying());
  Seconds(1.0f);
  EXPECT_FLOAT_EQ(Alpha(0), 0.0f);

  log.clear();
  GameAction::PlayerHitByEnemy.Raise(Vec3(0));
  EXPECT_EQ(fight->CurrentHP, 0);
  EXPECT_TRUE(log.empty()) << "a fourth bite is ignored";
}

TEST_F(PlayerFight, AMonsterAtOneHeartPopsAllHeartsInButOnlyTheLastOneShows) {
  testing::TestMonster a = MonsterAt(Vec3(0, 0, 4), "A");
  GameAction::PlayerHitByEnemy.Raise(Vec3(0));
  // Two bites without a frame between them still cost two hearts, 3 to 1, and their fades overlap.
  // The wait lets both finish before the panel is hidden.
  GameAction::PlayerHitByEnemy.Raise(Vec3(0));
  Seconds(1.5f);
  GameAction::EnemyDeath.Raise(a.root);
  EXPECT_FALSE(panel->activeSelf());

  MonsterAt(Vec3(0, 0, 6), "B");
  EXPECT_TRUE(panel->activeSelf());
  Seconds(0.2f);
  // Scale and alpha are separate: the pop-in restores the scale of lost hearts too, and only their
  // alpha of 0 keeps them out of sight.
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(Scale(i), 1.0f);
  EXPECT_FLOAT_EQ(Alpha(0), 1.0f);
  EXPECT_FLOAT_EQ(Alpha(1), 0.0f);
  EXPECT_FLOAT_EQ(Alpha(2), 0.0f);
}

TEST_F(PlayerFight, TheWinRoomEndsFightingButABiteThatStillArrivesCounts) {
  MonsterAt(Vec3(0, 0, 4), "A");
  log.clear();
  GameAction::DisablePickaxeThrowing.Raise();
  EXPECT_EQ(log, std::vector<std::string>{"disabled"});
  EXPECT_FALSE(fight->CanStillFight);
  EXPECT_EQ(fight->FightingState, Fighting::OFF);
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_EQ(fight->AliveEnemies.size(), 1u) << "the list is kept";

  log.clear();
  // Nearer than A, 3 against 4, so it would become the target if fighting were still possible.
  // Instead it is neither listed nor marked.
  testing::TestMonster late = MonsterAt(Vec3(0, 0, 3), "Late");
  Frames(2);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(fight->AliveEnemies.size(), 1u);
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_FALSE(late.plane->activeSelf());

  GameAction::PlayerHitByEnemy.Raise(Vec3(0));
  EXPECT_EQ(fight->CurrentHP, 2);
  EXPECT_FALSE(panel->activeSelf());
}

TEST_F(PlayerFight, StopsListeningWhenDestroyed) {
  // Only the component is destroyed, not the player, and the following frame lets the removal take
  // effect.
  world.Destroy(fight);
  Frames(1);
  // These two share a payload type and so fit one list. The fight mode events are left out because
  // the fixture itself still subscribes to them.
  for (auto* event : {&GameAction::EnemyCreated, &GameAction::EnemyDeath}) {
    EXPECT_EQ(event->RegistrationCount(), 0u);
  }
  EXPECT_EQ(GameAction::PlayerHitByEnemy.RegistrationCount(), 0u);
  EXPECT_EQ(GameAction::DisablePickaxeThrowing.RegistrationCount(), 0u);
}

}  // namespace
}  // namespace delve::game
