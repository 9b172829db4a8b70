/*
 * Builds one tween from the component's template fields and passes play commands on to it. The
 * tween is made by Start or by the first command, whichever comes first, and created_ records the
 * attempt, not its success. Commands reach the tween through tween(), which gives null when
 * nothing is live, so they then do nothing. The overloads taking an id run the plain command on
 * the matching components of the same object.
 */
#include "engine/tween/TweenAnimation.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace delve::engine {

TweenSystem::Handle TweenAnimation::Create() {
  // Set before the outcome is known, so a target without an alpha is looked up once and not again
  // by each command.
  created_ = true;
  GameObject& animated = target ? *target : gameObject();
  TweenSystem& tweens = world().Get<TweenSystem>();
  Transform& t = animated.transform();
  TweenSystem::Handle made;
  switch (type) {
    case TweenAnimationType::kPosition:
      made = tweens.Move(t, endValue, duration);
      break;
    case TweenAnimationType::kLocalPosition:
      made = tweens.LocalMove(t, endValue, duration);
      break;
    case TweenAnimationType::kRotation:
      made = tweens.Rotate(t, endValue, duration);
      break;
    case TweenAnimationType::kLocalRotation:
      made = tweens.LocalRotate(t, endValue, duration);
      break;
    case TweenAnimationType::kScale:
      made = tweens.Scale(t, endValue, duration);
      break;
    case TweenAnimationType::kAlpha:
      made = tweens.Fade(animated, endValue.x, duration);
      break;
  }
  // Null when Fade finds no alpha on the object, or when type holds none of the listed values.
  if (!made) return nullptr;
  made->SetEase(ease)
      .SetLoops(loops, loopType)
      .SetRelative(isRelative)
      .From(isFrom)
      .SetDelay(delay)
      .SetAutoKill(autoKill)
      .SetId(id);
  if (!autoPlay) made->Pause();
  return made;
}

Tween* TweenAnimation::tween() {
  if (!created_) tween_ = Create();
  // The handle keeps the Tween object in memory after it has ended, so IsActive must tell a live
  // one from a dead one. A dead tween is not made again, as created_ stays true.
  return tween_ && tween_->IsActive() ? tween_.get() : nullptr;
}

void TweenAnimation::Start() {
  if (!created_) tween_ = Create();
}

void TweenAnimation::OnDestroy() {
  // Reads tween_ directly, since tween() would build a tween for a component destroyed before its
  // Start.
  if (tween_) tween_->Kill();
}

void TweenAnimation::DOPlay() {
  if (Tween* t = tween()) t->Play();
}
void TweenAnimation::DOPause() {
  if (Tween* t = tween()) t->Pause();
}
void TweenAnimation::DOPlayForward() {
  if (Tween* t = tween()) t->PlayForward();
}
void TweenAnimation::DOPlayBackwards() {
  if (Tween* t = tween()) t->PlayBackwards();
}
void TweenAnimation::DORestart() {
  if (Tween* t = tween()) t->Restart();
}
void TweenAnimation::DOComplete() {
  if (Tween* t = tween()) t->Complete();
}
void TweenAnimation::DOKill() {
  if (Tween* t = tween()) t->Kill();
}

template <class Fn>
void TweenAnimation::ForMatching(std::string_view matchingId, Fn fn) {
  for (TweenAnimation* a : gameObject().GetComponents<TweenAnimation>()) {
    if (a->id == matchingId) fn(*a);
  }
}

void TweenAnimation::DOPlay(std::string_view matchingId) {
  ForMatching(matchingId, [](TweenAnimation& a) { a.DOPlay(); });
}
void TweenAnimation::DOPause(std::string_view matchingId) {
  ForMatching(matchingId, [](TweenAnimation& a) { a.DOPause(); });
}
void TweenAnimation::DOPlayForward(std::string_view matchingId) {
  ForMatching(matchingId, [](TweenAnimation& a) { a.DOPlayForward(); });
}
void TweenAnimation::DOPlayBackwards(std::string_view matchingId) {
  ForMatching(matchingId, [](TweenAnimation& a) { a.DOPlayBackwards(); });
}
void TweenAnimation::DORestart(std::string_view matchingId) {
  ForMatching(matchingId, [](TweenAnimation& a) { a.DORestart(); });
}

}  // namespace delve::engine
