#pragma once
// What an upgrade pad shows the player: a ring of lights around its rim that fills while the
// miner stands still on it and can pay; when the wallet is short the ring stays dark, a line
// over the price says how many gems are missing, and the attempt flashes the price red and
// shakes the pad.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/math/MathUtil.h"
#include "engine/tween/Tween.h"

namespace delve::engine {
class Mesh;
class TextMesh;
}  // namespace delve::engine

namespace delve::game {

class PlayerUpgradeIndicator;

class PadFeedback : public engine::Component {
 public:
  int segments = 24;
  float radius = 1.08f;
  engine::Color fillColor{0.25f, 0.95f, 0.45f, 1};
  engine::Color emptyColor{0.2f, 0.16f, 0.12f, 1};
  engine::Color refusedColor{1.0f, 0.2f, 0.15f, 1};

  void Start() override;
  void Update() override;

  // Lights of the ring lit for a wait `progress` (0..1) done.
  int LitSegments(float progress) const;
  // Gems the wallet lacks for the next level (0 when it can pay).
  int Missing() const;
  // How full the ring is: the wait done, or nothing while the wallet is short.
  float RingProgress() const;
  // The line over the price, shown while the miner is on the pad and the wallet short.
  engine::TextMesh* missingLabel() const { return missing_.get(); }

 private:
  void Refused();

  bool MinerOnPad() const;

  engine::Ref<PlayerUpgradeIndicator> pad_;
  engine::Ref<engine::TextMesh> missing_;
  std::shared_ptr<engine::Mesh> light_;
  engine::SubscriptionSet events_;
  engine::Color priceColor_{1, 1, 1, 1};
  float flash_ = 0.0f;
  engine::Vec3 ownPosition_{0, 0, 0};
  std::shared_ptr<engine::Tween> shake_;
};

}  // namespace delve::game
