#pragma once
// The few drawing properties a UI graphic hands the UI system. Under a Mask, "_StencilComp"
// decides where a graphic shows: kStencilNotEqual draws it only outside the mask's shape; any
// other value only inside. Values follow the usual numbering: disabled 0, never 1, less 2,
// equal 3, less-or-equal 4, greater 5, not-equal 6, greater-or-equal 7, always 8.
#include <map>
#include <string>

namespace delve::engine {

struct UiMaterial {
  static constexpr const char* kStencilComp = "_StencilComp";
  static constexpr int kStencilEqual = 3;
  static constexpr int kStencilNotEqual = 6;
  static constexpr int kStencilAlways = 8;

  std::map<std::string, int> ints;

  int GetInt(const std::string& name, int fallback = 0) const {
    const auto it = ints.find(name);
    return it == ints.end() ? fallback : it->second;
  }
  void SetInt(const std::string& name, int value) { ints[name] = value; }
};

}  // namespace delve::engine
