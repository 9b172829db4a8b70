#pragma once
// Cracks that appear on a mineral block as it takes damage, so its state reads without colour
// too: of the children of the block's marks (its child named `marksParent`), shown in order, as
// many are visible as the share of the block's durability already used up. Most blocks of a
// mine are never hit, so the marks are made from the `marks` template on the first hit rather
// than carried, hidden, by every block from the start; a block that has them authored as a child
// uses those.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace delve::engine {
class Template;
}

namespace delve::game {

class MineralManager;

class BlockDamageMarks : public engine::Component {
 public:
  std::string marksParent = "Cracks";
  std::shared_ptr<const engine::Template> marks;

  void Start() override;
  // Shows the marks for the block's hits now; the block calls it on every hit, so nothing is
  // polled per frame.
  void Refresh();

  // How many marks show for `hits` of `durability`.
  static int VisibleMarks(int hits, int durability, int markCount);

 private:
  void Show(int count);
  void FindMarks();
  void MakeMarks();
  std::vector<engine::Ref<engine::GameObject>> marks_;
  engine::Ref<MineralManager> block_;
  bool found_ = false;
  bool made_ = false;
  int shown_ = -1;
};

}  // namespace delve::game
