#include "platform/thread_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <string>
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

// Whether this system lets a thread take the idle I/O class (a sandbox's seccomp may not).
bool idleIoAllowed() {
  bool allowed = false;
  std::thread([&] { allowed = ::syscall(SYS_ioprio_set, 1, 0, 3 << 13) == 0; }).join();
  return allowed;
}

TEST(PriorityOfThreadsTest, LowersTheCallingThreadOnly) {
  if (!idleIoAllowed())
    GTEST_SKIP() << "this system lets no thread take the idle I/O class";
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

// What ps and top show: the name, cut to the 15 bytes the kernel keeps, on that thread alone.
TEST(PriorityOfThreadsTest, NamesTheCallingThreadOnly) {
  const auto nameOf = [](long thread) {
    std::ifstream comm("/proc/self/task/" + std::to_string(thread) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
  };
  const std::string before = nameOf(::syscall(SYS_gettid));
  std::string named;
  std::thread([&] {
    nameThisThread("zeilwacht-read-and-more");
    named = nameOf(::syscall(SYS_gettid));
  }).join();
  EXPECT_EQ(named, "zeilwacht-read-");
  EXPECT_EQ(nameOf(::syscall(SYS_gettid)), before);
}

}  // namespace
}  // namespace platform
