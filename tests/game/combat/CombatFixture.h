/*
 * Gives combat tests a headless world with a tagged player, a hand-built monster and helpers that
 * step time in fixed frames. The monster's animator controller is made in code with known clip
 * lengths and event times, so tests can work out the frame on which a bite or a death should take
 * effect. The game's events are global, so they are cleared around each test, and a derived
 * fixture must call this SetUp() before it subscribes to anything.
 */
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/core/World.h"
#include "engine/particles/ParticleRegistration.h"
#include "engine/physics/BoxCollider.h"
#include "engine/storage/MemoryPreferenceStore.h"
#include "engine/storage/Preferences.h"
#include "game/combat/EnemiesAnimationEventsInvoker.h"
#include "game/combat/EnemyManager.h"
#include "game/core/GameAction.h"

namespace delve::game::testing {

inline constexpr float kFrame = 1.0f / 60.0f;
inline constexpr int kPickaxeLayer = 9;
// The layer as a bit mask: layer 9 gives 1 << 9 = 512.
inline constexpr int32_t kPickaxeMask = 1 << kPickaxeLayer;
inline constexpr float kBiteLength = 0.5f;
// Halfway through the bite clip, 15 frames after it starts.
inline constexpr float kBiteLands = 0.25f;
inline constexpr float kDeathLength = 0.4f;

// A monster's state machine with the three triggers, a bite that returns to running by itself,
// and clips whose events fall at known times.
inline std::shared_ptr<engine::AnimatorController> MonsterController() {
  auto c = std::make_shared<engine::AnimatorController>();
  c->name = "TestMonster";
  for (const char* name : {"run", "bite", "die"})
    c->parameters.push_back({name, engine::AnimatorParameterType::kTrigger});
  // Returns a reference to the clip just added. Use it before adding the next one, as is done with
  // bite below, because growing the list may move its elements.
  auto clip = [&](const char* name, float length, bool loop) -> engine::AnimationClip& {
    engine::AnimationClip& k = c->clips.emplace_back();
    k.name = name;
    k.length = length;
    k.loop = loop;
    return k;
  };
  clip("idle", 1.0f, true);
  clip("run", 0.5f, true);
  engine::AnimationClip& bite = clip("bite", kBiteLength, false);
  bite.events.push_back({kBiteLands, "InvokedHitByPlayer"});
  bite.events.push_back({kBiteLength, "AttackAnimationEnded"});
  clip("die", kDeathLength, false).events.push_back({kDeathLength, "InvokeDestroy"});
  // Each state has the same name as its clip, so renaming one means renaming the other.
  for (const char* name : {"idle", "run", "bite", "die"}) c->states.push_back({name, name});
  c->defaultState = "idle";
  auto on = [&](const char* from, const char* to, const char* trigger) {
    engine::AnimatorTransition t;
    t.from = from;
    t.to = to;
    t.conditions.push_back({trigger, engine::AnimatorConditionMode::kIf});
    c->transitions.push_back(t);
  };
  // Death can interrupt whatever state is playing; the other triggers work only from the state
  // named first.
  on("Any State", "die", "die");
  on("idle", "run", "run");
  on("run", "bite", "bite");
  engine::AnimatorTransition back;
  back.from = "bite";
  back.to = "run";
  // This transition has no condition: the exit time alone takes the monster out of the bite, so no
  // trigger has to be set.
  back.hasExitTime = true;
  back.exitTime = 1.0f;
  c->transitions.push_back(back);
  return c;
}

// Pointers to the parts of one monster, for direct access in tests. The world owns the objects, so
// they are valid only until the monster or the world is destroyed.
struct TestMonster {
  engine::GameObject* root = nullptr;
  engine::GameObject* model = nullptr;
  engine::GameObject* plane = nullptr;
  EnemyManager* manager = nullptr;
  engine::Animator* animator = nullptr;
  EnemiesAnimationEventsInvoker* invoker = nullptr;
};

// A clean hub and store, a headless world and the player's object.
class CombatTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The registry is global and the fixture is shared by several suites, so the static keeps
    // registration to one run per process.
    static const bool registered = [] {
      engine::RegisterParticleComponents(engine::ComponentRegistry::Global());
      return true;
    }();
    (void)registered;
  }
  void SetUp() override {
    GameAction::ClearAll();
    player = &world.CreateObject("Player");
    player->SetTag("Player_Transform");
  }
  // Drops handlers that capture the fixture before its members are destroyed.
  void TearDown() override { GameAction::ClearAll(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Step(kFrame);
  }
  // Adds a half to round to the nearest frame: 0.25 s gives 15.5, cut to 15. Without it, a product
  // just under 36 would be cut to 35.
  void Seconds(float s) { Frames(static_cast<int>(s * 60.0f + 0.5f)); }

  // Root with the manager, its marker plane, and a model child with the animator and invoker.
  // No navigation agent: the rules here do not depend on moving.
  TestMonster Monster(engine::Vec3 at, const std::string& name = "Monster") {
    // The parts are linked by hand, as a template would do it: the manager gets its mask and
    // plane, and the animator its own new controller, so monsters share no animation data.
    TestMonster m;
    m.root = &world.CreateObject(name);
    m.root->transform().SetPosition(at);
    m.plane = &world.CreateObject("Plane", m.root);
    m.manager = &m.root->AddComponent<EnemyManager>();
    m.manager->PickaxeLayerMask = kPickaxeMask;
    m.manager->EnemyPlane = m.plane;
    m.model = &world.CreateObject("Model", m.root);
    m.animator = &m.model->AddComponent<engine::Animator>();
    m.animator->controller = MonsterController();
    m.invoker = &m.model->AddComponent<EnemiesAnimationEventsInvoker>();
    return m;
  }

  // An object with a collider on `layer`, for handing to trigger callbacks.
  engine::Collider& Toucher(int layer, const std::string& name = "Toucher") {
    engine::GameObject& o = world.CreateObject(name);
    o.SetLayer(layer);
    // It gets no Rigidbody; the collider is meant to be passed to a callback, not to cause a
    // contact by moving.
    return o.AddComponent<engine::BoxCollider>();
  }

  // The fixed seed makes the world's random choices repeat from run to run.
  engine::World world{engine::WorldOptions{.seed = 1, .headless = true}};
  engine::GameObject* player = nullptr;
};

}  // namespace delve::game::testing
