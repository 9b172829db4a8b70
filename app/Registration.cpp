/*
 * Fills the tables through which assets, tweens and physics find the program's types and rules.
 * The component registry is global and is filled once per process, while the alpha accessors and
 * layer rules belong to one world and are set for each. Session registers the types before it
 * loads assets or creates its world, and calls the other two once the world exists.
 */
#include "app/Registration.h"

#include "engine/animation/AnimationRegistration.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/camera/CameraRegistration.h"
#include "engine/core/World.h"
#include "engine/navigation/NavigationRegistration.h"
#include "engine/particles/ParticleRegistration.h"
#include "engine/physics/PhysicsRegistration.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/RenderRegistration.h"
#include "engine/tween/TweenAlpha.h"
#include "engine/tween/TweenRegistration.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRegistration.h"
#include "game/analytics/AnalyticsRegistration.h"
#include "game/boot/BootRegistration.h"
#include "game/combat/CombatRegistration.h"
#include "game/core/CoreRegistration.h"
#include "game/economy/EconomyRegistration.h"
#include "game/levels/LevelRegistration.h"
#include "game/pickaxes/PickaxesRegistration.h"
#include "game/player/PlayerRegistration.h"
#include "game/presentation/PresentationRegistration.h"
#include "game/winroom/WinRoomRegistration.h"

namespace delve::app {

void RegisterAllTypes() {
  // The registry outlives a single Session, so a second one in the same process must not register
  // everything again. The flag is a plain bool without a lock, so calls are expected from one
  // thread at a time.
  static bool done = false;
  if (done) return;
  done = true;
  engine::ComponentRegistry& registry = engine::ComponentRegistry::Global();
  engine::RegisterPhysicsComponents(registry);
  engine::RegisterNavigationComponents(registry);
  engine::RegisterRenderComponents(registry);
  engine::RegisterUiComponents(registry);
  engine::RegisterTweenComponents(registry);
  engine::RegisterAnimationComponents(registry);
  engine::RegisterCameraComponents(registry);
  engine::RegisterParticleComponents(registry);
  game::RegisterCoreTypes(registry);
  game::RegisterAnalyticsComponents(registry);
  game::RegisterEconomyComponents(registry);
  game::RegisterPlayerComponents(registry);
  game::RegisterPickaxesComponents(registry);
  game::RegisterPresentationComponents(registry);
  game::RegisterLevelComponents(registry);
  game::RegisterBootComponents(registry);
  game::RegisterWinRoomComponents(registry);
  game::RegisterCombatComponents(registry);
}

void RegisterAlphaTypes(engine::World& world) {
  // Fades and alpha curves reach UI opacity through these.
  auto& alpha = world.Get<engine::TweenAlpha>();
  // Each type gives a getter and a setter for its opacity. CanvasGroup has an alpha of its own,
  // while Image and Text keep theirs in color.a, so a fade leaves red, green and blue as they are.
  alpha.Register<engine::CanvasGroup>([](const engine::CanvasGroup& g) { return g.alpha; },
                                      [](engine::CanvasGroup& g, float a) { g.alpha = a; });
  alpha.Register<engine::Image>([](const engine::Image& i) { return i.color.a; },
                                [](engine::Image& i, float a) { i.color.a = a; });
  alpha.Register<engine::Text>([](const engine::Text& t) { return t.color.a; },
                               [](engine::Text& t, float a) { t.color.a = a; });
}

void ApplyProjectSettings(engine::World& world, const engine::AssetDatabase& assets) {
  auto& physics = world.Get<engine::PhysicsSystem>();
  // The asset settings must be loaded before this runs. It just switches pairs off: a pair that is
  // not listed keeps the setting it already has, and an empty list changes nothing.
  for (const auto& [a, b] : assets.settings().ignoredLayerCollisions)
    physics.SetLayerCollision(a, b, false);
}

}  // namespace delve::app
