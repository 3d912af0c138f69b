// A pool that keeps its one thread still runs tasks once no new thread can start, as when memory
// runs out: Qt's raster engine would otherwise wait for good for a fill handed to a thread that
// never started.

#include "shell/pooled_thread.h"

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

// The address space this process has mapped now, in bytes.
rlim_t mappedNow() {
  std::ifstream status("/proc/self/status");
  for (std::string word; status >> word;) {
    if (word == "VmSize:") {
      rlim_t kilobytes = 0;
      status >> kilobytes;
      return kilobytes * 1024;
    }
  }
  return 0;
}

// Leaves room for small allocations, not for another thread's stack (8 MiB).
void limitAddressSpaceToAboutWhatIsMapped() {
  rlimit limit{};
  ::getrlimit(RLIMIT_AS, &limit);
  limit.rlim_cur = mappedNow() + (rlim_t{2} << 20);
  ::setrlimit(RLIMIT_AS, &limit);
}

// Exit codes of the process the test runs in.
constexpr int Ran = 0;
constexpr int NotRun = 1;
constexpr int ThreadsStillStart = 2;

TEST(PooledThreadsTest, ATaskRunsOnTheKeptThreadWhenNoNewThreadCanStart) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory doesn't live under a tight address-space limit";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        QThreadPool pool;
        keepOnePooledThread(pool);
        limitAddressSpaceToAboutWhatIsMapped();
        try {
          std::thread([] {}).join();
          ::_exit(ThreadsStillStart);
        } catch (...) {
          // As intended: no new thread can start now.
        }
        std::atomic<bool> ran = false;
        pool.start([&ran] { ran = true; });
        // A pool that lost its thread can't even be destroyed: it waits for it.
        ::_exit(pool.waitForDone(10'000) && ran ? Ran : NotRun);
      },
      testing::ExitedWithCode(Ran), "");
}

}  // namespace
