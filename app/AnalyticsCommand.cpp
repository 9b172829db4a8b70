/*
 * Carries out the two analytics commands on a data folder: one writes the on/off setting, the
 * other prints a status report. Both check their arguments first and answer bad ones with a usage
 * line and exit code 2. The change needs the folder's lock before it writes, while the report
 * takes no lock and opens the outbox in read-only mode. Failures end up as a line on `err` and
 * exit code 1, the report itself on `out`.
 */
#include "app/AnalyticsCommand.h"

#include <charconv>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <thread>

#include "engine/analytics/AnalyticsSettings.h"
#include "engine/analytics/FacebookClient.h"
#include "engine/analytics/GameAnalyticsClient.h"
#include "engine/analytics/Outbox.h"
#include "engine/storage/DataFolderLock.h"

namespace delve::app {

using engine::AnalyticsSettings;
using engine::EndpointForDisplay;
using engine::FacebookClient;
using engine::GameAnalyticsClient;
using engine::Outbox;
namespace {

constexpr const char* kSettingsUsage = "usage: delve settings analytics on|off";
constexpr const char* kAnalyticsUsage = "usage: delve analytics status";

// Takes Unix seconds as text, the form the outbox state holds them in, and formats them in UTC:
// "86400" gives "1970-01-02 00:00:00 UTC". An absent value, or one that does not start with a
// number that fits, reads "never".
std::string When(const std::optional<std::string>& unixText) {
  if (!unixText) return "never";
  int64_t seconds = 0;
  const auto [ptr, ec] =
      std::from_chars(unixText->data(), unixText->data() + unixText->size(), seconds);
  if (ec != std::errc()) return "never";
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &tm);
  return text;
}

}  // namespace

int RunSettingsCommand(const std::vector<std::string>& args, const std::filesystem::path& dataDir,
                       std::ostream& out, std::ostream& err, std::chrono::milliseconds wait) {
  if (args.size() != 2 || args[0] != "analytics" || (args[1] != "on" && args[1] != "off")) {
    err << "delve settings: " << (args.empty() ? "missing setting" : "unknown setting") << '\n'
        << kSettingsUsage << '\n';
    return 2;
  }
  const bool on = args[1] == "on";
  std::optional<engine::DataFolderLock> lock;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  // Tries at least once, even with a `wait` of zero, then every 100 ms until the deadline. Only
  // DataFolderBusy is worth another try; any other exception ends the command at once. `told`
  // keeps the waiting message to a single line, and std::endl flushes it so that it shows during
  // the wait.
  for (bool told = false; !lock;) {
    try {
      lock.emplace(dataDir);
    } catch (const engine::DataFolderBusy& e) {
      if (std::chrono::steady_clock::now() >= deadline) {
        err << "delve settings: " << e.what() << "; nothing was changed\n";
        return 1;
      }
      if (!told) {
        told = true;
        err << "delve settings: the game is running on " << dataDir.string() << "; waiting up to "
            << std::chrono::duration_cast<std::chrono::seconds>(wait).count()
            << " s for it to close..." << std::endl;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } catch (const std::exception& e) {
      err << "delve settings: " << e.what() << '\n';
      return 1;
    }
  }
  try {
    // `lock` is still held here and until the function returns, so the setting and the outbox
    // change under one lock. The setting goes first: if Clear then fails, the command returns 1
    // with "off" already written.
    AnalyticsSettings::WriteEnabled(dataDir, on);
    if (!on) {
      Outbox outbox(dataDir);
      // Counted before Clear, since afterwards there is nothing left to report.
      const size_t dropped = outbox.Count();
      if (!outbox.Clear()) {
        err << "delve settings: " << outbox.LastError() << '\n';
        return 1;
      }
      out << "analytics off; " << dropped << " unsent events deleted\n";
    } else {
      out << "analytics on\n";
    }
  } catch (const std::exception& e) {
    err << "delve settings: " << e.what() << '\n';
    return 1;
  }
  return 0;
}

int RunAnalyticsCommand(const std::vector<std::string>& args, const std::filesystem::path& dataDir,
                        std::ostream& out, std::ostream& err) {
  if (args.size() != 1 || args[0] != "status") {
    err << "delve analytics: " << (args.empty() ? "missing subcommand" : "unknown subcommand")
        << '\n'
        << kAnalyticsUsage << '\n';
    return 2;
  }
  AnalyticsSettings settings;
  try {
    settings = AnalyticsSettings::Load(dataDir);
  } catch (const std::exception& e) {
    err << "delve analytics: " << e.what() << '\n';
    return 1;
  }
  out << "analytics: " << (settings.enabled ? "on" : "off (nothing is stored or sent)") << '\n';
  struct Row {
    const char* label;
    const char* service;
    bool configured;
    std::string url;
  };
  const Row rows[] = {
      {"progression collector", GameAnalyticsClient::kService, settings.progressionConfigured(),
       settings.collectorUrl},
      {"app events", FacebookClient::kService, settings.appEventsConfigured(),
       settings.appEventsUrl},
  };
  if (!settings.warning.empty()) out << "warning: " << settings.warning << '\n';
  try {
    // Opened only to look: a damaged or foreign file is described, never changed.
    std::optional<Outbox> outbox;
    std::string unusable;
    // A folder without an outbox file is normal: `outbox` stays empty and the rows below show 0
    // events and "never".
    if (std::filesystem::exists(Outbox::FilePath(dataDir))) {
      try {
        outbox.emplace(dataDir, Outbox::ReadOnly{});
      } catch (const std::exception& e) {
        unusable = std::string(e.what()) + "; the game keeps no events";
      }
    }
    // Asked only when opening raised no complaint, so at most one outbox line is printed. An
    // unusable outbox does not change the exit code.
    if (unusable.empty()) unusable = Outbox::Unwritable(dataDir);
    if (!unusable.empty()) out << "outbox: " << unusable << '\n';
    for (const Row& row : rows) {
      out << row.label << ": ";
      if (!row.configured)
        out << "not configured, nothing is sent\n";
      else if (!settings.enabled)
        out << "switched off, nothing is sent\n";
      else
        out << "sends to " << EndpointForDisplay(row.url) << '\n';
      // Delivery state is kept per service under keys such as "status.<service>.delivered_at";
      // whatever writes them must use the same prefix and endings.
      const std::string prefix = std::string("status.") + row.service + ".";
      out << "  queued: " << (outbox ? outbox->Count(row.service) : 0) << " events\n";
      out << "  last delivery: "
          << When(outbox ? outbox->GetState(prefix + "delivered_at") : std::nullopt) << '\n';
      if (outbox) {
        if (auto problem = outbox->GetState(prefix + "problem")) {
          out << "  last problem: " << *problem;
          if (auto at = outbox->GetState(prefix + "problem_at")) out << " (" << When(at) << ")";
          out << '\n';
        }
        if (auto dropped = outbox->GetState(prefix + "dropped"))
          out << "  dropped as malformed: " << *dropped << '\n';
      }
    }
  } catch (const std::exception& e) {
    err << "delve analytics: " << e.what() << '\n';
    return 1;
  }
  return 0;
}

}  // namespace delve::app
