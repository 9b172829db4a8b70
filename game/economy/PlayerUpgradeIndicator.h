#pragma once
// An upgrade pad: sells the next level of one upgrade kind to a player who walks onto it and
// stands still for TimeThatPlayerNeedToStayBeforeBuy seconds. Each entry allows one attempt,
// paid or not. A paid purchase stores the payment and the new level in one store write, shows
// the next price, flies gem copies from the backpack into the pad, swells the pad and raises
// UpgradeBought.
#include <cstdint>
#include <memory>

#include "engine/assets/Template.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/math/MathUtil.h"
#include "engine/render/TextMesh.h"
#include "engine/tween/TweenAnimation.h"
#include "game/core/DataContainerAsset.h"
#include "game/core/EPlayerUpgradeType.h"
#include "game/economy/PlayerDroppedMaterialCollecting.h"

namespace delve::game {

class PlayerUpgradeIndicator : public engine::Component {
 public:
  using EPlayerUpgrade_Type = game::EPlayerUpgrade_Type;

  static constexpr const char* kMinerChild = "Miner";
  static constexpr const char* kBackPackChild = "BackPackForGems";
  // More copies than this would only flood the scene (the tuning value is a float, even
  // infinity loads).
  static constexpr int32_t kMaxVisualGems = 1000;

  std::shared_ptr<const DataContainerAsset> dataContainerAsset;
  int32_t currentLevel = 1;
  EPlayerUpgrade_Type playerUpgrade_Type = EPlayerUpgrade_Type::PICKAXE_DURABILITY;
  engine::Ref<engine::TextMesh> MoneyText;
  int32_t PlayerLayerMask = 0;
  engine::Vec3 lastPlayerPosition{0, 0, 0};
  bool PlayerOnTrigger = false;
  float TimeThatPlayerNeedToStayBeforeBuy = 1.0f;
  float timer = 0.0f;
  engine::Ref<engine::TweenAnimation> animationOnPlayerEnterTrigger;
  engine::Ref<PlayerDroppedMaterialCollecting> playerDroppedMaterialCollecting;
  std::shared_ptr<const engine::Template> VisualGemTemplate;
  engine::Ref<engine::GameObject> playerTransform;
  // Raised when a player who stood long enough could not afford the price (for feedback).
  engine::Event<> purchaseRefused;
  // Share of the stand-still wait done, 0..1 (0 while nobody waits on the pad).
  float WaitProgress() const;

  // The price of level currentLevel + 1, never negative and saturated at the largest multiple
  // of ten an int32 holds. Without a tuning row for the kind the pad sells nothing and this is
  // that largest value.
  int32_t GetPriceForNextLevel() const;
  // What level `owned` + 1 costs by a price row (the largest price without a row), by the same
  // rule: the balance report prices the upgrades a player could buy next with it.
  static int32_t PriceAfterLevel(const UpgradesParamaeters* row, int32_t owned);
  // The preference key of a kind's upgrade level; null for a value outside the four kinds.
  static const char* StoreKey(EPlayerUpgrade_Type kind);
  // To the nearest multiple of ten, a remainder of 5 going up (toward zero for negative prices).
  static int32_t RoundPrice(int32_t price);
  void SetPriceOnUI();
  void ManagePlayerBuying();
  engine::Routine MoneyFlyRoutine(engine::Ref<engine::GameObject> moneyInstance, int32_t index);

  void Start() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerStay(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;

 private:
  const DataContainerAsset& Tuning() const;
  const UpgradesParamaeters* PriceRow() const;
  void SpawnVisualGems(const DataContainerAsset& tuning);

  // The physics step last counted: a player with two colliders inside the pad (its controller
  // and its pick-up volume) reports two stays per step, which must not halve the wait.
  double countedStep_ = -1.0;
};

}  // namespace delve::game
