/*
 * Records the level's bites as they happen and writes three lines of text once it is lost. The hub
 * handlers only store the last biter's kind, the bite count and a failed flag. LateUpdate sees the
 * flag, clears it and calls Fill, so one failure is written up once.
 */
#include "game/presentation/LoseSummary.h"

#include "engine/core/World.h"
#include "engine/ui/Text.h"
#include "game/combat/EnemyManager.h"
#include "game/core/GameAction.h"
#include "game/economy/PlayerDroppedMaterialCollecting.h"
#include "game/economy/PlayerUpgradesScript.h"

namespace delve::game {

void LoseSummary::Start() {
  hub_.Add(GameAction::EnemyBiteLanded.Subscribe(this, &LoseSummary::BiteLanded));
  hub_.Add(GameAction::PlayerHitByEnemy.Subscribe([this](engine::Vec3) { ++bites_; }));
  hub_.Add(GameAction::LevelFailed.Subscribe(this, &LoseSummary::Failed));
}

// A biter without an EnemyManager clears the name, so an earlier monster is not blamed for this
// bite.
void LoseSummary::BiteLanded(engine::GameObject* monster) {
  const auto* enemy = monster != nullptr ? monster->GetComponent<EnemyManager>() : nullptr;
  lastBiter_ = enemy != nullptr ? enemy->KindName : std::string();
}

void LoseSummary::Failed() { failed_ = true; }

void LoseSummary::LateUpdate() {
  if (!failed_) return;
  failed_ = false;
  Fill();
}

void LoseSummary::Fill() {
  // A line that is unset or has no Text is skipped, and the others are still written.
  const auto set = [](const engine::Ref<engine::GameObject>& line, const std::string& value) {
    if (engine::Text* text = line ? line->GetComponent<engine::Text>() : nullptr)
      text->text = value;
  };
  const std::string who = lastBiter_.empty() ? "A monster" : "A " + lastBiter_;
  set(reasonLine, bites_ > 0 ? who + " took your last heart" : "You ran out of hearts");
  // As many hearts as the HUD's row shows.
  const engine::GameObject* row = world().FindWithTag("UI_Hearts_Foreground");
  // The row's child count is the total. With a row of 3, two bites read "2 of 3 hearts lost" and
  // three read "3 bites took all 3 hearts". Without the row the bite count stands in for the
  // total.
  const int hearts = row != nullptr ? static_cast<int>(row->transform().children().size()) : bites_;
  if (bites_ >= hearts) {
    set(heartsLine,
        std::to_string(bites_) + " bites took all " + std::to_string(hearts) + " hearts");
  } else {
    set(heartsLine, std::to_string(bites_) + " of " + std::to_string(hearts) + " hearts lost");
  }
  const auto* wallet = world().FindObjectOfType<PlayerDroppedMaterialCollecting>();
  const int gems = wallet != nullptr ? wallet->CollectedCount : 0;
  engine::World& w = world();
  // The four levels are summed, so a single level bought on one of them is enough.
  const bool upgraded = PlayerUpgradesScript::Pickaxe_Durability_Level(w) +
                            PlayerUpgradesScript::Pickaxe_Penetration_Level(w) +
                            PlayerUpgradesScript::Pickaxe_Speed_Level(w) +
                            PlayerUpgradesScript::Player_Speed_Level(w) >
                        0;
  const std::string gemsText = std::to_string(gems) + (gems == 1 ? " gem" : " gems");
  // The first three cases name what the player really has: one gem and no upgrade reads "You keep
  // your 1 gem". The last is a general promise for a player with neither.
  if (gems > 0 && upgraded) {
    set(keptLine, "You keep your " + gemsText + " and upgrades");
  } else if (gems > 0) {
    set(keptLine, "You keep your " + gemsText);
  } else if (upgraded) {
    set(keptLine, "You keep your upgrades");
  } else {
    set(keptLine, "Gems you pick up are always kept");
  }
}

}  // namespace delve::game
