#pragma once
// Lists of weak handles that subsystems keep of the components registered with them.
#include <algorithm>
#include <vector>

#include "engine/core/Ref.h"

namespace delve::engine {

template <class T>
void AddOnce(std::vector<Ref<T>>& list, T& item) {
  if (std::none_of(list.begin(), list.end(), [&](const Ref<T>& r) { return r == &item; }))
    list.emplace_back(&item);
}

// Removes `item` and, on the way, every handle whose target is gone.
template <class T>
void RemoveFrom(std::vector<Ref<T>>& list, T& item) {
  std::erase_if(list, [&](const Ref<T>& r) { return !r || r == &item; });
}

}  // namespace delve::engine
