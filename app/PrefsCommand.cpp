/*
 * Carries out one prefs subcommand on the store the caller passes in, writing results to one
 * stream and problems to the other. Each branch checks its operand count before it touches the
 * store, so a malformed command changes nothing.
 */
#include "app/PrefsCommand.h"

#include <charconv>

namespace delve::app {
namespace {

constexpr const char* kUsage = "usage: delve prefs list | get KEY | set KEY VALUE | reset";

// Returns the bad-usage code itself, so a caller can report and leave in one return statement.
int Usage(std::ostream& err, const std::string& problem) {
  err << "delve prefs: " << problem << '\n' << kUsage << '\n';
  return 2;
}

}  // namespace

int RunPrefsCommand(const std::vector<std::string>& args, engine::PreferenceStore& store,
                    std::ostream& out, std::ostream& err) {
  if (args.empty()) return Usage(err, "missing subcommand");
  const std::string& command = args[0];
  // Cannot wrap below zero, because an empty list has already returned.
  const size_t operands = args.size() - 1;
  auto expect = [&](size_t count) { return operands == count; };

  if (command == "help" || command == "--help" || command == "-h") {
    out << kUsage << '\n';
    return 0;
  }
  if (command == "list") {
    if (!expect(0)) return Usage(err, "list takes no arguments");
    for (const auto& [key, value] : store.List()) out << key << '=' << value << '\n';
    return 0;
  }
  if (command == "get") {
    if (!expect(1)) return Usage(err, "get takes one KEY");
    // Asked first so that a missing key becomes an error with code 1 and no number is printed for
    // it.
    if (!store.HasKey(args[1])) {
      err << "delve prefs: no such key '" << args[1] << "'\n";
      return 1;
    }
    out << store.GetInt(args[1]) << '\n';
    return 0;
  }
  if (command == "set") {
    if (!expect(2)) return Usage(err, "set takes KEY and VALUE");
    const std::string& text = args[2];
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "12a" stops at the a, and 2147483648 sets ec because it does
    // not fit an int.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
      return Usage(err, "VALUE '" + text + "' is not a 32-bit integer (-2147483648 to 2147483647)");
    }
    if (!store.SetInt(args[1], value)) {
      err << "delve prefs: " << store.LastError() << '\n';
      return 1;
    }
    return 0;
  }
  if (command == "reset") {
    if (!expect(0)) return Usage(err, "reset takes no arguments");
    if (!store.DeleteAll()) {
      err << "delve prefs: " << store.LastError() << '\n';
      return 1;
    }
    return 0;
  }
  return Usage(err, "unknown subcommand '" + command + "'");
}

}  // namespace delve::app
