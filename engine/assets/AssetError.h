#pragma once
#include <stdexcept>
#include <string>

namespace delve::engine {

// A malformed or missing asset. The message names the file, the JSON path inside it and what was
// expected, e.g. "assets/templates/gem.json: /components/1/mass: expected a number, got a string".
class AssetError : public std::runtime_error {
 public:
  AssetError(const std::string& file, const std::string& jsonPath, const std::string& problem);
  explicit AssetError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace delve::engine
