#pragma once
// Work that may take its time (making sounds, say) runs on threads that give way to the frame
// loop. On a phone with a core or two free it changes nothing; where every thread shares one core,
// the first frames are not held up by it.
namespace delve::engine {

class ThreadPriority {
 public:
  // Lowers the calling thread, and only it, to the lowest everyday priority. False where the
  // platform has no such setting or refused it (the thread then runs as before).
  static bool LowerThisThreadForBackgroundWork();
};

}  // namespace delve::engine
