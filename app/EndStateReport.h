#pragma once
// The JSON summary of a run's end state that --report writes: objects by tag and component type,
// the miner's position, the fight, the extra pickaxes, what the renderer submits, the saved
// progress (and the autopilot's accounts when it played). Names of states come from the component
// registry, as the assets spell them.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace delve::engine {
class World;
}

namespace delve::app {

// The game event --report-on waited for, when it happened.
struct ReportEvent {
  std::string name;
  int64_t frame = 0;  // the run's frame, counted from 1
  double time = 0.0;
};

nlohmann::json EndStateReport(engine::World& world, int frames,
                              const std::optional<ReportEvent>& event, bool autopilot);

}  // namespace delve::app
