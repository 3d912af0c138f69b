// Children of a test are started through process_guard (see its notes), never directly: a test
// that CTest kills at its time limit runs no destructor, and what it started would go on running.
// The guard holds one end of a socket pair, the Process the other; the guard reports the child's
// process id on it, and when the Process closes it, or the test ends and the kernel closes it, the
// guard ends the child and everything below it. The guard is the test's child, so its exit code,
// which is the child's, is what waitpid gives us.

#include "tests/e2e/harness/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "tests/e2e/harness/process_guard_report.h"

extern char** environ;

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;
// How long the guard may take to start the command: it starts it at once.
constexpr std::chrono::milliseconds ReportLimit = std::chrono::seconds(10);

std::vector<std::string> environmentWith(const EnvironmentChanges& changes) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable(*entry);
    const std::string name = variable.substr(0, variable.find('='));
    if (changes.count(name) == 0) {
      result.push_back(variable);
    }
  }
  for (const auto& [name, value] : changes) {
    if (value) {
      result.push_back(name + '=' + *value);
    }
  }
  return result;
}

std::vector<char*> pointersTo(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& text : strings) {
    pointers.push_back(text.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

// Owns the file actions of one posix_spawn call.
class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// Starts `launch` under the guard, the guard's end of `channel` as its standard input.
pid_t spawnGuard(const Launch& launch, int channel) {
  FileActions actions;
  posix_spawn_file_actions_adddup2(actions.get(), channel, 0);
  if (launch.outputDescriptor >= 0) {
    posix_spawn_file_actions_adddup2(actions.get(), launch.outputDescriptor, 1);
    posix_spawn_file_actions_addopen(actions.get(), 2, "/dev/null", O_WRONLY, 0);
  } else {
    const std::string& output = launch.outputFile.empty() ? "/dev/null" : launch.outputFile;
    posix_spawn_file_actions_addopen(actions.get(), 1, output.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(actions.get(), 1, 2);
  }
  if (launch.descriptorThree >= 0) {
    posix_spawn_file_actions_adddup2(actions.get(), launch.descriptorThree, 3);
  }
  if (!launch.workingDirectory.empty()) {
    posix_spawn_file_actions_addchdir_np(actions.get(), launch.workingDirectory.c_str());
  }

  std::vector<std::string> arguments = launch.command;
  arguments.insert(arguments.begin(), ZEILWACHT_PROCESS_GUARD);
  std::vector<std::string> environment = environmentWith(launch.environment);
  pid_t pid = -1;
  const int error = posix_spawn(&pid, arguments[0].c_str(), actions.get(), nullptr,
                                pointersTo(arguments).data(), pointersTo(environment).data());
  if (error != 0) {
    throw std::runtime_error("cannot start " + arguments[0] + ": " + std::strerror(error));
  }
  return pid;
}

// What the guard says once it has tried to start the command; nullopt when it says nothing.
std::optional<GuardReport> readReport(int channel) {
  GuardReport report{};
  pollfd readable{channel, POLLIN, 0};
  while (poll(&readable, 1, static_cast<int>(ReportLimit.count())) < 0 && errno == EINTR) {
  }
  if (readable.revents == 0 ||
      recv(channel, &report, sizeof report, MSG_WAITALL) != sizeof report) {
    return std::nullopt;
  }
  return report;
}

int exitCodeOf(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

Process::Process(const Launch& launch) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    throw std::runtime_error(std::string("socketpair: ") + std::strerror(errno));
  }
  channel_.reset(ends[0]);
  platform::FileDescriptor guardEnd(ends[1]);
  guard_ = spawnGuard(launch, guardEnd.get());
  guardEnd.reset();

  const std::optional<GuardReport> report = readReport(channel_.get());
  if (report && report->error == 0) {
    pid_ = report->pid;
    return;
  }
  kill(guard_, SIGKILL);
  waitpid(guard_, nullptr, 0);
  throw std::runtime_error("cannot start " + launch.command.at(0) + ": " +
                           (report ? std::strerror(report->error) : "its guard did not report"));
}

Process::~Process() {
  if (exitCode_) {
    return;
  }
  channel_.reset();
  if (!waitForExit(std::chrono::seconds(10))) {
    kill(guard_, SIGKILL);
    waitpid(guard_, nullptr, 0);
  }
}

std::optional<int> Process::waitForExit(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!exitCode_) {
    int status = 0;
    const pid_t ended = waitpid(guard_, &status, WNOHANG);
    if (ended == guard_) {
      // The guard ends with its child's exit code.
      exitCode_ = exitCodeOf(status);
    } else if (ended < 0 && errno != EINTR) {
      throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
    } else if (Clock::now() >= deadline) {
      break;
    } else {
      // Only the guard holds the other end of the channel, so it closes as the guard exits. With
      // the channel closed already, this just waits.
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      pollfd hangUp{channel_.get(), POLLIN, 0};
      poll(&hangUp, 1,
           static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 1, 10)));
    }
  }
  return exitCode_;
}

CommandResult runCommand(const std::vector<std::string>& command,
                         const EnvironmentChanges& environment, std::chrono::milliseconds limit) {
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }
  const platform::FileDescriptor readEnd(pipeEnds[0]);
  platform::FileDescriptor writeEnd(pipeEnds[1]);
  Launch launch;
  launch.command = command;
  launch.environment = environment;
  launch.outputDescriptor = writeEnd.get();
  Process process(launch);
  writeEnd.reset();

  CommandResult result;
  const auto deadline = Clock::now() + limit;
  auto left = [&] {
    return std::max<std::chrono::milliseconds::rep>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
  };
  while (left() > 0) {
    pollfd readable{readEnd.get(), POLLIN, 0};
    if (poll(&readable, 1, static_cast<int>(left())) <= 0) {
      continue;
    }
    char buffer[4096];
    const ssize_t got = read(readEnd.get(), buffer, sizeof buffer);
    if (got <= 0) {
      // Its output is closed: it has ended, or it does so now.
      result.exitCode = process.waitForExit(std::chrono::milliseconds(left()));
      break;
    }
    result.output.append(buffer, static_cast<std::size_t>(got));
  }
  return result;
}

}  // namespace e2e
