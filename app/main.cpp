// The `delve` program: the game in a window, the headless runner, and small tools.
#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/AnalyticsCommand.h"
#include "app/BalanceCommand.h"
#include "app/CheckLevelCommand.h"
#include "app/CommandLine.h"
#include "app/PrefsCommand.h"
#include "app/Session.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Synth.h"
#include "engine/core/World.h"
#include "engine/storage/DataDirectory.h"
#include "engine/storage/DataFolderLock.h"
#include "engine/storage/SqlitePreferenceStore.h"
#include "game/core/SavedValues.h"
#include "game/presentation/SoundBank.h"

namespace {

// Prints to standard output and error and returns the exit code of RunPrefsCommand. Only `list`
// and `get` count as reading; any other first argument, or none at all, takes the folder's lock
// first.
int RunPrefs(const delve::app::Options& options) {
  const auto dir = delve::engine::DataDirectory::Resolve(options.dataDir);
  // Reading is safe beside a running game; changing the save under it is not.
  const bool reads = !options.commandArgs.empty() &&
                     (options.commandArgs[0] == "list" || options.commandArgs[0] == "get");
  std::optional<delve::engine::DataFolderLock> lock;
  // Declared before the store, so it is destroyed after it: the lock is held until the store is
  // gone. When reading, the optional stays empty and nothing is locked.
  if (!reads) lock.emplace(dir);
  delve::engine::SqlitePreferenceStore store(dir, delve::game::SavedProgressOptions());
  return delve::app::RunPrefsCommand(options.commandArgs, store, std::cout, std::cerr);
}

// Renders each registered sound and writes its takes as WAV files into the folder named by the
// first argument. The arguments must not be empty, because front() is read without a check.
int WriteSounds(const delve::app::Options& options) {
  const std::filesystem::path dir = options.commandArgs.front();
  std::error_code ec;
  // With an error_code this call does not throw, and a folder that already exists is no error.
  std::filesystem::create_directories(dir, ec);
  delve::engine::World world;
  auto& audio = world.Get<delve::engine::AudioSystem>();
  delve::game::SoundBank::RegisterAll(audio);
  for (const auto& [name, takes] : audio.RenderAll()) {
    for (size_t take = 0; take < takes.size(); ++take) {
      // A sound with a single take keeps its plain name, as in gem.wav; one with three takes gives
      // gem_1.wav, gem_2.wav and gem_3.wav, counted from 1.
      const std::string file = takes.size() == 1 ? name : name + "_" + std::to_string(take + 1);
      const std::filesystem::path path = dir / (file + ".wav");
      // The first failed write ends the whole run with 1; files written before it stay in the
      // folder.
      if (!delve::engine::synth::WriteWav(path.string(), takes[take])) {
        std::cerr << "delve: cannot write " << path.string() << "\n";
        return 1;
      }
      // The levels a mix is judged by, as a sound editor's statistics give them.
      std::printf("%s  rms %.1f dBFS  peak %.1f dBFS\n", path.string().c_str(),
                  delve::engine::synth::RmsDbfs(takes[take]),
                  delve::engine::synth::PeakDbfs(takes[take]));
    }
  }
  return 0;
}

// Carries out the one mode that was parsed and returns the process's exit code. Exceptions are not
// caught here but pass on to main.
int Run(const delve::app::Options& options) {
  using Mode = delve::app::Options::Mode;
  switch (options.mode) {
    case Mode::kHelp:
      std::cout << delve::app::UsageText();
      return 0;
    case Mode::kPrefs:
      return RunPrefs(options);
    case Mode::kSettings: {
      const auto dir = delve::engine::DataDirectory::Resolve(options.dataDir);
      return delve::app::RunSettingsCommand(options.commandArgs, dir, std::cout, std::cerr);
    }
    case Mode::kAnalytics: {
      const auto dir = delve::engine::DataDirectory::Resolve(options.dataDir);
      return delve::app::RunAnalyticsCommand(options.commandArgs, dir, std::cout, std::cerr);
    }
    case Mode::kCheckLevel:
      return delve::app::CheckLevelCommand(options.commandArgs, std::cout, std::cerr);
    case Mode::kSounds:
      return WriteSounds(options);
    case Mode::kBalance: {
      std::error_code ec;
      // On Linux this link names the running executable, which the balance command is given to run
      // the plays. Where the link cannot be read, ec is set and the command ends with 1.
      const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
      if (ec) {
        std::cerr << "delve: balance: cannot find this program to run the plays: " << ec.message()
                  << "\n";
        return 1;
      }
      return delve::app::RunBalanceCommand(options.commandArgs, self, std::cout, std::cerr);
    }
    case Mode::kHeadless: {
      // The session lives only inside this case's braces, so it is destroyed once the exit code is
      // known. Start must come before the run.
      delve::app::Session session(options);
      session.Start();
      return session.RunHeadless();
    }
    case Mode::kPlay: {
      delve::app::Session session(options);
      session.Start();
      return session.RunWindow();
    }
  }
  // Reached only when the mode matches none of the cases, as each of them returns.
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Declared outside both try blocks because the handler further down still reads the mode.
  delve::app::Options options;
  try {
    options = delve::app::ParseCommandLine(args);
  } catch (const std::invalid_argument& e) {
    std::cerr << "delve: " << e.what() << "\n";
    // A command line that cannot be parsed gives 2, while an exception during the run gives 1.
    return 2;
  }
  try {
    return Run(options);
  } catch (const delve::engine::PreferenceStoreUnavailable& e) {
    // Handlers are tried from the top, so this one stands ahead of the general one; it differs
    // only in the message box.
    std::cerr << "delve: " << e.what() << "\n";
    // A player in the window may have no terminal to read it on.
    if (options.mode == delve::app::Options::Mode::kPlay) {
      // The box has no parent window: the session was already destroyed when the exception left
      // Run.
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Delve cannot load your progress", e.what(),
                               nullptr);
    }
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "delve: " << e.what() << "\n";
    return 1;
  }
}
