#pragma once
// The win panel's account of the level: the gems picked up and the artifact found, filled in
// when the panel opens.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace delve::game {

class WinSummary : public engine::Component {
 public:
  engine::Ref<engine::GameObject> gemsLine;      // a Text
  engine::Ref<engine::GameObject> artifactLine;  // a Text

  void OnEnable() override;
};

}  // namespace delve::game
