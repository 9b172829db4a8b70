#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace delve::engine {

// Parses a JSON file's text. A syntax error, or a number too large for a double, is thrown as an
// AssetError naming `file`, the line and column, and the JSON path of the value being read.
nlohmann::json ParseAssetJson(const std::string& text, const std::string& file);

}  // namespace delve::engine
