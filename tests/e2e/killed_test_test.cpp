// A test that CTest kills at its time limit (SIGKILL) runs no destructor, yet must leave nothing
// running. This runs the test binary once more as CTest would, holding a whole fixture (the
// display and its window manager, the buses, weston or Orca with its speech-dispatcher, the
// program, a daemon, and a command it waits for), kills it once all of that runs, and looks for
// anything it started.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/harness/accessibility_buses.h"
#include "tests/e2e/harness/marked_processes.h"
#include "tests/e2e/harness/process.h"
#include "tests/e2e/harness/screen_reader.h"
#include "tests/e2e/harness/wayland_session.h"
#include "tests/e2e/zeilwacht_fixture.h"

extern char** environ;

namespace e2e {
namespace {

using namespace std::chrono_literals;

// What the held run gets in its environment: which fixture to hold, the file it creates once all
// of it runs, and (MarkVariable) the entry that tells what it started.
constexpr const char* HeldVariable = "ZEILWACHT_HELD_FIXTURE";
constexpr const char* ReadyVariable = "ZEILWACHT_HELD_READY";
constexpr const char* MarkVariable = "ZEILWACHT_KILLED_TEST";
constexpr const char* HoldingTest = "HeldFixtureTest.DISABLED_RunsUntilKilled";

// Run only by AKilledTest, in a test binary of its own, which it kills.
class HeldFixtureTest : public ZeilwachtTest {};

TEST_F(HeldFixtureTest, DISABLED_RunsUntilKilled) {
  const char* held = std::getenv(HeldVariable);
  const char* ready = std::getenv(ReadyVariable);
  if (held == nullptr || ready == nullptr) {
    GTEST_SKIP() << "run by AKilledTest";
  }
  AccessibilityBuses buses(x_);
  std::unique_ptr<ScreenReader> orca;
  std::unique_ptr<WaylandSession> weston;
  if (std::string(held) == "WithOrca") {
    orca = std::make_unique<ScreenReader>(buses.environment(), x_.directory());
  } else {
    weston = std::make_unique<WaylandSession>();
  }
  writeFile("app.log", "erste Zeile\n");
  EnvironmentChanges environment = buses.environment();
  environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
  ASSERT_NO_FATAL_FAILURE(startProgram({"app.log"}, environment));
  // "sleep 601" as a daemon does it: it leaves our session, and its parent ends at once.
  Process daemon(
      Launch{{"sh", "-c", "(setsid sleep 601 &); exec sleep 602"}, x_.environment(), "", "", -1});
  std::ofstream{ready};
  x_.run({"sleep", "603"}, 10min);
  ADD_FAILURE() << "was not killed";
}

// The test binary running the holder alone, as CTest runs a test: not under a guard. Its
// temporary files go to `directory`, its output to "held.log" there.
class HeldRun {
 public:
  HeldRun(const std::string& held, const std::filesystem::path& directory,
          const std::string& mark) {
    std::vector<std::string> arguments = {std::filesystem::read_symlink("/proc/self/exe"),
                                          "--gtest_also_run_disabled_tests",
                                          std::string("--gtest_filter=") + HoldingTest};
    const std::vector<std::string> added = {
        mark, std::string(HeldVariable) + '=' + held,
        std::string(ReadyVariable) + '=' + (directory / "ready").string(),
        "TMPDIR=" + directory.string()};
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string variable(*entry);
      if (std::ranges::none_of(added, [&](const std::string& change) {
            return change.substr(0, change.find('=')) == variable.substr(0, variable.find('='));
          })) {
        environment.push_back(variable);
      }
    }
    environment.insert(environment.end(), added.begin(), added.end());

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (directory / "held.log").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int error = posix_spawn(&pid_, arguments[0].c_str(), &actions, nullptr,
                                  pointersTo(arguments).data(), pointersTo(environment).data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
      throw std::runtime_error("cannot start " + arguments[0] + ": " + std::strerror(error));
    }
  }
  ~HeldRun() { kill(); }
  HeldRun(const HeldRun&) = delete;
  HeldRun& operator=(const HeldRun&) = delete;

  bool running() const { return waitpid(pid_, nullptr, WNOHANG) == 0; }
  // As CTest does at a test's time limit.
  void kill() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

 private:
  static std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& text : strings) {
      pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
  }

  pid_t pid_ = -1;
};

struct HeldFixture {
  std::string name;
  // What must be running before the kill, so that the check afterwards covers it: children of
  // the test, of their children (the speech-dispatcher's module), and daemons, those that the
  // buses start on demand (at-spi2-registryd) and "sleep 601".
  std::vector<std::string> programs;

  friend void PrintTo(const HeldFixture& fixture, std::ostream* out) { *out << fixture.name; }
};

class AKilledTest : public testing::TestWithParam<HeldFixture> {
 protected:
  AKilledTest() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zeilwacht-killed-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
    }
    directory_ = pattern;
  }

  ~AKilledTest() override {
    // What a failed check found, so that it doesn't run on.
    for (const RunningProcess& process : processesMarkedWith(mark_)) {
      kill(process.pid, SIGKILL);
    }
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }

  std::string log() const {
    std::ifstream file(directory_ / "held.log");
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  std::filesystem::path directory_;
  const std::string mark_ =
      std::string(MarkVariable) + '=' + std::to_string(getpid()) + '-' + GetParam().name;
};

TEST_P(AKilledTest, LeavesNoProcessBehind) {
  HeldRun run(GetParam().name, directory_, mark_);
  ASSERT_TRUE(waitUntil(
      [&] { return std::filesystem::exists(directory_ / "ready") || !run.running(); }, 90s))
      << "the fixture did not come up:\n"
      << log();
  ASSERT_TRUE(run.running()) << "the held test ended:\n" << log();
  std::vector<RunningProcess> started;
  std::string missing;
  EXPECT_TRUE(waitUntil([&] {
    started = processesMarkedWith(mark_);
    missing.clear();
    for (const std::string& program : GetParam().programs) {
      if (!anyRuns(started, program)) {
        missing += " " + program;
      }
    }
    return missing.empty();
  })) << "not running:"
      << missing << "\nrunning:\n"
      << listed(started);

  run.kill();
  std::vector<RunningProcess> left;
  EXPECT_TRUE(waitUntil([&] { return (left = processesMarkedWith(mark_)).empty(); }, 20s))
      << "running after the test was killed:\n"
      << listed(left);
}

const std::vector<std::string> DesktopPrograms = {
    "process_guard", "Xvfb",      "openbox",   "dbus-daemon", "at-spi-bus-launcher",
    "zeilwacht",     "sleep 601", "sleep 602", "sleep 603"};

std::vector<std::string> with(std::vector<std::string> programs,
                              const std::vector<std::string>& more) {
  programs.insert(programs.end(), more.begin(), more.end());
  return programs;
}

// Orca's row carries its name in the test's name, for the CTest label "orca".
INSTANTIATE_TEST_SUITE_P(
    Fixtures, AKilledTest,
    testing::Values(HeldFixture{"WithWeston", with(DesktopPrograms, {"weston"})},
                    HeldFixture{"WithOrca",
                                with(DesktopPrograms, {"speech-dispatcher", "sd_espeak-ng",
                                                       "python3", "at-spi2-registryd"})}),
    [](const testing::TestParamInfo<HeldFixture>& info) { return info.param.name; });

}  // namespace
}  // namespace e2e
