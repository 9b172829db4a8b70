/*
 * Sends each diagnostic line either to the one installed sink or, when there is none, to stderr.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <utility>

namespace delve::engine {
namespace {
LogCapture::Sink& CurrentSink() {
  static LogCapture::Sink sink;
  return sink;
}
const char* LevelWord(LogLevel level) {
  switch (level) {
    case LogLevel::kInfo:
      return "";
    case LogLevel::kWarning:
      return "warning: ";
    case LogLevel::kError:
      return "error: ";
  }
  return "";
}
}  // namespace

void Log(LogLevel level, std::string_view area, std::string_view message) {
  if (const auto& sink = CurrentSink()) {
    sink(level, area, message);
    return;
  }
  // The explicit lengths are needed because a string_view need not end in a null character.
  std::fprintf(stderr, "delve: %.*s: %s%.*s\n", static_cast<int>(area.size()), area.data(),
               LevelWord(level), static_cast<int>(message.size()), message.data());
}

// Captures nest: each keeps the sink it replaced and puts it back, so they must end in reverse
// order.
LogCapture::LogCapture(Sink sink) : previous_(std::exchange(CurrentSink(), std::move(sink))) {}
LogCapture::~LogCapture() { CurrentSink() = std::move(previous_); }

}  // namespace delve::engine
