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
  std::string packageName = "delve";

  // The app-events service's code for the device description's form: it knows "i2" (iOS) and
  // "a2" (Android). Every other build of the game (desktop, browser) runs on a Linux-like system
  // and describes itself in the Android form; its real system is in the OS version.
  std::string extinfoVersion() const { return platform == "ios" ? "i2" : "a2"; }
  // The OS version without the platform's name: "6.1.0".
  std::string osRelease() const;

  static DeviceInfo Local();
};

}  // namespace delve::engine
