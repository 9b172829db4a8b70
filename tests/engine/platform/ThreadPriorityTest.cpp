/*
 * Checks on Linux that lowering a thread for background work touches that thread alone. A worker
 * lowers itself and reads its own nice value, which must be 19, while the starting thread and one
 * started later must both still show the value read at the beginning.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/platform/ThreadPriority.h"

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace delve::engine {
namespace {

#if defined(__linux__)
// Linux keeps nice per thread, so the kernel's thread id goes where a process id is expected.
int NiceOfThisThread() { return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid))); }

TEST(ThreadPriority, LowersTheCallingThreadAndLeavesTheOthersAsTheyWere) {
  const int before = NiceOfThisThread();
  ASSERT_LT(before, 19) << "the test needs a thread that is not already at the lowest priority";
  bool lowered = false;
  int workerNice = 0;
  std::thread worker([&] {
    lowered = ThreadPriority::LowerThisThreadForBackgroundWork();
    workerNice = NiceOfThisThread();
  });
  worker.join();
  EXPECT_TRUE(lowered);
  EXPECT_EQ(workerNice, 19);
  EXPECT_EQ(NiceOfThisThread(), before) << "the thread that started the work keeps its priority";
  // A thread started afterwards is not lowered either.
  int laterNice = 0;
  std::thread later([&] { laterNice = NiceOfThisThread(); });
  later.join();
  EXPECT_EQ(laterNice, before);
}
#endif

}  // namespace
}  // namespace delve::engine
