#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/assets/Template.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "game/pickaxes/PlayerThrowingPickaxeManager.h"

namespace delve::game {

// On the player: walking into a pick-up puts the matching extra pickaxe (the template with the
// pick-up's tag) in the hand and holds the main pickaxe back until the extra one is thrown. One
// extra pickaxe in hand at a time; pick-ups met meanwhile stay where they are.
class PickaxesPlayerManager : public engine::Component {
 public:
  engine::Ref<PlayerThrowingPickaxeManager> MainPickaxeThrower;
  int32_t ExtraPickaxesToPickLayerMasks = 0;
  std::vector<std::shared_ptr<const engine::Template>> TemplatesOfAdditionalPickaxes;
  engine::Ref<engine::GameObject> CurrentTemplate;
  bool IsAdditionalPickaxeGetted = false;
  engine::Ref<engine::GameObject> TransformToAttachExtraPickaxe;
  engine::Ref<engine::Animator> playerAnimator;
  engine::Ref<engine::GameObject> playerModelTransform;

  void OnGetAction(engine::GameObject& pickup);
  void OnUsedAction();

  void Start() override;
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  engine::SubscriptionSet hub_;
};

}  // namespace delve::game
