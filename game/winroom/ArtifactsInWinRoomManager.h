#pragma once
// The win room's display: each direct child of this object is an artifact, shown once its unlock
// record (a nonzero integer stored under the artifact's tag) exists. Pickups of earlier levels are
// shown at start, pickups of this level the moment they happen; nothing is hidden again.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace delve::game {

class ArtifactsInWinRoomManager : public engine::Component {
 public:
  // Filled at start with this object's children, in sibling order.
  std::vector<engine::Ref<engine::GameObject>> artifacts;

  void ActivateUnlockedArtifacts();

  void Start() override;

 private:
  engine::SubscriptionSet hub_;
};

}  // namespace delve::game
