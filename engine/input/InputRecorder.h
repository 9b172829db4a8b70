#pragma once
#include <string>

#include "engine/core/Subsystem.h"

namespace delve::engine {

// Writes the touches of a session as an input script (pixel coordinates, times since recording
// began), so a played session can be replayed headless. Cancelled touches are written as ups.
// It runs after Input in each input step because it creates Input first.
class InputRecorder : public Subsystem {
 public:
  explicit InputRecorder(World& world);
  // Saves if a file was given and Save was not called; errors are logged there.
  ~InputRecorder() override;

  void Start(std::string path);
  // Throws std::runtime_error naming the file when it cannot be written.
  void Save();
  const std::string& text() const { return text_; }

  void OnInput() override;

 private:
  std::string path_;
  std::string text_;
  bool recording_ = false;
  bool started_ = false;
  bool saved_ = false;
  double startTime_ = 0;
};

}  // namespace delve::engine
