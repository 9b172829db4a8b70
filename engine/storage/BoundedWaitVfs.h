#pragma once
// SQLite sleeps inside some loops of its own, beyond any busy handler: starting a read while
// another connection changes the log's index is tried up to 100 times over about ten seconds, and a
// lock left held by a failed unlock makes every later transaction wait that long for nothing. A
// connection opened through this VFS (a thin layer over another one) has each of those sleeps cut
// short while a Scope is alive on the calling thread, so a write on the frame gets its error within
// milliseconds instead. Outside a Scope it sleeps as asked.
#include <string>

struct sqlite3_vfs;

namespace delve::engine {

class BoundedWaitVfs {
 public:
  // The longest one sleep lasts inside a Scope.
  static constexpr int kMaxSleepMicroseconds = 50;

  // The name of the VFS over `base` (empty: SQLite's default), registered on first use; nullptr
  // and no registration when `base` is not a registered VFS.
  static const char* Over(const std::string& base);
  // The VFS under `wrapped` (a name Over returned), whose sleeps are never cut.
  static sqlite3_vfs* Base(const char* wrapped);

  class Scope {
   public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
  };
  static bool Bounded();
};

}  // namespace delve::engine
