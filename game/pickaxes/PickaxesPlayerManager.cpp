/*
 * Swaps the miner's throwable pickaxe between the main one and a picked-up extra one. A trigger
 * contact on the right layer sets the flag, and OnGetAction then spawns the matching template in
 * the hand and turns the main thrower off. Either hub signal about the extra pickaxe clears the
 * flag and turns the main thrower on again.
 */
#include "game/pickaxes/PickaxesPlayerManager.h"

#include <string>

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "game/core/Extensions.h"
#include "game/core/GameAction.h"
#include "game/pickaxes/ExtraPickaxeThrower.h"

namespace delve::game {

void PickaxesPlayerManager::Start() {
  hub_.Add(GameAction::ExtraPickaxeThrown.Subscribe(this, &PickaxesPlayerManager::OnUsedAction));
  hub_.Add(GameAction::AdditionalPickaxeUsed.Subscribe(this, &PickaxesPlayerManager::OnUsedAction));
}

void PickaxesPlayerManager::OnTriggerEnter(engine::Collider& other) {
  if (IsAdditionalPickaxeGetted) return;
  engine::GameObject& object = other.gameObject();
  if (!Extensions::IsObjectIn(ExtraPickaxesToPickLayerMasks, object)) return;
  // Taken before OnGetAction runs, which gives it back when no template matches, so the next
  // pick-up can still be tried.
  IsAdditionalPickaxeGetted = true;
  OnGetAction(object);
}

void PickaxesPlayerManager::OnGetAction(engine::GameObject& pickup) {
  const engine::Template* chosen = nullptr;
  for (const std::shared_ptr<const engine::Template>& candidate : TemplatesOfAdditionalPickaxes) {
    // The first template with the pick-up's tag wins, so list order decides between duplicates;
    // null entries are skipped.
    if (candidate && candidate->json().value("tag", std::string()) == pickup.tag()) {
      chosen = candidate.get();
      break;
    }
  }
  // A pick-up matching no template is a fault of the level's assets: it stays, and the main
  // pickaxe keeps being thrown.
  if (chosen == nullptr) {
    IsAdditionalPickaxeGetted = false;
    return;
  }
  engine::GameObject& copy =
      engine::Instantiate(world(), *chosen, TransformToAttachExtraPickaxe.get());
  if (auto* thrower = copy.GetComponent<ExtraPickaxeThrower>()) {
    thrower->SetAnimatorForPickaxe(playerAnimator.get());
    thrower->SetModelTransformForPickaxe(playerModelTransform.get());
  }
  CurrentTemplate = &copy;
  world().Destroy(&pickup);
  if (PlayerThrowingPickaxeManager* main = MainPickaxeThrower.get()) main->DisableThrowing();
}

void PickaxesPlayerManager::OnUsedAction() {
  IsAdditionalPickaxeGetted = false;
  if (PlayerThrowingPickaxeManager* main = MainPickaxeThrower.get()) main->EnableThrowing();
}

}  // namespace delve::game
