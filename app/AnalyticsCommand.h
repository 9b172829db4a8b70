#pragma once
// `delve settings analytics on|off` and `delve analytics status`, on a data folder.
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace delve::app {

// Switching off also empties the outbox. Returns the exit code.
int RunSettingsCommand(const std::vector<std::string>& args, const std::filesystem::path& dataDir,
                       std::ostream& out, std::ostream& err);
// What is queued, which services are configured, and when delivery last succeeded or failed.
// Reads only; safe while the game runs. Never shows a key.
int RunAnalyticsCommand(const std::vector<std::string>& args, const std::filesystem::path& dataDir,
                        std::ostream& out, std::ostream& err);

}  // namespace delve::app
