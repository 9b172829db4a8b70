#pragma once
// Tells the player when progress is not being kept: a small "not saved" mark while writes to the
// preference store fail, and, for a while after start, what became of a damaged save found at
// start-up.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Text.h"

namespace delve::game {

class SaveStatusMark : public engine::Component {
 public:
  engine::Ref<engine::GameObject> notSavedMark;  // shown while the last write failed
  engine::Ref<engine::GameObject> notice;        // shown for a while when there is a notice
  engine::Ref<engine::Text> noticeText;          // where the notice is written
  float noticeSeconds = 8;

  void Start() override;
  void Update() override;

 private:
  float noticeShownFor_ = 0;
};

}  // namespace delve::game
