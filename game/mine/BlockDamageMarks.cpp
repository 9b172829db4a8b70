#include "game/mine/BlockDamageMarks.h"

#include <algorithm>

#include "engine/core/Check.h"
#include "engine/core/GameObject.h"
#include "game/mine/MineralManager.h"

namespace delve::game {

int BlockDamageMarks::VisibleMarks(int hits, int durability, int markCount) {
  if (durability <= 0 || hits <= 0 || markCount <= 0) return 0;
  const long long shown =
      static_cast<long long>(std::min(hits, durability)) * markCount / durability;
  return static_cast<int>(std::clamp<long long>(shown, 0, markCount));
}

void BlockDamageMarks::Start() {
  block_ = GetComponent<MineralManager>();
  if (engine::GameObject* parent = gameObject().FindChild(marksParent)) {
    for (engine::Transform* child : parent->transform().children())
      marks_.emplace_back(&child->gameObject());
  }
  Refresh();
}

void BlockDamageMarks::Refresh() {
  const MineralManager* block = block_.get();
  if (!DELVE_CHECK(block != nullptr,
                   "BlockDamageMarks on " + gameObject().name() + " needs a MineralManager"))
    return;
  Show(
      VisibleMarks(block->HitCount, block->HitCountBeforeDestroy, static_cast<int>(marks_.size())));
}

void BlockDamageMarks::Show(int count) {
  if (count == shown_) return;
  shown_ = count;
  for (size_t i = 0; i < marks_.size(); ++i) {
    if (engine::GameObject* mark = marks_[i].get()) mark->SetActive(static_cast<int>(i) < count);
  }
}

}  // namespace delve::game
