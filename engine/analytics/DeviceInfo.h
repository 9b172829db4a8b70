#pragma once
// What the analytics services are told about the machine: nothing that identifies the player.
#include <string>

namespace delve::engine {

struct DeviceInfo {
  std::string platform = "linux";
  std::string osVersion;  // "linux 6.1.0"
  std::string manufacturer = "unknown";
  std::string device = "desktop";
  std::string sdkVersion = "rest api v2";
  std::string appVersion = "1.0";

  static DeviceInfo Local();
};

}  // namespace delve::engine
