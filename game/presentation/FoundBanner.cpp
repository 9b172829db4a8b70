/*
 * Shows the banner and flies the token when an artifact is unlocked. Start hides both parts and
 * subscribes; Found fills the label, measures it and swells it in, tweens the token from the miner
 * to it, then starts a routine that hides both. The counter shown_ ties each routine to the find
 * that started it.
 */
#include "game/presentation/FoundBanner.h"

#include <cctype>
#include <optional>

#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/GameAction.h"
#include "game/economy/PlayerDroppedMaterialCollecting.h"

namespace delve::game {

// The prefix is nine characters long, so "Artifact_Gold_Ring" becomes "GOLD RING"; a tag without
// it is converted whole. The cast to unsigned char is needed because toupper is undefined for
// negative values.
std::string FoundBanner::NameOf(const std::string& tag) {
  std::string name = tag.rfind("Artifact_", 0) == 0 ? tag.substr(9) : tag;
  for (char& c : name)
    c = c == '_' ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

void FoundBanner::Start() {
  if (token) token->SetActive(false);
  if (label) label->SetActive(false);
  hub_.Add(GameAction::ArtifactUnlocked.Subscribe(this, &FoundBanner::Found));
}

void FoundBanner::Found() {
  const auto* wallet = world().FindObjectOfType<PlayerDroppedMaterialCollecting>();
  std::optional<engine::Rect> bannerRect;  // at its full size, before it swells in
  if (label) {
    label->SetActive(true);
    // Put back to 1 because the rectangle measured next would otherwise carry the scale left by an
    // earlier find's swell.
    label->transform().SetLocalScale(engine::Vec3(1.0f));
    if (const auto* r = label->GetComponent<engine::RectTransform>()) bannerRect = r->ScreenRect();
    if (auto* text = label->GetComponentInChildren<engine::Text>())
      text->text = (wallet != nullptr ? NameOf(wallet->lastArtifactTag) : std::string("ARTIFACT")) +
                   " FOUND!";
    label->transform().SetLocalScale(engine::Vec3(0.6f));
    world()
        .Get<engine::TweenSystem>()
        .Scale(label->transform(), 1.0f, 0.35f)
        ->SetEase(engine::Ease::kOutBack);
  }
  engine::GameObject* flyer = token.get();
  auto* rect = flyer != nullptr ? flyer->GetComponent<engine::RectTransform>() : nullptr;
  engine::RenderSystem* render = world().Find<engine::RenderSystem>();
  const engine::GameObject* miner = world().FindWithTag("Player");
  const auto* canvas = GetComponentInParent<engine::Canvas>();
  if (rect != nullptr && render != nullptr && miner != nullptr && canvas != nullptr) {
    // From above the miner to the top of the screen, in the canvas's reference pixels.
    const engine::Vec2 screen = render->ScreenSize();
    // The floor keeps the divisions below finite. Positions are taken from the screen's centre, so
    // the token must be anchored there: on a screen 1080 wide at scale 2, a miner at x = 740 gives
    // (740 - 540) / 2 = 100.
    const float scale = std::max(canvas->ScaleFactor(screen), 1e-3f);
    const engine::Vec3 at =
        render->WorldToScreenPoint(miner->transform().position() + engine::Vec3(0, 1.5f, 0));
    rect->anchoredPosition = {(at.x - screen.x * 0.5f) / scale, (at.y - screen.y * 0.5f) / scale};
    // Into the banner's left end, where it stays as the banner's badge.
    engine::Vec3 top(0.0f, screen.y * 0.5f / scale - 260.0f, 0.0f);
    // Half the banner's height in from its left edge and halfway up it. With no banner measured,
    // the token stops 260 reference pixels below the top of the screen.
    if (bannerRect) {
      const engine::Rect& r = *bannerRect;
      top = {(r.x + r.height * 0.5f - screen.x * 0.5f) / scale,
             (r.y + r.height * 0.5f - screen.y * 0.5f) / scale, 0.0f};
    }
    flyer->transform().SetLocalScale(engine::Vec3(1.0f));
    world().Get<engine::TweenSystem>().Scale(flyer->transform(), 0.75f, 0.7f)->SetLink(*flyer);
    flyer->SetActive(true);
    // The tween's callbacks run after this method has returned, so they hold a Ref and test it on
    // each use.
    engine::Ref<engine::RectTransform> target = rect;
    world()
        .Get<engine::TweenSystem>()
        .Vector(
            [target] {
              return target ? engine::Vec3(target->anchoredPosition, 0) : engine::Vec3(0);
            },
            [target](engine::Vec3 v) {
              if (target) target->anchoredPosition = {v.x, v.y};
            },
            top, 0.7f)
        ->SetEase(engine::Ease::kInOutQuad)
        .SetLink(*flyer);
  }
  // Raised before the routine starts, so one still waiting holds an older number and hides
  // nothing. With 2.2 s to show, finds at 0 s and 1 s close the banner at 3.2 s.
  StartRoutine(HideLater(++shown_));
}

engine::Routine FoundBanner::HideLater(int shown) {
  co_await engine::WaitSeconds(showSeconds);
  if (shown != shown_) co_return;  // a newer find keeps the banner up
  if (token) token->SetActive(false);
  if (label) label->SetActive(false);
}

}  // namespace delve::game
