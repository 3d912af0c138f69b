// What a test starts through Process and runCommand: the child's own process id and exit code
// come back, and nothing it started, daemons included, runs on after it (see killed_test_test.cpp
// for a test that is killed).

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/e2e/harness/marked_processes.h"
#include "tests/e2e/harness/process.h"
#include "tests/e2e/harness/x_session.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// A shell that starts a daemon, "sleep 601": it leaves our session, and its parent (the
// subshell) ends at once, as a daemon's does.
constexpr const char* StartsADaemon = "(setsid sleep 601 &); ";

class ProcessTest : public testing::Test {
 protected:
  ProcessTest() {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    mark_ = "ZEILWACHT_PROCESS_TEST=" + std::to_string(getpid()) + "-" + test->name();
  }

  ~ProcessTest() override {
    // What a failed check found, so that it doesn't run on.
    for (const RunningProcess& process : processesMarkedWith(mark_)) {
      kill(process.pid, SIGKILL);
    }
  }

  // Runs `script` with the test's mark in its environment.
  Launch shell(const std::string& script) const {
    Launch launch;
    launch.command = {"sh", "-c", script};
    launch.environment[mark_.substr(0, mark_.find('='))] = mark_.substr(mark_.find('=') + 1);
    return launch;
  }

  std::string mark_;
};

TEST_F(ProcessTest, GivesTheCommandsOwnProcessIdAndExitCode) {
  const std::filesystem::path output =
      std::filesystem::temp_directory_path() / ("zeilwacht-process-" + std::to_string(getpid()));
  Launch launch = shell("echo $$; exit 3");
  launch.outputFile = output.string();
  Process exiting(launch);
  EXPECT_EQ(exiting.waitForExit(10s), 3);
  std::ifstream file(output);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}),
            std::to_string(exiting.pid()) + "\n");
  std::filesystem::remove(output);

  Process killed(shell("kill -TERM $$"));
  EXPECT_EQ(killed.waitForExit(10s), 128 + SIGTERM);

  EXPECT_THAT(
      [] {
        Process missing(Launch{{"zeilwacht-no-such-program"}, {}, "", "", -1});
      },
      testing::ThrowsMessage<std::runtime_error>(
          testing::HasSubstr("cannot start zeilwacht-no-such-program")));
}

TEST_F(ProcessTest, EndingAProcessEndsTheDaemonsItStarted) {
  {
    Process process(shell(std::string(StartsADaemon) + "exec sleep 602"));
    ASSERT_TRUE(waitUntil([&] {
      const auto running = processesMarkedWith(mark_);
      return anyRuns(running, "sleep 601") && anyRuns(running, "sleep 602");
    })) << listed(processesMarkedWith(mark_));
  }
  EXPECT_EQ(processesMarkedWith(mark_).size(), 0u) << listed(processesMarkedWith(mark_));
}

TEST_F(ProcessTest, ACommandThatEndsLeavesNoDaemonAndIsNotWaitedForPastItsEnd) {
  // The daemon keeps the command's output open: were it left running, the reader would wait for
  // it until the limit and then give no exit code.
  const Launch launch = shell(std::string(StartsADaemon) + "echo started");
  const CommandResult result = runCommand(launch.command, launch.environment, 10s);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, "started\n");
  EXPECT_EQ(processesMarkedWith(mark_).size(), 0u) << listed(processesMarkedWith(mark_));
}

}  // namespace
}  // namespace e2e
