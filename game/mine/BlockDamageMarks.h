#pragma once
// Cracks that appear on a mineral block as it takes damage, so its state reads without colour
// too: of the children of the block's child named `marksParent`, shown in order, as many are
// visible as the share of the block's durability already used up. (Found by name: the level copies
// the block's nodes into its own template, where paths would start from the level.)
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace delve::game {

class MineralManager;

class BlockDamageMarks : public engine::Component {
 public:
  std::string marksParent = "Cracks";

  void Start() override;
  // Shows the marks for the block's hits now; the block calls it on every hit, so nothing is
  // polled per frame.
  void Refresh();

  // How many marks show for `hits` of `durability`.
  static int VisibleMarks(int hits, int durability, int markCount);

 private:
  void Show(int count);
  std::vector<engine::Ref<engine::GameObject>> marks_;
  engine::Ref<MineralManager> block_;
  int shown_ = -1;
};

}  // namespace delve::game
