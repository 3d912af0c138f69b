// Scanning /proc while processes come and go: one that ends while it is looked at is simply gone.

#include "tests/e2e/harness/process_table.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>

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

  endAndReap(child);
  EXPECT_EQ(processFile(child, "stat"), "");
  EXPECT_EQ(parentOf(child), -1);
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
