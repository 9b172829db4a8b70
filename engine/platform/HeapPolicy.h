#pragma once
// How the C heap hands memory back. A frame frees what it allocated (uploads, scratch lists) and
// the next allocates it again; returning the top of the heap to the system in between makes every
// frame fault fresh pages in, which costs more than the frame's own work. The game keeps what it
// freed for reuse, up to a bound, instead.
namespace delve::engine {

class HeapPolicy {
 public:
  // Once per process, before the first frame; later calls do nothing. Where the C library has no
  // such setting it does nothing.
  static void KeepFreedMemoryForFrames();
};

}  // namespace delve::engine
