/*
 * Sells one kind of upgrade to a player who stands still on the pad for long enough. Entering arms
 * the wait, each physics step of staying either advances or resets it, and leaving disarms it. A
 * full wait leads to one purchase attempt, after which the player must enter again for another.
 * The wallet stores the payment and the new level together, and only after that succeeds do
 * currentLevel, the price label, the flying gems and the UpgradeBought event follow. Prices are
 * not kept but worked out from the price row and currentLevel whenever needed.
 */
#include "game/economy/PlayerUpgradeIndicator.h"

#include <algorithm>
#include <limits>
#include <string>

#include "engine/core/World.h"
#include "engine/math/Rounding.h"
#include "engine/physics/Collider.h"
#include "engine/tween/TweenSystem.h"
#include "game/core/Extensions.h"
#include "game/core/GameAction.h"
#include "game/economy/ParabolaThrow.h"
#include "game/economy/PlayerUpgradesScript.h"
#include "game/economy/TemplatePlacement.h"

namespace delve::game {
namespace {

using engine::GameObject;
using engine::Transform;
using Kind = PlayerUpgradeIndicator::EPlayerUpgrade_Type;

// The largest multiple of ten that fits in an int32, 2147483640, so that a capped price still
// looks rounded.
constexpr int32_t kMaxRoundedPrice = std::numeric_limits<int32_t>::max() / 10 * 10;
// 1e-5 squared in float32: the player counts as standing still below it.
constexpr float kStillDistanceSquared = 9.99999944e-11f;
constexpr float kBuySwell = 0.1f;
constexpr float kBuySwellDuration = 0.15f;

// Null for a value outside the four kinds.
const char* LevelKey(Kind kind) {
  switch (kind) {
    case Kind::PICKAXE_DURABILITY:
      return PlayerUpgradesScript::pickaxe_durability_store_key;
    case Kind::PICKAXE_PENETRATION:
      return PlayerUpgradesScript::pickaxe_penetration_store_key;
    case Kind::PICKAXE_MOVEMENT_SPEED:
      return PlayerUpgradesScript::pickaxe_speed_store_key;
    case Kind::PLAYER_MOVEMENT_SPEED:
      return PlayerUpgradesScript::player_speed_store_key;
  }
  return nullptr;
}

// Gives -1 for a kind outside the four. PriceAfterLevel then runs no growth steps, so the price
// stays at the row's starting amount.
int32_t StoredLevel(engine::World& world, Kind kind) {
  switch (kind) {
    case Kind::PICKAXE_DURABILITY:
      return PlayerUpgradesScript::Pickaxe_Durability_Level(world);
    case Kind::PICKAXE_PENETRATION:
      return PlayerUpgradesScript::Pickaxe_Penetration_Level(world);
    case Kind::PICKAXE_MOVEMENT_SPEED:
      return PlayerUpgradesScript::Pickaxe_Speed_Level(world);
    case Kind::PLAYER_MOVEMENT_SPEED:
      return PlayerUpgradesScript::Player_Speed_Level(world);
  }
  return -1;
}

// Looks one level down only and returns the first match, or null.
GameObject* DirectChild(const GameObject& parent, const std::string& name) {
  for (Transform* child : parent.transform().children()) {
    if (child->gameObject().name() == name) return &child->gameObject();
  }
  return nullptr;
}

}  // namespace

// The level has to be read before the label is set, because the price shown depends on it.
void PlayerUpgradeIndicator::Start() {
  playerDroppedMaterialCollecting = world().FindObjectOfType<PlayerDroppedMaterialCollecting>();
  currentLevel = StoredLevel(world(), playerUpgrade_Type);
  SetPriceOnUI();
}

const DataContainerAsset& PlayerUpgradeIndicator::Tuning() const {
  return TuningOrDefaults(dataContainerAsset, "PlayerUpgradeIndicator", gameObject().name());
}

// Unlike Tuning, this has no defaults to fall back on: without an asset there is no row, and the
// pad neither updates its label nor sells.
const UpgradesParamaeters* PlayerUpgradeIndicator::PriceRow() const {
  return dataContainerAsset ? dataContainerAsset->FindUpgradeRow(playerUpgrade_Type) : nullptr;
}

int32_t PlayerUpgradeIndicator::GetPriceForNextLevel() const {
  return PriceAfterLevel(PriceRow(), currentLevel);
}

const char* PlayerUpgradeIndicator::StoreKey(EPlayerUpgrade_Type kind) { return LevelKey(kind); }

// Growth compounds on the unrounded price, and rounding happens once at the end. Starting at 100
// with a multiplier of 0.5 and two owned levels, the price goes 100, 150, 225 and is returned as
// 230. A missing row gives the highest price.
int32_t PlayerUpgradeIndicator::PriceAfterLevel(const UpgradesParamaeters* row, int32_t owned) {
  if (row == nullptr) return kMaxRoundedPrice;
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  // Kept within [0, int32 max] at every step: a negative price would pay the player, and past
  // the top it stays saturated. Once a step changes nothing no later one will, which also keeps
  // an absurd stored level from looping for ages.
  int64_t p = std::max<int32_t>(0, row->startGemsAmount);
  for (int32_t i = 0; i < owned; ++i) {
    // The growth is truncated, so small prices can stand still: 3 times 0.2 is 0.6, which adds 0
    // and ends the loop.
    const int64_t growth = engine::TruncToInt(row->cashByLevelMultiplier * static_cast<float>(p));
    const int64_t next = std::clamp<int64_t>(p + growth, 0, kMax);
    if (next == p) break;
    p = next;
  }
  return RoundPrice(static_cast<int32_t>(p));
}

// Rounds a non-negative price to the nearest ten, with 5 going up: 64 becomes 60, 65 becomes 70
// and 4 becomes 0. The 64-bit sum matters near the top, where 2147483647 would round to 2147483650
// and is capped instead.
int32_t PlayerUpgradeIndicator::RoundPrice(int32_t price) {
  const int32_t r = price % 10;
  const int64_t rounded = r < 5 ? int64_t{price} - r : int64_t{price} + 10 - r;
  return static_cast<int32_t>(std::min<int64_t>(rounded, kMaxRoundedPrice));
}

void PlayerUpgradeIndicator::SetPriceOnUI() {
  // Without a price row the label keeps what it showed.
  if (PriceRow() == nullptr) return;
  if (engine::TextMesh* text = MoneyText.get()) text->text = std::to_string(GetPriceForNextLevel());
}

void PlayerUpgradeIndicator::OnTriggerEnter(engine::Collider& other) {
  GameObject& player = other.gameObject();
  if (!Extensions::IsObjectIn(PlayerLayerMask, player)) return;
  GameObject* miner = DirectChild(player, kMinerChild);
  // Holds the backpack and not the player's root. If either child is missing it is null, and a
  // purchase then shows no flying gems.
  playerTransform = miner != nullptr ? DirectChild(*miner, kBackPackChild) : nullptr;
  if (engine::TweenAnimation* entry = animationOnPlayerEnterTrigger.get()) {
    entry->DORestart();
    entry->DOPlay();
  }
  // Gives the first stay step a position to compare with.
  lastPlayerPosition = player.transform().position();
  PlayerOnTrigger = true;
}

void PlayerUpgradeIndicator::OnTriggerStay(engine::Collider& other) {
  GameObject& player = other.gameObject();
  if (!Extensions::IsObjectIn(PlayerLayerMask, player) || !PlayerOnTrigger) return;
  const double step = world().time().fixedTime;
  // A player with several colliders causes several calls in one physics step. Counting them all
  // would shorten the wait, so only the first call with a given fixedTime goes on.
  if (step == countedStep_) return;
  countedStep_ = step;
  const engine::Vec3 position = player.transform().position();
  const engine::Vec3 moved = position - lastPlayerPosition;
  if (glm::dot(moved, moved) < kStillDistanceSquared) {
    timer += world().time().deltaTime;
    if (timer >= TimeThatPlayerNeedToStayBeforeBuy) {
      ManagePlayerBuying();
      // Disarmed whether or not the purchase went through, so a player who keeps standing there
      // does not buy level after level.
      PlayerOnTrigger = false;
      timer = 0.0f;
    }
  } else {
    timer = 0.0f;
  }
  lastPlayerPosition = position;
}

void PlayerUpgradeIndicator::OnTriggerExit(engine::Collider& other) {
  if (!Extensions::IsObjectIn(PlayerLayerMask, other.gameObject())) return;
  if (engine::TweenAnimation* entry = animationOnPlayerEnterTrigger.get()) entry->DOPlayBackwards();
  PlayerOnTrigger = false;
}

// A timer of 1.5 with a wait of 2 gives 0.75. The test for a wait of zero also prevents a division
// by zero.
float PlayerUpgradeIndicator::WaitProgress() const {
  if (!PlayerOnTrigger || TimeThatPlayerNeedToStayBeforeBuy <= 0.0f) return 0.0f;
  return std::clamp(timer / TimeThatPlayerNeedToStayBeforeBuy, 0.0f, 1.0f);
}

void PlayerUpgradeIndicator::ManagePlayerBuying() {
  if (PriceRow() == nullptr) return;
  if (!playerDroppedMaterialCollecting) {
    playerDroppedMaterialCollecting = world().FindObjectOfType<PlayerDroppedMaterialCollecting>();
  }
  PlayerDroppedMaterialCollecting* wallet = playerDroppedMaterialCollecting.get();
  if (wallet == nullptr) return;

  // The pad's own count, not the stored value, is what it sells the next level of.
  const char* key = LevelKey(playerUpgrade_Type);
  const int32_t nextLevel =
      key != nullptr ? engine::SaturateToInt32(int64_t{currentLevel} + 1) : -1;
  engine::PreferenceStore::Entries level;
  if (key != nullptr) level.emplace_back(key, nextLevel);
  if (!wallet->ManageBuyingWithGems(GetPriceForNextLevel(), level)) {
    // A refusal can also mean that the store write failed, so the event is raised only when the
    // balance really is below the price.
    if (wallet->CollectedCount < GetPriceForNextLevel()) purchaseRefused.Raise();
    return;
  }

  // Changed only after the store accepted the purchase, and before the label, which shows the
  // price of the level after this one.
  currentLevel = nextLevel;
  SetPriceOnUI();
  SpawnVisualGems(Tuning());
  // The swell is relative: a pad at scale 1 goes to 1.1 and back, 0.15 seconds each way.
  world()
      .Get<engine::TweenSystem>()
      .Scale(transform(), engine::Vec3(kBuySwell), kBuySwellDuration)
      ->SetRelative()
      .SetLoops(2, engine::LoopType::kYoyo);
  // Raised last, so listeners find the new level and label already in place.
  GameAction::UpgradeBought.Raise();
}

// The count is a float and the loop runs while the index is below it, so 2.5 gives three copies.
// Zero or less gives none, and kMaxVisualGems caps large values.
void PlayerUpgradeIndicator::SpawnVisualGems(const DataContainerAsset& tuning) {
  GameObject* backpack = playerTransform.get();
  if (!VisualGemTemplate || backpack == nullptr) return;
  const float count = tuning.upgrader_upgrade_visual_money_put_count;
  const float scale = tuning.upgrader_scale_of_gems;
  for (int32_t i = 0; i < kMaxVisualGems && static_cast<float>(i) < count; ++i) {
    GameObject& copy = TemplatePlacement::InstantiateAt(world(), *VisualGemTemplate,
                                                        backpack->transform().position());
    copy.transform().SetLocalScale(engine::Vec3(scale));
    StartRoutine(MoneyFlyRoutine(&copy, i));
  }
}

// Copies leave one after another: with a delay of 0.1, the copy with index 3 waits 0.3 seconds.
// The copy is held by Ref because it may be destroyed during the wait.
engine::Routine PlayerUpgradeIndicator::MoneyFlyRoutine(engine::Ref<GameObject> moneyInstance,
                                                        int32_t index) {
  co_await engine::WaitSeconds(static_cast<float>(index) *
                               Tuning().upgrader_delay_between_spawn_money);
  GameObject* copy = moneyInstance.get();
  if (copy == nullptr) co_return;
  const DataContainerAsset& tuning = Tuning();
  if (auto* parabola = copy->GetComponent<ParabolaThrow>()) {
    const engine::Vec3 from = copy->transform().position();
    const engine::Vec3 to = transform().position();
    if (GameObject* source = playerTransform.get()) {
      // The arc starts from the backpack's current place at each step, so it follows a player who
      // walks away.
      parabola->Throw(from, to, tuning.Parabola_Height, tuning.Parabola_Duration, transform(),
                      source->transform());
    } else {
      // The player is gone: the copy still flies home from where it waited.
      parabola->Throw(from, to, tuning.Parabola_Height, tuning.Parabola_Duration, transform());
    }
  }
  // Also reached by a copy without a ParabolaThrow, which would otherwise remain in the world.
  world().Destroy(copy, tuning.Parabola_Duration);
}

}  // namespace delve::game
