/*
 * Turns asset text into a JSON document, with errors that name the file, position and JSON path. A
 * plain scan of the brackets runs first and refuses deep nesting. Then the library's parser feeds
 * a handler that builds the document and keeps a stack of the open arrays and objects, from which
 * an error's path is made.
 */
#include "engine/assets/JsonParse.h"

#include <vector>

#include "engine/assets/AssetError.h"

namespace delve::engine {
namespace {

using json = nlohmann::json;

// The parser reports the position one past the character it stopped at.
std::string LineAndColumn(const std::string& text, size_t byte) {
  // Position 5 becomes offset 4, which is column 5 on the first line. Zero is kept as it is, since
  // subtracting would wrap around.
  return JsonLineAndColumn(text, byte == 0 ? 0 : byte - 1);
}

// Builds the document as the library's own parser does, and knows the JSON path of the value
// being read, so an error can say where it is.
class PathTrackingSax : public nlohmann::detail::json_sax_dom_parser<json> {
  using Base = nlohmann::detail::json_sax_dom_parser<json>;

 public:
  // The text and file name are held by reference and must outlive the parse.
  PathTrackingSax(json& result, const std::string& text, const std::string& file)
      : Base(result, true), text_(text), file_(file) {}

  bool null() { return Value(Base::null()); }
  bool boolean(bool v) { return Value(Base::boolean(v)); }
  bool number_integer(json::number_integer_t v) { return Value(Base::number_integer(v)); }
  bool number_unsigned(json::number_unsigned_t v) { return Value(Base::number_unsigned(v)); }
  bool number_float(json::number_float_t v, const json::string_t& s) {
    return Value(Base::number_float(v, s));
  }
  bool string(json::string_t& v) { return Value(Base::string(v)); }
  bool binary(json::binary_t& v) { return Value(Base::binary(v)); }
  bool start_object(std::size_t n) {
    // Opening a container does not advance the parent's index. That waits for the end, so errors
    // inside still show the right element.
    frames_.push_back({false, 0, ""});
    return Base::start_object(n);
  }
  bool key(json::string_t& k) {
    frames_.back().key = k;
    return Base::key(k);
  }
  bool end_object() {
    // Popped before Value runs, so the index that advances is the parent's.
    frames_.pop_back();
    return Value(Base::end_object());
  }
  bool start_array(std::size_t n) {
    frames_.push_back({true, 0, ""});
    return Base::start_array(n);
  }
  bool end_array() {
    frames_.pop_back();
    return Value(Base::end_array());
  }

  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& e) {
    std::string where = file_ + ": " + LineAndColumn(text_, position);
    if (!frames_.empty()) where += ": " + Pointer();
    // 406 is the library's id for a number that overflows; the token holds its text.
    if (e.id == 406) {
      throw AssetError(where + ": the number " + token +
                       " is out of range (a number must lie within -1.7e308..1.7e308)");
    }
    std::string what = e.what();
    const size_t colon = what.find("]: ");
    if (colon != std::string::npos) what = what.substr(colon + 3);
    throw AssetError(where + ": " + what);
  }

 private:
  struct Frame {
    bool array;
    size_t index;
    std::string key;
  };
  bool Value(bool ok) {
    // The index counts finished elements and so names the one being read: after two values of an
    // array, an error in the third reports "/2".
    if (!frames_.empty() && frames_.back().array) ++frames_.back().index;
    return ok;
  }
  std::string Pointer() const {
    std::string pointer;
    for (const Frame& frame : frames_) {
      pointer += "/" + (frame.array ? std::to_string(frame.index) : frame.key);
    }
    return pointer;
  }

  const std::string& text_;
  const std::string& file_;
  std::vector<Frame> frames_;
};

}  // namespace

size_t JsonNestingPast(std::string_view text, size_t maxNesting) {
  size_t depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        // Skips the escaped character, so \" does not end the string.
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxNesting) return i;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // A stray closing bracket at depth 0 is left for the parser to report; counting it would
      // wrap the unsigned depth.
      --depth;
    }
  }
  return std::string_view::npos;
}

std::string JsonLineAndColumn(std::string_view text, size_t offset) {
  size_t line = 1, column = 1;
  // Columns count bytes, so a multi-byte character advances the column by more than one.
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

json ParseAssetJson(const std::string& text, const std::string& file) {
  if (const size_t deep = JsonNestingPast(text); deep != std::string_view::npos)
    throw AssetError(file + ": " + JsonLineAndColumn(text, deep) +
                     ": arrays and objects nested deeper than " + std::to_string(kMaxJsonNesting) +
                     " levels");
  json result;
  PathTrackingSax sax(result, text, file);
  // The result needs no check, because parse_error throws on every path.
  json::sax_parse(text, &sax);
  return result;
}

}  // namespace delve::engine
