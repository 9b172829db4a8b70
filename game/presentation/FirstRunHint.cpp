/*
 * Loops a drag gesture over the level until the stick is first released. Start either switches the
 * object off, when the saved flag is set, or subscribes to the release. Update then advances one
 * clock, PoseAt turns it into a pose, and that pose places both the hand and the ring.
 */
#include "game/presentation/FirstRunHint.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/storage/Preferences.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/core/GameAction.h"

namespace delve::game {

namespace {

// Eases in and out, with no speed at either end. The clamp holds the result at 0 before the drag
// and at 1 after it.
float Smooth(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

}  // namespace

void FirstRunHint::Start() {
  if (engine::Preferences::Of(world()).GetInt(kSeenKey, 0) != 0) {
    gameObject().SetActive(false);
    return;
  }
  hub_.Add(GameAction::JoystickReleased.Subscribe([this](engine::Vec2) { Seen(); }));
  Update();
}

FirstRunHint::Pose FirstRunHint::PoseAt(float t) const {
  // A loop in shares of its length: fade in over the press point, press, drag, let go, fade out.
  const float u = std::fmod(std::max(t, 0.0f), loopSeconds) / loopSeconds;
  Pose pose;
  // The drag runs from u = 0.25 to 0.65, inside the press (0.17 to 0.7), so the finger is down
  // before it moves and lifts after it stops. In a 2.4 s loop that is 0.6 s to 1.56 s.
  const float along = Smooth((u - 0.25f) / 0.4f);
  pose.at = pressAt + drag * along;
  pose.pressed = u >= 0.17f && u < 0.7f;
  if (u < 0.12f) {
    pose.alpha = u / 0.12f;
  } else if (u > 0.82f) {
    // Reaches zero at u = 0.94, so the hand is already invisible when the loop jumps back to the
    // press point.
    pose.alpha = std::max(0.0f, 1.0f - (u - 0.82f) / 0.12f);
  } else {
    pose.alpha = 1.0f;
  }
  return pose;
}

void FirstRunHint::Update() {
  time_ += world().time().deltaTime;
  const Pose pose = PoseAt(time_);
  const auto place = [&](const engine::Ref<engine::GameObject>& object, engine::Vec2 at,
                         float alpha, float scale) {
    engine::GameObject* o = object.get();
    if (o == nullptr) return;
    if (auto* rect = o->GetComponent<engine::RectTransform>()) {
      rect->anchorMin = rect->anchorMax = at;
      rect->anchoredPosition = {0, 0};
    }
    if (auto* image = o->GetComponent<engine::Image>()) image->color.a = alpha;
    o->transform().SetLocalScale({scale, scale, 1});
  };
  place(hand, pose.at, pose.alpha, pose.pressed ? 0.88f : 1.0f);
  // The stick appears under the pressing finger and follows it, as the real one does.
  place(ring, pose.at, pose.pressed ? 0.35f * pose.alpha : 0.0f, 1.0f);
}

void FirstRunHint::Seen() {
  hub_.Clear();
  engine::Preferences::Of(world()).SetInt(kSeenKey, 1);
  gameObject().SetActive(false);
}

}  // namespace delve::game
