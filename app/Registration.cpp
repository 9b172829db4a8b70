#include "app/Registration.h"

#include "engine/animation/AnimationRegistration.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/camera/CameraRegistration.h"
#include "engine/navigation/NavigationRegistration.h"
#include "engine/physics/PhysicsRegistration.h"
#include "engine/render/RenderRegistration.h"
#include "engine/tween/TweenRegistration.h"
#include "engine/ui/UiRegistration.h"
#include "game/core/CoreRegistration.h"

namespace delve::app {

void RegisterAllTypes() {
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
  game::RegisterCoreTypes(registry);
}

}  // namespace delve::app
