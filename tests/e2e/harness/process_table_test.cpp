// Scanning /proc while processes come and go: one that ends while it is looked at is simply gone.

#include "tests/e2e/harness/process_table.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace e2e {
namespace {

pid_t startWaitingChild() {
  const pid_t child = fork();
  if (child == 0) {
    pause();
    _exit(0);
  }
  return child;
}

void endAndReap(pid_t child) {
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

TEST(ProcessTableTest, KnowsALivingProcessAndNothingOfAnEndedOne) {
  const pid_t child = startWaitingChild();
  const std::vector<pid_t> ids = runningProcessIds();
  EXPECT_NE(std::find(ids.begin(), ids.end(), child), ids.end());
  EXPECT_EQ(parentOf(child), getpid());
  const std::vector<pid_t> children =
      processIdsWhere([](pid_t pid) { return parentOf(pid) == getpid(); });
  EXPECT_EQ(children, std::vector<pid_t>{child});

  endAndReap(child);
  EXPECT_EQ(processFile(child, "stat"), "");
  EXPECT_EQ(parentOf(child), -1);
  EXPECT_EQ(processCpuTime(child), std::nullopt);
  EXPECT_EQ(livingThreadsCpuTime(child), std::chrono::nanoseconds(0));
}

// A process's CPU time as a bench reads it: what a busy child used, by its threads' counters and
// by its own, which agree to a clock tick or two.
TEST(ProcessTableTest, TellsTheCpuTimeAProcessUsed) {
  using namespace std::chrono_literals;
  const pid_t child = fork();
  if (child == 0) {
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < 300ms) {
    }
    pause();
    _exit(0);
  }
  std::this_thread::sleep_for(400ms);
  const std::optional<std::chrono::nanoseconds> used = processCpuTime(child);
  const std::chrono::nanoseconds threads = livingThreadsCpuTime(child);
  endAndReap(child);

  ASSERT_TRUE(used.has_value());
  EXPECT_GE(*used, 200ms);
  EXPECT_LE(*used, 400ms);
  EXPECT_GE(threads, 250ms);
  EXPECT_LE(threads, 400ms);
  EXPECT_LE(std::chrono::abs(threads - *used), 50ms);
}

// The race the guard met: the file opened while the process lived, read once it was reaped.
TEST(ProcessTableTest, AProcessReapedBetweenOpenAndReadReadsAsGone) {
  const pid_t child = startWaitingChild();
  const std::string path = "/proc/" + std::to_string(child) + "/stat";
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(descriptor, 0);
  endAndReap(child);

  std::string content = "unread";
  EXPECT_NO_THROW(content = contentOfProcessFile(descriptor));
  EXPECT_EQ(content, "");
}

}  // namespace
}  // namespace e2e
