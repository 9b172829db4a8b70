#pragma once
// The one way the engine and the game write a diagnostic line. Lines go to stderr as
// "delve: <area>: <message>"; a test can catch them with a LogCapture.
#include <functional>
#include <string>
#include <string_view>

namespace delve::engine {

enum class LogLevel { kInfo, kWarning, kError };

// `area` names the facility ("render", "physics", "check").
void Log(LogLevel level, std::string_view area, std::string_view message);

// While alive, lines go to `sink` instead of stderr (tests; not thread-safe, like the rest).
class LogCapture {
 public:
  using Sink = std::function<void(LogLevel, std::string_view area, std::string_view message)>;
  explicit LogCapture(Sink sink);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

 private:
  Sink previous_;
};

}  // namespace delve::engine
