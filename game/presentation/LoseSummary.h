#pragma once
// The lose panel's account of the level: which kind of monster took the last heart, how many bites
// it took, and what the player keeps (the gems in the wallet and the upgrades bought). Listens on
// the HUD for the whole level, since the panel itself sleeps until the level is lost. The lines
// are written once the frame's events are over: the last bite fails the level before every
// listener has heard of the bite itself.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"

namespace delve::game {

class LoseSummary : public engine::Component {
 public:
  engine::Ref<engine::GameObject> reasonLine;  // a Text
  engine::Ref<engine::GameObject> heartsLine;  // a Text
  engine::Ref<engine::GameObject> keptLine;    // a Text

  void Start() override;
  void LateUpdate() override;

  int bites() const { return bites_; }
  // What a player calls the monster whose bite landed last ("lime blob"); empty when its kind has
  // no name.
  const std::string& lastBiter() const { return lastBiter_; }

 private:
  void BiteLanded(engine::GameObject* monster);
  void Failed();
  void Fill();

  engine::SubscriptionSet hub_;
  int bites_ = 0;
  bool failed_ = false;
  std::string lastBiter_;
};

}  // namespace delve::game
