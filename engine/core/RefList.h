#pragma once
// The components registered with a subsystem (enabled particle systems, animators), as weak
// handles in the order they were added. Adding and removing one costs the same however many are
// listed: a level enables and disables thousands at its start and end.
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "engine/core/Ref.h"

namespace delve::engine {

template <class T>
class RefList {
 public:
  // At the end, unless it is listed already.
  void Add(T& item) {
    const auto it = index_.find(&item);
    if (it != index_.end()) {
      if (items_[it->second] == &item) return;
      index_.erase(it);  // the address of one destroyed unlisted, now another's
    }
    index_.emplace(&item, items_.size());
    items_.emplace_back(&item);
  }
  // Its entry is emptied in place; the list closes up at the next Prune.
  void Remove(T& item) {
    const auto it = index_.find(&item);
    if (it == index_.end()) return;
    items_[it->second].Reset();
    index_.erase(it);
    dirty_ = true;
  }
  // Drops removed entries and those whose target is gone, keeping the order of the rest.
  void Prune() {
    size_t kept = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
      if (!items_[i]) {
        dirty_ = true;
        continue;
      }
      if (kept != i) items_[kept] = std::move(items_[i]);
      ++kept;
    }
    if (!dirty_) return;
    items_.resize(kept);
    index_.clear();
    for (size_t i = 0; i < items_.size(); ++i) index_.emplace(items_[i].get(), i);
    dirty_ = false;
  }
  // Entries may be empty (removed or destroyed since the last Prune): check each.
  const std::vector<Ref<T>>& Items() const { return items_; }

 private:
  std::vector<Ref<T>> items_;
  std::unordered_map<const T*, size_t> index_;
  bool dirty_ = false;
};

}  // namespace delve::engine
