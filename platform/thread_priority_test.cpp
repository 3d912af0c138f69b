#include "platform/thread_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

namespace platform {
namespace {

int ioClassOfThisThread() {
  return static_cast<int>(::syscall(SYS_ioprio_get, 1, 0)) >> 13;
}

int cpuPriorityOfThisThread() {
  return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
}

TEST(ThreadPriorityTest, LowersTheCallingThreadOnly) {
  const int ioClassBefore = ioClassOfThisThread();
  const int cpuBefore = cpuPriorityOfThisThread();
  int ioClass = -1;
  int cpu = -100;
  std::thread([&] {
    lowerThisThreadsPriority();
    ioClass = ioClassOfThisThread();
    cpu = cpuPriorityOfThisThread();
  }).join();

  EXPECT_EQ(ioClass, 3) << "the idle I/O class";
  EXPECT_EQ(cpu, 19);
  EXPECT_EQ(ioClassOfThisThread(), ioClassBefore);
  EXPECT_EQ(cpuPriorityOfThisThread(), cpuBefore);
}

}  // namespace
}  // namespace platform
