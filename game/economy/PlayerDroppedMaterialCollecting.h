#pragma once
// The gem wallet on the player: the balance kept in the preference store and shown on the
// counter, and the pick-ups of loose gems and artifacts that enter the player's trigger volume.
// Every change is written to the store first; the balance in memory and the counter follow only
// a write that succeeded, so the two always agree.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/AnimationEventReceiver.h"
#include "engine/assets/Template.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Text.h"
#include "game/core/DataContainerAsset.h"

namespace delve::game {

class PlayerDroppedMaterialCollecting : public engine::Component,
                                        public engine::IAnimationEventReceiver {
 public:
  static constexpr const char* gems_count_collected = "player_gems_collected";
  static constexpr const char* kCounterTag = "collected_treasures_text";

  std::shared_ptr<const DataContainerAsset> dataContainerAsset;
  int32_t DroppedMaterialLayerMask = 0;
  int32_t ArtifactsLayerMask = 0;
  std::shared_ptr<const engine::Template> ArtifactsParticles;
  int32_t CollectedCount = 0;
  // What this run picked up, for the win panel: gems counted, and the tag of the last artifact.
  int32_t gemsPickedUp = 0;
  std::string lastArtifactTag;
  engine::Ref<engine::Text> CollectedText;
  engine::Ref<engine::GameObject> BackPackTransform;
  int32_t HowMuchToAddWithButton = 500;

  // Pays `price` when the stored balance covers it; false (nothing changed) otherwise. A negative
  // price is refused: spending never adds gems.
  bool ManageBuyingWithGems(int32_t price);
  // The same, with `alsoCommit` written in the same all-or-nothing store write as the new
  // balance (a purchase stores its new level together with the payment): if the write fails,
  // neither is stored and false is returned.
  bool ManageBuyingWithGems(int32_t price, const engine::PreferenceStore::Entries& alsoCommit);
  // Adds HowMuchToAddWithButton (for a UI button: subscribe it to the button's onClick).
  void AddMoney();

  void OnTreasureTakeAction(engine::GameObject& treasure);
  void OnArtifactTakeAction(engine::GameObject& artifact);

  void Start() override;
  // The magnet: loose gems within the tuning's reach are picked up as if touched.
  void FixedUpdate() override;
  void OnTriggerEnter(engine::Collider& other) override;
  // "AddMoney", by name, for a button's ButtonClickAction.
  bool OnAnimationEvent(std::string_view function, const engine::AnimationEventArgs& args) override;

 private:
  void PopCounter();
  std::shared_ptr<engine::Tween> counterPop_;
  engine::Vec3 counterScale_{1, 1, 1};
  bool counterScaleKnown_ = false;
  int32_t Stored_Gems_Collected() const;
  // Stores `balance` (with `alsoCommit`); on success the balance and the counter take it.
  bool StoreBalance(int32_t balance, const engine::PreferenceStore::Entries& alsoCommit = {});
  void ShowBalance();
  bool IsFlying(const engine::GameObject& gem);
  // The pick-up; false when the new balance could not be stored (the gem stays where it is).
  bool TakeGem(engine::GameObject& treasure);

  // After a failed write the magnet waits until then, instead of trying every physics step.
  double magnetRetryAt_ = 0.0;

  // Gems already counted and on their way to the backpack: a flying gem that leaves and enters
  // the trigger volume again must not be counted twice.
  std::vector<engine::Ref<engine::GameObject>> flying_;
};

}  // namespace delve::game
