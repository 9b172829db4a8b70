#pragma once
// Runs the built `delve` program (DELVE_BINARY, set by the test's CMakeLists.txt) as a player or
// a tester would, and collects what it printed.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace delve::testing_support {

struct Result {
  int exitCode = -1;
  std::string output;  // stdout and stderr together
};

// The player's own DELVE_DATA_DIR and analytics keys never reach the program under test.
inline Result RunDelve(const std::string& args, const std::string& env = "") {
  const std::string command =
      std::string(
          "env -u DELVE_DATA_DIR -u DELVE_ANALYTICS_COLLECTOR_URL -u DELVE_ANALYTICS_GAME_KEY "
          "-u DELVE_ANALYTICS_SECRET_KEY -u DELVE_ANALYTICS_APP_EVENTS_URL "
          "-u DELVE_ANALYTICS_APP_ID -u DELVE_ANALYTICS_CLIENT_TOKEN ") +
      env + " " + DELVE_BINARY + " " + args + " 2>&1";
  Result result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  std::array<char, 4096> buffer{};
  while (fgets(buffer.data(), buffer.size(), pipe) != nullptr) result.output += buffer.data();
  const int status = pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace delve::testing_support
