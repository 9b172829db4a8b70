#pragma once
#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace delve::game {

// Listens for the publisher SDK's initialised notification while it has not come yet.
class TarvixCheckInit : public engine::Component {
 public:
  void Awake() override;
  void OnDisable() override;
  void OnInitialized();
  bool listening() const { return sdkInitialized_.Holds(); }

 private:
  engine::Subscription sdkInitialized_;
};

}  // namespace delve::game
