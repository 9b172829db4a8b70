/*
 * Turns gems and artifacts near the player into stored progress, and pays for purchases from the
 * same balance. Trigger contacts and the magnet both end in TakeGem, which stores the new balance
 * before it touches the gem, then sends the gem to the backpack and lists it in flying_ so that
 * another contact is not counted. Pick-ups, payments and AddMoney all change the balance through
 * StoreBalance. Start has to load CollectedCount first, because additions build on that number and
 * not on a fresh read of the store.
 */
#include "game/economy/PlayerDroppedMaterialCollecting.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <string>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"
#include "engine/math/Rounding.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/storage/Preferences.h"
#include "engine/tween/TweenSystem.h"
#include "game/core/Extensions.h"
#include "game/core/GameAction.h"
#include "game/economy/DroppedMaterialManager.h"
#include "game/economy/ParabolaThrow.h"
#include "game/economy/TemplatePlacement.h"

namespace delve::game {
namespace {

// Used in place of the artifact's own y, so the burst appears at one height however high the
// artifact lay.
constexpr float kArtifactBurstHeight = 0.2f;
constexpr float kFlyingGemScale = 0.3f;
constexpr double kMagnetRetrySeconds = 0.5;

}  // namespace

// When an object carries the counter tag, its Text replaces the registered one; otherwise the
// registered reference stays. The balance must be loaded before ShowBalance, which prints
// CollectedCount.
void PlayerDroppedMaterialCollecting::Start() {
  if (engine::GameObject* counter = world().FindWithTag(kCounterTag)) {
    CollectedText = counter->GetComponent<engine::Text>();
  }
  CollectedCount = Stored_Gems_Collected();
  ShowBalance();
}

void PlayerDroppedMaterialCollecting::OnTriggerEnter(engine::Collider& other) {
  engine::GameObject& object = other.gameObject();
  // Two independent tests: an object on a layer of both masks is taken as both.
  if (Extensions::IsObjectIn(ArtifactsLayerMask, object)) OnArtifactTakeAction(object);
  if (Extensions::IsObjectIn(DroppedMaterialLayerMask, object)) OnTreasureTakeAction(object);
}

// Candidates are gathered, then sorted, then taken, so the pick-up order does not depend on the
// order the physics query returns. A reach of zero or less turns the magnet off.
void PlayerDroppedMaterialCollecting::FixedUpdate() {
  const DataContainerAsset& tuning =
      TuningOrDefaults(dataContainerAsset, "PlayerDroppedMaterialCollecting", gameObject().name());
  const double now = world().time().fixedTime;
  if (tuning.Gem_MagnetReach <= 0.0f || now < magnetRetryAt_) return;
  const engine::Vec3 at = transform().position();
  std::vector<engine::GameObject*> gems;
  for (engine::Collider* collider : world().Get<engine::PhysicsSystem>().OverlapSphere(
           at, tuning.Gem_MagnetReach, static_cast<uint32_t>(DroppedMaterialLayerMask))) {
    engine::GameObject& gem = collider->gameObject();
    // TakeGem makes a gem's colliders triggers, so gems already on their way drop out here.
    if (collider->isTrigger || gem.IsDestroyRequested() || !gem.activeInHierarchy()) continue;
    const auto* loose = gem.GetComponent<DroppedMaterialManager>();
    // A freshly spilled gem is left alone for a while: with a delay of 0.5, one loose for 0.3
    // seconds is skipped and one loose for 0.5 is taken. A gem without the component has no delay.
    if (loose != nullptr && now - loose->looseSince() < tuning.Gem_MagnetDelay) continue;
    // A gem with several colliders can be returned once for each, but must be listed once.
    if (std::find(gems.begin(), gems.end(), &gem) == gems.end()) gems.push_back(&gem);
  }
  // Nearest first, so the chain of pick-up notes climbs along the pile.
  std::stable_sort(gems.begin(), gems.end(), [at](engine::GameObject* a, engine::GameObject* b) {
    return glm::distance(a->transform().position(), at) <
           glm::distance(b->transform().position(), at);
  });
  for (engine::GameObject* gem : gems) {
    if (IsFlying(*gem)) continue;
    if (!TakeGem(*gem)) {
      // One failed write ends the whole pass, since the remaining gems need the same store. A
      // failure at 12.0 seconds makes the next attempt possible at 12.5.
      magnetRetryAt_ = now + kMagnetRetrySeconds;
      return;
    }
  }
}

void PlayerDroppedMaterialCollecting::OnTreasureTakeAction(engine::GameObject& treasure) {
  if (IsFlying(treasure)) return;
  TakeGem(treasure);
}

bool PlayerDroppedMaterialCollecting::TakeGem(engine::GameObject& treasure) {
  // The gem counts the moment it touches the player, not when it reaches the backpack. One that
  // could not be stored stays on the floor, to be picked up again.
  if (!StoreBalance(engine::SaturateToInt32(int64_t{CollectedCount} + 1))) return false;
  ++gemsPickedUp;
  world().Get<engine::AudioSystem>().Play("gem");

  // A kinematic body is skipped by DroppedMaterialManager's extra gravity, which leaves the
  // position to the flight. Trigger colliders keep the gem from bumping into things on its way.
  if (auto* body = treasure.GetComponent<engine::Rigidbody>()) body->isKinematic = true;
  for (engine::Collider* collider : treasure.GetComponents<engine::Collider>()) {
    collider->isTrigger = true;
  }

  const DataContainerAsset& tuning =
      TuningOrDefaults(dataContainerAsset, "PlayerDroppedMaterialCollecting", gameObject().name());
  // Without a backpack the gem flies to this object itself.
  engine::Transform& backpack =
      BackPackTransform ? BackPackTransform->transform() : gameObject().transform();
  // A gem without a ParabolaThrow is still counted; it shrinks where it lies until it is removed.
  if (auto* parabola = treasure.GetComponent<ParabolaThrow>()) {
    parabola->Throw(treasure.transform().position(), backpack.position(), tuning.Parabola_Height,
                    tuning.Parabola_Duration, backpack);
  }
  world().Get<engine::TweenSystem>().Scale(treasure.transform(), kFlyingGemScale,
                                           tuning.Parabola_Duration);
  // The delay equals the flight time, so the gem vanishes on arrival.
  world().Destroy(&treasure, tuning.Parabola_Duration);
  flying_.emplace_back(&treasure);
  return true;
}

void PlayerDroppedMaterialCollecting::OnArtifactTakeAction(engine::GameObject& artifact) {
  // Already taken in this frame (it is removed at the end of it).
  if (artifact.IsDestroyRequested()) return;
  // An artifact whose unlock could not be stored stays in the level, to be picked up again.
  if (!engine::Preferences::Of(world()).SetInt(artifact.tag(), 1)) return;
  // Set before the event is raised, so that listeners can already read which artifact it was.
  lastArtifactTag = artifact.tag();
  GameAction::ArtifactUnlocked.Raise();
  if (ArtifactsParticles) {
    const engine::Vec3 at = artifact.transform().position();
    TemplatePlacement::InstantiateAt(world(), *ArtifactsParticles,
                                     engine::Vec3(at.x, kArtifactBurstHeight, at.z));
  }
  world().Destroy(&artifact);
}

bool PlayerDroppedMaterialCollecting::ManageBuyingWithGems(int32_t price) {
  return ManageBuyingWithGems(price, {});
}

// The price is checked against the stored balance, not CollectedCount. With 50 stored, a price of
// 50 leaves 0 and is paid, while 60 gives -10 and is refused. The remainder lies between 0 and the
// stored balance, so the cast back to 32 bits loses nothing.
bool PlayerDroppedMaterialCollecting::ManageBuyingWithGems(
    int32_t price, const engine::PreferenceStore::Entries& alsoCommit) {
  if (price < 0) return false;
  const int64_t left = int64_t{Stored_Gems_Collected()} - price;
  if (left < 0) return false;
  return StoreBalance(static_cast<int32_t>(left), alsoCommit);
}

// The sum is formed in 64 bits and saturated, so a nearly full wallet stops at the int32 maximum
// instead of wrapping. If the write fails, the balance and counter stay as they were.
void PlayerDroppedMaterialCollecting::AddMoney() {
  StoreBalance(engine::SaturateToInt32(int64_t{CollectedCount} + HowMuchToAddWithButton));
}

int32_t PlayerDroppedMaterialCollecting::Stored_Gems_Collected() const {
  return engine::Preferences::Of(world()).GetInt(gems_count_collected, 0);
}

bool PlayerDroppedMaterialCollecting::StoreBalance(
    int32_t balance, const engine::PreferenceStore::Entries& alsoCommit) {
  engine::PreferenceStore& store = engine::Preferences::Of(world());
  bool stored = false;
  if (alsoCommit.empty()) {
    stored = store.SetInt(gems_count_collected, balance);
  } else {
    // The balance and the caller's entries go into a single Commit; separate writes could leave a
    // payment stored without its level.
    engine::PreferenceStore::Entries sets;
    sets.reserve(alsoCommit.size() + 1);
    sets.emplace_back(gems_count_collected, balance);
    sets.insert(sets.end(), alsoCommit.begin(), alsoCommit.end());
    stored = store.Commit(sets);
  }
  if (!stored) return false;
  // Compared before CollectedCount is overwritten. Payments do not pop the counter, nor does an
  // addition to a balance already at the maximum.
  const bool rose = balance > CollectedCount;
  CollectedCount = balance;
  ShowBalance();
  if (rose) PopCounter();
  return true;
}

void PlayerDroppedMaterialCollecting::PopCounter() {
  engine::Text* text = CollectedText.get();
  if (text == nullptr) return;
  engine::Transform& counter = text->transform();
  // Each pop starts from the counter's own size, so quick pick-ups never leave it swollen.
  if (!counterScaleKnown_) {
    counterScale_ = counter.localScale();
    counterScaleKnown_ = true;
  }
  // The running pop is stopped before the scale is reset, otherwise it would go on writing its own
  // scale over the new one. The two yoyo loops grow the counter to 1.3 times its size and back,
  // 0.08 seconds each way.
  if (counterPop_) counterPop_->Kill();
  counter.SetLocalScale(counterScale_);
  counterPop_ = world().Get<engine::TweenSystem>().Scale(counter, counterScale_ * 1.3f, 0.08f);
  counterPop_->SetLoops(2, engine::LoopType::kYoyo);
}

void PlayerDroppedMaterialCollecting::ShowBalance() {
  if (engine::Text* text = CollectedText.get()) text->text = std::to_string(CollectedCount);
}

// References to gems that have since been destroyed are dropped first, which keeps the list from
// growing over a long run.
bool PlayerDroppedMaterialCollecting::IsFlying(const engine::GameObject& gem) {
  std::erase_if(flying_, [](const engine::Ref<engine::GameObject>& g) { return !g; });
  return std::any_of(flying_.begin(), flying_.end(),
                     [&gem](const engine::Ref<engine::GameObject>& g) { return g.get() == &gem; });
}

bool PlayerDroppedMaterialCollecting::OnAnimationEvent(std::string_view function,
                                                       const engine::AnimationEventArgs&) {
  if (function != "AddMoney") return false;
  AddMoney();
  return true;
}

}  // namespace delve::game
