#pragma once
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace delve::engine {

// Arrays and objects inside each other deeper than this are refused before a document is built:
// code that walks a value (printing it, copying it) recurses once per level, and a hostile file
// could otherwise exhaust the stack. Real assets and maps stay far below it.
constexpr size_t kMaxJsonNesting = 256;

// The offset of the first '[' or '{' of `text` that opens a level deeper than `maxNesting`, or
// npos. Brackets inside strings do not count.
size_t JsonNestingPast(std::string_view text, size_t maxNesting = kMaxJsonNesting);

// "line L, column C" of a byte offset in `text`, both from 1.
std::string JsonLineAndColumn(std::string_view text, size_t offset);

// Parses a JSON file's text. A syntax error, or a number too large for a double, is thrown as an
// AssetError naming `file`, the line and column, and the JSON path of the value being read; so is
// nesting deeper than kMaxJsonNesting.
nlohmann::json ParseAssetJson(const std::string& text, const std::string& file);

}  // namespace delve::engine
