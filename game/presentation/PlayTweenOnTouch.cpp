/*
 * Plays a tween forward when an object on a target layer touches this one, and backwards when it
 * leaves. CheckOnContact picks physical contacts or trigger volumes for both. Begin and End share
 * one layer test, so an object that cannot start the tween cannot reverse it.
 */
#include "game/presentation/PlayTweenOnTouch.h"

#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "game/core/Extensions.h"

namespace delve::game {

void PlayTweenOnTouch::OnTriggerEnter(engine::Collider& other) {
  if (!CheckOnContact) Begin(other.gameObject());
}
void PlayTweenOnTouch::OnTriggerExit(engine::Collider& other) {
  if (!CheckOnContact) End(other.gameObject());
}
void PlayTweenOnTouch::OnCollisionEnter(const engine::Collision& collision) {
  if (CheckOnContact && collision.gameObject != nullptr) Begin(*collision.gameObject);
}
void PlayTweenOnTouch::OnCollisionExit(const engine::Collision& collision) {
  if (CheckOnContact && collision.gameObject != nullptr) End(*collision.gameObject);
}

void PlayTweenOnTouch::Begin(const engine::GameObject& other) {
  engine::TweenAnimation* tween = animation.get();
  if (tween == nullptr || !Extensions::IsObjectIn(targetLM, other)) return;
  // Restarted first, so a new touch begins from the start even while the tween is running back.
  tween->DORestart();
  tween->DOPlayForward();
}

void PlayTweenOnTouch::End(const engine::GameObject& other) {
  engine::TweenAnimation* tween = animation.get();
  if (tween == nullptr || !Extensions::IsObjectIn(targetLM, other)) return;
  tween->DOPlayBackwards();
}

}  // namespace delve::game
