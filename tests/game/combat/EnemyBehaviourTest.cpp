// A monster's states through its start delay, chase, bite and death, driven by its clips' events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/core/Ref.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/particles/ParticleSystem.h"
#include "tests/game/combat/CombatFixture.h"

namespace delve::game {
namespace {

using engine::Vec3;
using State = EnemyManager::EEnemyState;
using testing::kPickaxeLayer;

class EnemyBehaviour : public testing::CombatTest {
 protected:
  void SetUp() override {
    CombatTest::SetUp();
    subs.Add(GameAction::EnemyCreated.Subscribe(
        [this](engine::GameObject* m) { created.push_back(m); }));
    subs.Add(
        GameAction::EnemyDeath.Subscribe([this](engine::GameObject* m) { deaths.push_back(m); }));
    subs.Add(GameAction::PlayerHitByEnemy.Subscribe([this](Vec3 p) { bites.push_back(p); }));
  }
  // Frames until the start delay (1.5 s) has run out, stopping on the frame it does.
  void UntilChasing(const testing::TestMonster& m) {
    for (int i = 0; i < 200 && m.manager->enemyState == State::IDLE; ++i) Frames(1);
  }

  std::vector<engine::GameObject*> created;
  std::vector<engine::GameObject*> deaths;
  std::vector<Vec3> bites;
  engine::SubscriptionSet subs;
};

TEST_F(EnemyBehaviour, WaitsItsDelayThenChasesAndBitesWhenClose) {
  player->transform().SetPosition(Vec3(6, 0, 0));
  testing::TestMonster m = Monster(Vec3(0));
  Frames(1);
  ASSERT_EQ(created, std::vector<engine::GameObject*>{m.root});
  EXPECT_FALSE(m.plane->activeSelf());
  EXPECT_EQ(m.manager->player.get(), player);
  EXPECT_EQ(m.manager->enemyState, State::IDLE);

  Seconds(1.4f);
  EXPECT_EQ(m.manager->enemyState, State::IDLE);
  Seconds(0.2f);
  EXPECT_EQ(m.manager->enemyState, State::CHASING);
  Frames(1);
  EXPECT_EQ(m.animator->currentStateName(), "run");
  // It faces the player at once with the default turning factor.
  EXPECT_NEAR(m.root->transform().forward().x, 1.0f, 1e-4f);

  // The player walks up: below the attack distance the monster bites.
  player->transform().SetPosition(Vec3(0.9f, 0, 0));
  Frames(1);
  EXPECT_EQ(m.manager->enemyState, State::ATTACK);
  Seconds(testing::kBiteLands + 0.05f);
  ASSERT_EQ(bites.size(), 1u);
  EXPECT_NEAR(glm::length(bites[0] - m.model->transform().position()), 0.0f, 1e-5f);
  // The bite lands even though the player has gone; at the clip's end it chases again.
  player->transform().SetPosition(Vec3(8, 0, 0));
  Seconds(testing::kBiteLength);
  EXPECT_EQ(bites.size(), 1u);
  EXPECT_EQ(m.manager->enemyState, State::CHASING);
  Frames(2);
  EXPECT_EQ(m.animator->currentStateName(), "run");
}

TEST_F(EnemyBehaviour, APickaxeDuringTheStartDelayKillsAndTheDelayThenDoesNothing) {
  player->transform().SetPosition(Vec3(6, 0, 0));
  testing::TestMonster m = Monster(Vec3(0));
  // The shrink-away outlasts the start delay, so the delay's end meets a dead monster.
  m.invoker->ScaleDuration = 2.0f;
  const engine::Ref<engine::GameObject> root(m.root);
  Frames(1);
  m.manager->OnTriggerEnter(Toucher(0, "Wall"));
  EXPECT_EQ(m.manager->enemyState, State::IDLE) << "only the pickaxe layers kill";
  m.manager->OnTriggerEnter(Toucher(kPickaxeLayer, "Pickaxe"));
  EXPECT_EQ(m.manager->enemyState, State::DEAD);
  EXPECT_TRUE(m.manager->IsDead());
  Frames(1);
  EXPECT_EQ(m.animator->currentStateName(), "die");
  Seconds(2.0f);
  ASSERT_TRUE(root) << "still shrinking";
  EXPECT_EQ(m.manager->enemyState, State::DEAD);
  EXPECT_FALSE(m.animator->IsTriggerSet("run"));
  // The death clip ended: the root is announced gone and is on its way out.
  EXPECT_EQ(deaths, std::vector<engine::GameObject*>{m.root});
  Seconds(0.5f);
  EXPECT_FALSE(root) << "destroyed once shrunk";
}

TEST_F(EnemyBehaviour, AlreadyCloseWhenTheDelayEndsItBitesOnTheNextFrame) {
  player->transform().SetPosition(Vec3(0.5f, 0, 0));
  testing::TestMonster m = Monster(Vec3(0));
  Frames(1);
  UntilChasing(m);
  EXPECT_EQ(m.manager->enemyState, State::CHASING);
  Frames(1);
  EXPECT_EQ(m.manager->enemyState, State::ATTACK);
}

TEST_F(EnemyBehaviour, TheAttackDistanceIsMeasuredInThreeDimensions) {
  struct Case {
    Vec3 player;
    State expected;
  };
  // A ledge: a small horizontal gap but a height that brings the distance to the limit keeps it
  // chasing; only strictly below the limit does it bite.
  for (const Case& c :
       {Case{Vec3(0.0f, 1.0f, 0.0f), State::CHASING}, Case{Vec3(0.5f, 0.9f, 0.0f), State::CHASING},
        Case{Vec3(0.0f, 0.99f, 0.0f), State::ATTACK},
        Case{Vec3(0.0f, 0.0f, 0.99f), State::ATTACK}}) {
    SCOPED_TRACE(std::to_string(c.player.x) + "," + std::to_string(c.player.y));
    player->transform().SetPosition(c.player);
    testing::TestMonster m = Monster(Vec3(0));
    Frames(1);
    UntilChasing(m);
    Frames(1);
    EXPECT_EQ(m.manager->enemyState, c.expected);
    world.Destroy(m.root);
    Frames(1);
  }
}

// Killed, a monster keeps no speed: nothing that resumes its agent afterwards moves it on.
TEST_F(EnemyBehaviour, ADeadMonsterKeepsNoAgentSpeed) {
  player->transform().SetPosition(Vec3(6, 0, 0));
  testing::TestMonster m = Monster(Vec3(0));
  auto& agent = m.root->AddComponent<engine::NavMeshAgent>();
  agent.speed = 3.5f;
  Frames(1);
  UntilChasing(m);
  ASSERT_EQ(m.manager->enemyState, State::CHASING);
  m.manager->OnTriggerEnter(Toucher(kPickaxeLayer, "Pickaxe"));
  ASSERT_EQ(m.manager->enemyState, State::DEAD);
  EXPECT_EQ(agent.speed, 0.0f);
  EXPECT_TRUE(agent.isStopped());
}

TEST_F(EnemyBehaviour, ABiteEndingAfterDeathLeavesItDead) {
  player->transform().SetPosition(Vec3(0.5f, 0, 0));
  testing::TestMonster m = Monster(Vec3(0));
  Frames(1);
  UntilChasing(m);
  Frames(1);
  ASSERT_EQ(m.manager->enemyState, State::ATTACK);
  m.manager->OnTriggerEnter(Toucher(kPickaxeLayer, "Pickaxe"));
  m.invoker->AttackAnimationEnded();
  EXPECT_EQ(m.manager->enemyState, State::DEAD);
  m.manager->SetChase();
  EXPECT_EQ(m.manager->enemyState, State::DEAD);
}

TEST_F(EnemyBehaviour, ASecondPickaxeReplaysTheDeathAndEachClipEndAnnouncesIt) {
  player->transform().SetPosition(Vec3(6, 0, 0));
  testing::TestMonster m = Monster(Vec3(2, 0, 3));
  auto& effect = m.root->AddComponent<engine::ParticleSystem>();
  effect.playOnAwake = false;
  effect.looping = false;
  effect.duration = 0.05f;
  effect.rateOverTime = 0;
  effect.bursts = {{0.0f, 5}};
  m.manager->ParticlesOnDeath = &effect;
  m.invoker->ParticlesOnDeath = std::make_shared<engine::Template>(
      "test/death_burst.json", nlohmann::json{{"name", "DeathBurst"}}, nullptr);
  Frames(1);

  engine::Collider& pickaxe = Toucher(kPickaxeLayer, "Pickaxe");
  m.manager->OnTriggerEnter(pickaxe);
  Frames(1);
  EXPECT_EQ(effect.particleCount(), 5);
  Seconds(testing::kDeathLength / 2);
  effect.Clear();
  m.manager->OnTriggerEnter(pickaxe);  // halfway through the death clip
  Frames(1);
  EXPECT_EQ(effect.particleCount(), 5) << "the death effect plays again";
  // The clip started over, so its end comes a full clip length after the second touch.
  Seconds(testing::kDeathLength - 0.1f);
  EXPECT_TRUE(deaths.empty());
  Seconds(0.15f);
  ASSERT_EQ(deaths, std::vector<engine::GameObject*>{m.root});

  // Shrinks to nothing over ScaleDuration and is destroyed then; the burst stays.
  engine::GameObject* burst = world.FindByName("DeathBurst");
  ASSERT_NE(burst, nullptr);
  EXPECT_NEAR(glm::length(burst->transform().position() -
                          (m.model->transform().position() + Vec3(0, 1.5f, 0))),
              0.0f, 1e-4f);
  EXPECT_EQ(burst->transform().parent(), nullptr);
  engine::Ref<engine::GameObject> root(m.root);
  Seconds(0.25f);
  ASSERT_TRUE(root);
  const float halfway = root->transform().localScale().x;
  EXPECT_GT(halfway, 0.05f);
  EXPECT_LT(halfway, 0.95f);
  Seconds(0.3f);
  EXPECT_FALSE(root);
  EXPECT_NE(world.FindByName("DeathBurst"), nullptr);
  EXPECT_EQ(deaths.size(), 1u);
}

}  // namespace
}  // namespace delve::game
