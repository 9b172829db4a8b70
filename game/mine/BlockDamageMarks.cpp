/*
 * Keeps the number of visible marks in step with the hits on the MineralManager of the same
 * object. Refresh finds the block and any authored marks, makes marks from the template if the
 * block has been hit and there are none, then shows the first few of them. found_ and made_ let
 * the search and the making happen once.
 */
#include "game/mine/BlockDamageMarks.h"

#include <algorithm>

#include "engine/assets/Template.h"
#include "engine/core/Check.h"
#include "engine/core/GameObject.h"
#include "game/mine/MineralManager.h"

namespace delve::game {

int BlockDamageMarks::VisibleMarks(int hits, int durability, int markCount) {
  if (durability <= 0 || hits <= 0 || markCount <= 0) return 0;
  // Multiplied before dividing, in 64 bits so it cannot overflow, and rounded down: 2 hits of 3
  // with 4 marks give 8 / 3 = 2. All marks show only once hits reach durability.
  const long long shown =
      static_cast<long long>(std::min(hits, durability)) * markCount / durability;
  return static_cast<int>(std::clamp<long long>(shown, 0, markCount));
}

void BlockDamageMarks::Start() {
  FindMarks();
  Refresh();
}

// A block can be hit in the frame it is made, before its Start: both paths look here first.
void BlockDamageMarks::FindMarks() {
  if (found_) return;
  found_ = true;
  block_ = GetComponent<MineralManager>();
  if (engine::GameObject* parent = gameObject().FindChild(marksParent)) {
    made_ = true;
    for (engine::Transform* child : parent->transform().children())
      marks_.emplace_back(&child->gameObject());
  }
}

void BlockDamageMarks::MakeMarks() {
  if (made_) return;
  made_ = true;
  if (!marks) return;
  engine::GameObject& parent = engine::Instantiate(world(), *marks, &gameObject());
  for (engine::Transform* child : parent.transform().children())
    marks_.emplace_back(&child->gameObject());
  shown_ = -1;  // whatever the template shows, the next Show sets every mark
}

void BlockDamageMarks::Refresh() {
  FindMarks();
  const MineralManager* block = block_.get();
  if (!DELVE_CHECK(block != nullptr,
                   "BlockDamageMarks on " + gameObject().name() + " needs a MineralManager"))
    return;
  if (block->HitCount > 0) MakeMarks();
  Show(
      VisibleMarks(block->HitCount, block->HitCountBeforeDestroy, static_cast<int>(marks_.size())));
}

void BlockDamageMarks::Show(int count) {
  if (count == shown_) return;
  shown_ = count;
  for (size_t i = 0; i < marks_.size(); ++i) {
    // A mark whose reference no longer resolves is skipped but keeps its index, so the others do
    // not shift.
    if (engine::GameObject* mark = marks_[i].get()) mark->SetActive(static_cast<int>(i) < count);
  }
}

}  // namespace delve::game
