/*
 * Collects the finger changes that Input applied in each input step as script lines in memory and
 * writes them to disk in one go. Start only arms the recorder: the first OnInput after it fixes
 * time zero and writes the header, and each step then appends one line per change. Save writes the
 * text out, and the destructor calls it when no save has succeeded.
 */
#include "engine/input/InputRecorder.h"

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"

namespace delve::engine {

InputRecorder::InputRecorder(World& world) : Subsystem(world) { world.Get<Input>(); }

InputRecorder::~InputRecorder() {
  if (!recording_ || saved_ || path_.empty()) return;
  // Save throws on failure, and an exception leaving a destructor would end the program.
  try {
    Save();
  } catch (const std::exception& e) {
    Log(LogLevel::kError, "input", e.what());
  }
}

void InputRecorder::Start(std::string path) {
  path_ = std::move(path);
  recording_ = true;
  started_ = false;
  saved_ = false;
  text_.clear();
}

void InputRecorder::OnInput() {
  if (!recording_) return;
  const Input* input = world().Find<Input>();
  if (input == nullptr) return;
  if (!started_) {
    started_ = true;
    startTime_ = world().time().time;
    char header[96];
    std::snprintf(header, sizeof header, "# recorded on a %gx%g screen; pixels from bottom-left\n",
                  input->screenSize().x, input->screenSize().y);
    text_ += header;
  }
  const double t = world().time().time - startTime_;
  for (const TouchRecord& r : input->appliedThisFrame()) {
    // The script language has no cancel verb, so kCancel falls through to "up".
    const char* verb = r.action == TouchAction::kDown   ? "down"
                       : r.action == TouchAction::kMove ? "move"
                                                        : "up";
    char line[160];
    std::snprintf(line, sizeof line, "%.9g %s %" PRId64 " %.9g %.9g\n", t, verb, r.fingerId,
                  r.position.x, r.position.y);
    text_ += line;
  }
}

void InputRecorder::Save() {
  std::ofstream out(path_, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error(path_ + ": cannot write the input recording");
  out << text_;
  // Closing flushes the buffered text, so a full disk may show only in the check after it.
  out.close();
  if (!out) throw std::runtime_error(path_ + ": cannot write the input recording");
  saved_ = true;
}

}  // namespace delve::engine
