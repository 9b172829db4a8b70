/*
 * Builds the system description sent with analytics events: Local cuts the kernel release from
 * uname down to its leading number, and osRelease takes that number back out after the last space.
 */
#include "engine/analytics/DeviceInfo.h"

#include <sys/utsname.h>

namespace delve::engine {

std::string DeviceInfo::osRelease() const {
  const size_t space = osVersion.rfind(' ');
  return space == std::string::npos ? osVersion : osVersion.substr(space + 1);
}

DeviceInfo DeviceInfo::Local() {
  DeviceInfo info;
  utsname name{};
  std::string release = "unknown";
  if (::uname(&name) == 0) {
    release = name.release;
    // The services expect "linux 6.1.0": drop the distribution's build suffix.
    const size_t end = release.find_first_not_of("0123456789.");
    // "6.1.0-18-amd64" becomes "6.1.0"; a dot left at the end is removed next.
    if (end != std::string::npos) release.resize(end);
    if (!release.empty() && release.back() == '.') release.pop_back();
  }
  info.osVersion = "linux " + release;
  return info;
}

}  // namespace delve::engine
