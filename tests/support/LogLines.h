#pragma once
// Catches the diagnostics written through engine::Log while alive, one "area: message" line each,
// so a test can check what was reported (and that nothing was).
#include <string>

#include "engine/core/Log.h"

namespace delve::test_support {

class LogLines {
 public:
  LogLines()
      : capture_([this](engine::LogLevel, std::string_view area, std::string_view message) {
          text_.append(area).append(": ").append(message).push_back('\n');
        }) {}

  const std::string& str() const { return text_; }
  void clear() { text_.clear(); }

 private:
  std::string text_;
  engine::LogCapture capture_;
};

}  // namespace delve::test_support
