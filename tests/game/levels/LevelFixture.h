#pragma once
// Small scenes for the level tests: a level root with LevelParameters, a container, and blocks as
// grandchildren; colour rows with distinct colours; stand-ins for the pickaxe's damage component
// (another subsystem, reached by its registered name as in the game).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/animation/AnimationRegistration.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Template.h"
#include "engine/core/World.h"
#include "engine/navigation/NavigationRegistration.h"
#include "engine/particles/ParticleRegistration.h"
#include "engine/physics/PhysicsRegistration.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderRegistration.h"
#include "engine/storage/MemoryPreferenceStore.h"
#include "engine/storage/Preferences.h"
#include "engine/tween/TweenRegistration.h"
#include "engine/ui/UiRegistration.h"
#include "game/combat/CombatRegistration.h"
#include "game/core/CoreRegistration.h"
#include "game/core/GameAction.h"
#include "game/core/IPickaxeDamage.h"
#include "game/economy/EconomyRegistration.h"
#include "game/levels/LevelRegistration.h"
#include "game/mine/LevelParameters.h"
#include "game/mine/MineralManager.h"
#include "game/presentation/CameraXZMaxPosition.h"
#include "game/presentation/PresentationRegistration.h"
#include "game/winroom/WinRoomRegistration.h"

namespace delve::game::testing {

// Stand-in for the pickaxe's reflection component: only its damage matters to a block.
class PickAxeReflection : public engine::Component, public IPickaxeDamage {
 public:
  int32_t DamageOnHit = 1;
  int32_t GetDamage() const override { return DamageOnHit; }
};

inline void RegisterAll() {
  static bool done = false;
  if (done) return;
  done = true;
  auto& r = engine::ComponentRegistry::Global();
  engine::RegisterPhysicsComponents(r);
  engine::RegisterRenderComponents(r);
  engine::RegisterTweenComponents(r);
  engine::RegisterUiComponents(r);
  RegisterCoreTypes(r);
  RegisterLevelComponents(r);
  r.Component<PickAxeReflection>("PickAxeReflection")
      .Field("DamageOnHit", &PickAxeReflection::DamageOnHit);
  engine::RegisterParticleComponents(r);
  RegisterPresentationComponents(r);
  RegisterEconomyComponents(r);
  RegisterWinRoomComponents(r);
  // Monster templates named by the shipped levels.
  engine::RegisterNavigationComponents(r);
  engine::RegisterAnimationComponents(r);
  RegisterCombatComponents(r);
}

// Row i (1-based) has the colour (i / 10, 0, 0).
inline std::vector<MaterialDurability> Rows(int count) {
  std::vector<MaterialDurability> rows;
  for (int i = 1; i <= count; ++i)
    rows.push_back(
        {std::make_shared<engine::Material>("lit", engine::Color{i / 10.0f, 0, 0, 1}), i});
  return rows;
}

// The row number a material came from (see Rows), 0 for anything else.
inline int RowOf(const engine::Material& m) { return static_cast<int>(m.color().r * 10.0f + 0.5f); }

inline std::shared_ptr<const engine::Template> MakeTemplate(const std::string& name,
                                                            nlohmann::json json) {
  return std::make_shared<const engine::Template>(name, std::move(json), nullptr);
}

inline std::shared_ptr<const engine::Template> GemTemplate() {
  return MakeTemplate(
      "gem", {{"name", "Gem"},
              {"tag", "Gem"},
              {"layer", 12},
              {"components", nlohmann::json::array({{{"type", "SphereCollider"}, {"radius", 0.1}},
                                                    {{"type", "Rigidbody"}}})}});
}

class LevelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAll();
    GameAction::ClearAll();
  }

  // Root "Level" (LevelParameters, not started yet) / "Minerals".
  LevelParameters& MakeLevel(int rows = 5) {
    root_ = &world.CreateObject("Level");
    LevelParameters& level = root_->AddComponent<LevelParameters>();
    level.ColorDurabilityList = Rows(rows);
    level.CountOfMonstersOnLevel = 0;
    container_ = &world.CreateObject("Minerals", root_);
    return level;
  }

  MineralManager& AddBlock(int durability, engine::Vec3 position = {0, 0.5f, 0}) {
    engine::GameObject& o = world.CreateObject("Block", container_);
    o.SetLayer(11);
    o.transform().SetPosition(position);
    o.AddComponent<engine::MeshRenderer>();
    MineralManager& block = o.AddComponent<MineralManager>();
    block.HitCountBeforeDestroy = durability;
    return block;
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world.Step(1.0f / 60.0f);
  }

  engine::World world{engine::WorldOptions{.seed = 7, .headless = true}};
  engine::GameObject* root_ = nullptr;
  engine::GameObject* container_ = nullptr;
};

}  // namespace delve::game::testing
