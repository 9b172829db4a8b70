// Arbitrary bytes as an input script: parsed or refused with "file:line: problem".
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "engine/input/InputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace delve::engine;
  try {
    const InputScript script =
        ParseInputScript(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.txt");
    double last = 0;
    for (const ScriptCommand& command : script.commands) {
      // What the player replays: times in order, every number finite.
      if (command.time < last || !std::isfinite(command.time) || !std::isfinite(command.duration) ||
          !std::isfinite(command.point.x.value) || !std::isfinite(command.point.y.value)) {
        std::fprintf(stderr, "line %d: time %g after %g, duration %g, point %g %g\n", command.line,
                     command.time, last, command.duration,
                     static_cast<double>(command.point.x.value),
                     static_cast<double>(command.point.y.value));
        std::abort();
      }
      last = command.time;
    }
  } catch (const InputScriptError&) {
  }
  return 0;
}
