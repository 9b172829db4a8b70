#pragma once
// `delve settings analytics on|off` and `delve analytics status`, on a data folder.
#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace delve::app {

// How long a settings change waits for a running game on the same data folder to close.
inline constexpr std::chrono::seconds kSettingsWait{30};

// Switching off also empties the outbox. A game running on the folder holds what it read at its
// start: the change waits (up to `wait`, saying so) for it to close, and changes nothing when it
// does not. Returns the exit code.
int RunSettingsCommand(const std::vector<std::string>& args, const std::filesystem::path& dataDir,
                       std::ostream& out, std::ostream& err,
                       std::chrono::milliseconds wait = kSettingsWait);
// What is queued, which services are configured, and when delivery last succeeded or failed.
// Reads only; safe while the game runs. Never shows a key.
int RunAnalyticsCommand(const std::vector<std::string>& args, const std::filesystem::path& dataDir,
                        std::ostream& out, std::ostream& err);

}  // namespace delve::app
