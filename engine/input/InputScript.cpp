/*
 * Parses script text into a flat list of commands sorted by time. Each line loses its comment, is
 * split at whitespace and goes to a LineParser, which converts single words and throws at the
 * first bad one, so a caller never gets half a script. A drag is expanded here into a down, a
 * glide and, unless held, an up, so playback has no drag command to handle.
 */
#include "engine/input/InputScript.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace delve::engine {

namespace {

constexpr double kMaxSeconds = 1e6;
constexpr double kMaxCoordinate = 1e5;

// One line's words plus the place to name in errors. The accessors do not check their index, so
// the caller must test size() first. The file name is held by reference and must outlive the
// parser.
class LineParser {
 public:
  LineParser(const std::string& file, int line, std::vector<std::string> words)
      : file_(file), line_(line), words_(std::move(words)) {}

  [[noreturn]] void Fail(const std::string& problem) const {
    throw InputScriptError(file_ + ":" + std::to_string(line_) + ": " + problem);
  }

  size_t size() const { return words_.size(); }
  const std::string& Word(size_t i) const { return words_[i]; }

  double Number(size_t i, const char* what) const {
    const std::string& w = words_[i];
    double value = 0;
    // from_chars ignores the locale, so the decimal point is always a dot. Comparing end with the
    // end of the word rejects trailing characters such as the "s" in "1.5s".
    const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), value);
    if (ec != std::errc() || end != w.data() + w.size())
      Fail(std::string("expected a number for ") + what + ", got '" + w + "'");
    // "inf" and "nan" parse too; a script is a few minutes of play.
    if (!std::isfinite(value) || std::fabs(value) > kMaxSeconds) {
      Fail(std::string(what) + " " + w + " is out of range (allowed up to " +
           std::to_string(static_cast<int>(kMaxSeconds)) + " seconds)");
    }
    return value;
  }

  int64_t Finger(size_t i) const {
    const std::string& w = words_[i];
    int64_t value = 0;
    // A value too large for 64 bits sets ec and fails like a word that is not a number. Negative
    // ids are accepted.
    const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), value);
    if (ec != std::errc() || end != w.data() + w.size())
      Fail("expected an integer finger id, got '" + w + "'");
    return value;
  }

  ScriptCoordinate Coordinate(size_t i, const char* what) const {
    std::string w = words_[i];
    ScriptCoordinate c;
    // "50%" becomes value 50 with percent set; the screen size is applied later, in Resolve. A
    // lone "%" leaves an empty word, which is rejected below.
    if (!w.empty() && w.back() == '%') {
      c.percent = true;
      w.pop_back();
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), value);
    if (w.empty() || ec != std::errc() || end != w.data() + w.size())
      Fail(std::string("expected a coordinate (pixels, or a percentage like 50%) for ") + what +
           ", got '" + words_[i] + "'");
    // The limit applies to the number as written, before any percentage is resolved. Negative and
    // off-screen positions within it are accepted.
    if (!std::isfinite(value) || std::fabs(value) > kMaxCoordinate) {
      Fail(std::string("the ") + what + " coordinate " + words_[i] +
           " is out of range (allowed -100000..100000)");
    }
    c.value = static_cast<float>(value);
    return c;
  }

  ScriptPoint Point(size_t i) const { return {Coordinate(i, "x"), Coordinate(i + 1, "y")}; }

 private:
  const std::string& file_;
  int line_;
  std::vector<std::string> words_;
};

std::vector<std::string> SplitWords(std::string_view line) {
  std::vector<std::string> words;
  // Stream extraction splits at any whitespace, so tabs work and the carriage return of a CRLF
  // line disappears.
  std::istringstream in{std::string(line)};
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

}  // namespace

InputScript ParseInputScript(std::string_view text, const std::string& file) {
  InputScript script;
  script.file = file;
  int lineNumber = 0;
  size_t start = 0;
  // The test is <= so that an empty last line still gets its pass; it holds no words and is
  // skipped. At the end of the text, end is text.size(), so start becomes one more than that and
  // the loop stops.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    // Cut before splitting, so a '#' works even when it touches the last word, as in "20#note".
    if (const size_t hash = line.find('#'); hash != std::string_view::npos)
      line = line.substr(0, hash);
    const LineParser p(file, lineNumber, SplitWords(line));
    if (p.size() == 0) continue;
    if (p.size() < 2) p.Fail("expected '<time> <command> ...'");
    ScriptCommand c;
    c.line = lineNumber;
    c.time = p.Number(0, "the time");
    if (c.time < 0) p.Fail("the time must not be negative");
    const std::string& verb = p.Word(1);
    if (verb == "down" || verb == "move" || verb == "up") {
      if (p.size() != 5) p.Fail("expected '<time> " + verb + " <finger> <x> <y>'");
      c.action = verb == "down" ? TouchAction::kDown
                 : verb == "up" ? TouchAction::kUp
                                : TouchAction::kMove;
      c.fingerId = p.Finger(2);
      c.point = p.Point(3);
      script.commands.push_back(c);
    } else if (verb == "drag") {
      const bool hold = p.size() == 8 && p.Word(7) == "hold";
      if (p.size() != 7 && !hold)
        p.Fail("expected '<time> drag <x0> <y0> <x1> <y1> <duration> [hold]'");
      c.fingerId = kDragFingerId;
      c.point = p.Point(2);
      c.to = p.Point(4);
      c.duration = p.Number(6, "the duration");
      if (c.duration < 0) p.Fail("the duration must not be negative");
      c.action = TouchAction::kDown;
      script.commands.push_back(c);
      // The glide starts at the same time as the down and keeps its start point, end point and
      // duration. "1 drag 10 10 50 10 0.5" gives a down at 1, a glide at 1 and an up at 1.5 at
      // (50, 10).
      ScriptCommand glide = c;
      glide.action = TouchAction::kMove;
      glide.glide = true;
      script.commands.push_back(glide);
      if (!hold) {
        ScriptCommand up = c;
        up.action = TouchAction::kUp;
        up.time = c.time + c.duration;
        up.point = c.to;
        script.commands.push_back(up);
      }
    } else {
      p.Fail("unknown command '" + verb + "' (expected down, move, up or drag)");
    }
  }
  // Sorting is needed even for a script written in time order, because the up of a drag can fall
  // after commands from later lines. It must be stable: a down and its glide share a time, and
  // with a zero duration so does the up.
  std::stable_sort(script.commands.begin(), script.commands.end(),
                   [](const ScriptCommand& a, const ScriptCommand& b) { return a.time < b.time; });
  return script;
}

InputScript LoadInputScript(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InputScriptError(path + ": cannot open the input script");
  std::ostringstream text;
  text << in.rdbuf();
  return ParseInputScript(text.str(), path);
}

}  // namespace delve::engine
