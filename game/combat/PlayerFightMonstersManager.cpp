/*
 * Keeps the list of monsters and turns it into fight state, heart display and hub events. Start
 * gathers the heart widgets and subscribes; from then on EnemyCreated and EnemyDeath grow and
 * shrink AliveEnemies, and PlayerHitByEnemy costs a heart. While FightingState is ON, Update
 * raises FightModeEnabled with a freshly chosen target every frame. An empty list or the win room
 * sets it OFF and losing the last heart sets it DEAD, and both stop those raises.
 */
#include "game/combat/PlayerFightMonstersManager.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/CanvasGroup.h"
#include "game/combat/EnemyManager.h"
#include "game/core/GameAction.h"
#include "game/mine/TemplateSpawn.h"

namespace delve::game {

using engine::GameObject;
using engine::Vec3;

namespace {

constexpr engine::Color kFightTrail = engine::Color::Red();
constexpr engine::Color kNormalTrail = engine::Color::White();

// Holder first, then its descendants depth-first; only active ones.
void CollectRects(GameObject& object, std::vector<engine::Ref<engine::RectTransform>>& out) {
  if (!object.activeInHierarchy()) return;
  for (engine::RectTransform* rect : object.GetComponents<engine::RectTransform>()) {
    if (rect->enabled()) out.emplace_back(rect);
  }
  for (engine::Transform* child : object.transform().children())
    CollectRects(child->gameObject(), out);
}

void PopIn(engine::TweenSystem& tweens, engine::RectTransform* heart) {
  if (heart == nullptr) return;
  heart->transform().SetLocalScale(Vec3(0.0f));
  tweens.Scale(heart->transform(), 1.0f, 0.1f);
}

}  // namespace

void PlayerFightMonstersManager::Start() {
  CurrentHP = MaxHP;
  UI_Hearts = world().FindWithTag("UI_Hearts");
  if (GameObject* holder = world().FindWithTag("UI_Hearts_Foreground")) {
    for (engine::Transform* child : holder->transform().children()) {
      // Child order fixes the index ManageHit uses; a child without a RectTransform still takes a
      // slot, so later hearts keep their places.
      foregroundHearts.emplace_back(child->gameObject().GetComponent<engine::RectTransform>());
    }
  }
  if (GameObject* holder = world().FindWithTag("UI_Hearts_Background")) {
    CollectRects(*holder, backgroundHearts);
  }
  for (const engine::Ref<engine::RectTransform>& rect : backgroundHearts) {
    engine::RectTransform* live = rect.get();
    // Adds an entry even when there is no particle system, so the indices match backgroundHearts.
    HeartsParticles.emplace_back(
        live != nullptr ? live->GetComponentInChildren<engine::ParticleSystem>() : nullptr);
  }
  // Hiding comes after the gathering because CollectRects skips whatever is inactive in the
  // hierarchy.
  SetHeartsShown(false);
  using P = PlayerFightMonstersManager;
  hub_.Add(GameAction::EnemyCreated.Subscribe(this, &P::AddEnemyToList));
  hub_.Add(GameAction::EnemyDeath.Subscribe(this, &P::RemoveEnemyFromList));
  hub_.Add(GameAction::PlayerHitByEnemy.Subscribe(this, &P::ManageHit));
  hub_.Add(GameAction::DisablePickaxeThrowing.Subscribe(this, &P::OnWinRoomEnter));
}

void PlayerFightMonstersManager::Update() {
  if (FightingState == EFightingState::ON) RaiseFightModeEnabled();
}

GameObject* PlayerFightMonstersManager::GetClosestEnemy() {
  std::vector<EnemyManager*> candidates;
  for (const engine::Ref<GameObject>& entry : AliveEnemies) {
    GameObject* monster = entry.get();
    if (monster == nullptr) continue;
    EnemyManager* enemy = monster->GetComponent<EnemyManager>();
    // A dying monster stays listed until EnemyDeath is raised, so the list alone does not prove
    // that it can be a target.
    if (enemy != nullptr && !enemy->IsDead()) candidates.push_back(enemy);
  }
  if (candidates.empty()) return nullptr;
  const Vec3 own = transform().position();
  EnemyManager* closest = candidates.front();
  float best = glm::distance(closest->transform().position(), own);
  for (EnemyManager* candidate : candidates) {
    const float d = glm::distance(candidate->transform().position(), own);
    // The strict comparison keeps the earlier entry: distances 4, 2, 2 choose the second monster.
    if (d < best) {
      best = d;
      closest = candidate;
    }
  }
  closest->ActivatePlane();
  for (EnemyManager* candidate : candidates) {
    if (candidate != closest) candidate->DeactivatePlane();
  }
  return &closest->gameObject();
}

void PlayerFightMonstersManager::AddEnemyToList(GameObject* monster) {
  if (!CanStillFight) return;
  AliveEnemies.emplace_back(monster);
  SetHeartsShown(true);
  auto& tweens = world().Get<engine::TweenSystem>();
  // Each new monster replays the pop-in for the whole row. It changes only the scale, so a heart
  // whose alpha ManageHit faded to 0 stays invisible.
  for (const engine::Ref<engine::RectTransform>& heart : foregroundHearts)
    PopIn(tweens, heart.get());
  for (const engine::Ref<engine::RectTransform>& slot : backgroundHearts) PopIn(tweens, slot.get());
  // The monster is already in the list, so listeners get a target within this call instead of
  // waiting for the next Update.
  RaiseFightModeEnabled();
  FightingState = EFightingState::ON;
  RaiseTrailColor(kFightTrail);
}

void PlayerFightMonstersManager::RemoveEnemyFromList(GameObject* monster) {
  const auto it =
      std::find_if(AliveEnemies.begin(), AliveEnemies.end(),
                   [monster](const engine::Ref<GameObject>& e) { return e.get() == monster; });
  if (it != AliveEnemies.end()) AliveEnemies.erase(it);
  // Fight mode ends only with the last entry; until then the next Update simply picks another
  // target.
  if (!AliveEnemies.empty()) return;
  SetHeartsShown(false);
  RaiseFightModeDisabled();
  FightingState = EFightingState::OFF;
  RaiseTrailColor(kNormalTrail);
}

void PlayerFightMonstersManager::ManageHit(Vec3 /*enemyPosition*/) {
  // Bites after the last heart are ignored, which keeps CurrentHP from going negative and
  // LevelFailed from being raised again.
  if (CurrentHP == 0) return;
  --CurrentHP;
  // The reduced count is the index of the heart just lost: going from 3 to 2 takes index 2, so
  // hearts vanish from the end of the row.
  const auto index = static_cast<size_t>(CurrentHP);
  auto& tweens = world().Get<engine::TweenSystem>();
  if (index < foregroundHearts.size()) {
    if (engine::RectTransform* heart = foregroundHearts[index].get()) {
      // With the default values a heart at scale 1 grows to 1.2 in 0.6 s and shrinks back in
      // another 0.6 s. The fade below waits 0.6 s, so it runs from 0.6 to 0.7 s, as the shrinking
      // begins.
      tweens.Scale(heart->transform(), Vec3(ShakeRelativeScale), ShakeDuration)
          ->SetRelative()
          .SetLoops(2, engine::LoopType::kYoyo);
      if (auto* group = heart->GetComponent<engine::CanvasGroup>()) {
        // The lambdas outlive this call, so they hold a Ref and check it on each use instead of
        // keeping the raw pointer.
        engine::Ref<engine::CanvasGroup> ref(group);
        tweens
            .Float([ref] { return ref ? ref->alpha : 0.0f; },
                   [ref](float a) {
                     if (engine::CanvasGroup* live = ref.get()) live->alpha = a;
                   },
                   0.0f, FadeTime)
            ->SetDelay(ShakeDuration)
            .SetLink(*group);
      }
    }
  }
  if (index < HeartsParticles.size()) {
    if (engine::ParticleSystem* effect = HeartsParticles[index].get()) effect->Play();
  }
  if (CurrentHP != 0) return;
  if (ParticlesOnDeath) {
    GameObject& burst = TemplateSpawn::At(world(), *ParticlesOnDeath, transform().position());
    if (auto* effect = burst.GetComponent<engine::ParticleSystem>()) effect->Play();
  }
  // The state changes before the raises, so handlers of FightModeDisabled and LevelFailed already
  // find the fight over, and Update no longer announces targets.
  FightingState = EFightingState::DEAD;
  RaiseFightModeDisabled();
  GameAction::LevelFailed.Raise();
}

void PlayerFightMonstersManager::OnWinRoomEnter() {
  // Makes AddEnemyToList ignore monsters created later, which would otherwise bring the hearts and
  // fight mode back.
  CanStillFight = false;
  SetHeartsShown(false);
  RaiseFightModeDisabled();
  // AliveEnemies keeps its entries, so it is this state that stops Update from raising
  // FightModeEnabled again.
  FightingState = EFightingState::OFF;
}

void PlayerFightMonstersManager::SetHeartsShown(bool shown) {
  if (GameObject* panel = UI_Hearts.get()) panel->SetActive(shown);
}

void PlayerFightMonstersManager::RaiseFightModeEnabled() {
  // The choice marks the nearest monster whether or not anyone listens.
  GameObject* closest = GetClosestEnemy();
  GameAction::FightModeEnabled.Raise(closest);
}

void PlayerFightMonstersManager::RaiseFightModeDisabled() { GameAction::FightModeDisabled.Raise(); }

void PlayerFightMonstersManager::RaiseTrailColor(engine::Color color) {
  GameAction::ChangeColorOfPickaxeTrail.Raise(color);
}

}  // namespace delve::game
