#pragma once
#include "engine/core/Component.h"

namespace delve::game {

// Builds the navigation mesh of the surface on its own object once, when the level starts: the
// level's baked mesh. Later rebuilds are requested by breaking blocks.
class NavMeshBakeOnStart : public engine::Component {
 public:
  void Start() override;
};

}  // namespace delve::game
