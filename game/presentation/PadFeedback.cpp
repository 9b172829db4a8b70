/*
 * Draws an upgrade pad's feedback from the PlayerUpgradeIndicator on the same object. Start stores
 * the pad, its resting place and its price colour, and builds the line for missing gems. Refused
 * answers the pad's event with a sound, a flash timer and a shake; Update runs the flash down,
 * shows or hides the line and draws the ring. Missing steers both displays, since a shortage shows
 * the line and empties the ring.
 */
#include "game/presentation/PadFeedback.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Check.h"
#include "engine/core/World.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/TextMesh.h"
#include "engine/tween/TweenSystem.h"
#include "game/economy/PlayerDroppedMaterialCollecting.h"
#include "game/economy/PlayerUpgradeIndicator.h"

namespace delve::game {

namespace {
constexpr float kFlashSeconds = 0.7f;
}

void PadFeedback::Start() {
  pad_ = GetComponent<PlayerUpgradeIndicator>();
  light_ = engine::Mesh::FindBuiltin("box");
  // Read before a refusal can move the pad, since each shake starts again from here.
  ownPosition_ = transform().localPosition();
  if (PlayerUpgradeIndicator* pad = pad_.get()) {
    events_.Add(pad->purchaseRefused.Subscribe(this, &PadFeedback::Refused));
    if (engine::TextMesh* price = pad->MoneyText.get()) {
      // Update sets the price's colour from this copy on every frame, so a colour given to the
      // price later by other code does not last.
      priceColor_ = price->color;
      // Over the price, smaller, in the refusal's colour: the miner stands under it.
      engine::GameObject& line = world().CreateObject("Missing", &price->gameObject());
      line.transform().SetLocalPosition({0, 0.9f, 0});
      auto& text = line.AddComponent<engine::TextMesh>();
      text.characterSize = price->characterSize * 0.62f;
      text.bold = true;
      text.color = {1.0f, 0.55f, 0.45f, 1};
      text.outlineColor = price->outlineColor;
      text.keepOnScreen = price->keepOnScreen;
      text.SetEnabled(false);
      missing_ = &text;
    }
  }
}

// The wallet is reached through the pad; without one, nothing counts as missing. A price of 50
// with 30 gems collected gives 20, and a fuller wallet gives 0, not a negative number.
int PadFeedback::Missing() const {
  const PlayerUpgradeIndicator* pad = pad_.get();
  const PlayerDroppedMaterialCollecting* wallet =
      pad != nullptr ? pad->playerDroppedMaterialCollecting.get() : nullptr;
  if (wallet == nullptr) return 0;
  return std::max(0, pad->GetPriceForNextLevel() - wallet->CollectedCount);
}

float PadFeedback::RingProgress() const {
  const PlayerUpgradeIndicator* pad = pad_.get();
  if (pad == nullptr || Missing() > 0) return 0.0f;
  return pad->WaitProgress();
}

bool PadFeedback::MinerOnPad() const {
  // The backpack of the last miner who stepped on, a little behind his feet.
  const PlayerUpgradeIndicator* pad = pad_.get();
  const engine::GameObject* backpack = pad != nullptr ? pad->playerTransform.get() : nullptr;
  if (backpack == nullptr) return false;
  const engine::Vec3 d = backpack->transform().position() - transform().position();
  // Half a unit of slack past the rim, because the backpack trails the miner: a radius of 1.08
  // reaches 1.58. Height is ignored.
  const float reach = radius + 0.5f;
  return d.x * d.x + d.z * d.z <= reach * reach;
}

// The small addition keeps rounding error from costing a light when the product should be whole.
// Of 24 lights, 0.5 lights 12 and 0.99 lights 23, so the last one waits for the end.
int PadFeedback::LitSegments(float progress) const {
  return std::clamp(static_cast<int>(std::floor(progress * static_cast<float>(segments) + 1e-4f)),
                    0, segments);
}

void PadFeedback::Refused() {
  world().Get<engine::AudioSystem>().Play("denied");
  flash_ = kFlashSeconds;
  // Restarted from the pad's own place, so shakes never walk it away.
  if (shake_) shake_->Kill();
  transform().SetLocalPosition(ownPosition_);
  shake_ =
      world().Get<engine::TweenSystem>().LocalMove(transform(), engine::Vec3(0.14f, 0, 0), 0.05f);
  // Six legs of 0.05 s, out and back three times in 0.3 s. The count must stay even for the shake
  // to end where it began.
  shake_->SetRelative().SetLoops(6, engine::LoopType::kYoyo);
}

void PadFeedback::Update() {
  PlayerUpgradeIndicator* pad = pad_.get();
  if (!DELVE_CHECK(pad != nullptr,
                   "PadFeedback on " + gameObject().name() + " needs a PlayerUpgradeIndicator"))
    return;
  if (engine::TextMesh* price = pad->MoneyText.get()) {
    flash_ = std::max(0.0f, flash_ - world().time().deltaTime);
    // Red at once, then back to the pad's own colour; blinking twice on the way.
    const float t = flash_ / kFlashSeconds;
    // As t falls from 1 to 0, each third of it starts red and ends in the pad's own colour. At t =
    // 0.9 the remainder is 0.7, so red; at t = 0.7 it is 0.1, so not.
    const bool on = t > 0.0f && std::fmod(t * 3.0f, 1.0f) > 0.3f;
    price->color = on ? refusedColor : priceColor_;
  }
  const int missing = Missing();
  if (engine::TextMesh* line = missing_.get()) {
    const bool show = missing > 0 && MinerOnPad();
    if (show) line->text = "need " + std::to_string(missing) + " more";
    if (line->enabled() != show) line->SetEnabled(show);
  }
  engine::RenderSystem* render = world().Find<engine::RenderSystem>();
  // Must stay below the flash and the missing line, which still have to be updated after the miner
  // steps off.
  if (render == nullptr || light_ == nullptr || !pad->PlayerOnTrigger) return;
  const int lit = LitSegments(RingProgress());
  const engine::Vec3 centre = transform().position();
  for (int i = 0; i < segments; ++i) {
    // Clockwise from the top, as a clock's hand fills it.
    const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(segments);
    // Sine goes to x and cosine to z, so light 0 sits at +z and, of 24, light 6 at +x. Turning
    // each box by the same angle keeps its long side along the rim.
    const engine::Vec3 at = centre + engine::Vec3(std::sin(a) * radius, 0.1f, std::cos(a) * radius);
    const engine::Mat4 model = glm::translate(engine::Mat4(1.0f), at) *
                               glm::mat4_cast(engine::EulerToQuat({0, glm::degrees(a), 0})) *
                               glm::scale(engine::Mat4(1.0f), engine::Vec3(0.22f, 0.06f, 0.12f));
    render->DrawMesh(*light_, model, i < lit ? fillColor : emptyColor);
  }
}

}  // namespace delve::game
