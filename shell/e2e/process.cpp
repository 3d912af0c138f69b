/*
 * Starts child processes with posix_spawn and collects their exit codes for the end-to-end tests.
 * Both ways in share spawn: a Process runs in the background with its output going to a file or
 * nowhere, and is polled or ended by its owner, while runCommand blocks, gathers standard output
 * through a pipe and kills the child at the time limit. A child is reaped with waitpid only once,
 * as its pid may belong to another process afterwards.
 */
#include "shell/e2e/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> environmentWith(const EnvironmentChanges& changes) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable(*entry);
    const std::string name = variable.substr(0, variable.find('='));
    if (changes.count(name) == 0) {
      result.push_back(variable);
    }
  }
  // A change without a value only removes the variable, as the loop above has already left it out.
  for (const auto& [name, value] : changes) {
    if (value) {
      result.push_back(name + '=' + *value);
    }
  }
  return result;
}

// The pointers lead into `strings`, which must outlive them and stay unchanged; the null marks the
// end of the list for exec.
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

pid_t spawn(const Launch& launch, int stdoutDescriptor) {
  FileActions actions;
  // The child carries out the actions in the order they are added: descriptor 1 must be in place
  // before 2 is made a copy of it, and a relative output file is opened before the working
  // directory changes.
  posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
  if (stdoutDescriptor >= 0) {
    posix_spawn_file_actions_adddup2(actions.get(), stdoutDescriptor, 1);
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
  std::vector<std::string> environment = environmentWith(launch.environment);
  pid_t pid = -1;
  // posix_spawnp reports failure by its return value, not through errno.
  const int error = posix_spawnp(&pid, arguments.at(0).c_str(), actions.get(), nullptr,
                                 pointersTo(arguments).data(), pointersTo(environment).data());
  if (error != 0) {
    throw std::runtime_error("cannot start " + arguments[0] + ": " + std::strerror(error));
  }
  return pid;
}

int exitCodeOf(int status) {
  // Follows the shell's convention for a child ended by a signal: SIGKILL, 9, gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

Process::Process(const Launch& launch) : pid_(spawn(launch, -1)) {}

Process::~Process() {
  if (exitCode_) {
    return;
  }
  kill(pid_, SIGTERM);
  if (!waitForExit(std::chrono::seconds(3))) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
}

std::optional<int> Process::waitForExit(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!exitCode_) {
    int status = 0;
    // Asked before the deadline is looked at, so even a limit of zero notices a child that has
    // ended.
    const pid_t ended = waitpid(pid_, &status, WNOHANG);
    if (ended == pid_) {
      exitCode_ = exitCodeOf(status);
    } else if (ended < 0 && errno != EINTR) {
      throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
    } else if (Clock::now() >= deadline) {
      break;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  return exitCode_;
}

CommandResult runCommand(const std::vector<std::string>& command,
                         const EnvironmentChanges& environment, std::chrono::milliseconds limit) {
  int pipeEnds[2];
  // Close-on-exec keeps the pipe's own ends out of the child; the copy that dup2 makes as its
  // standard output stays open.
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }
  Launch launch{command, environment, "", "", -1};
  pid_t pid = -1;
  try {
    pid = spawn(launch, pipeEnds[1]);
  } catch (...) {
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    throw;
  }
  // While this copy of the write end is open, read would never see the end of the output.
  close(pipeEnds[1]);

  CommandResult result;
  const auto deadline = Clock::now() + limit;
  bool timedOut = false;
  while (true) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      timedOut = true;
      break;
    }
    pollfd readable{pipeEnds[0], POLLIN, 0};
    // A timeout or an interrupted poll goes back to the deadline check.
    if (poll(&readable, 1, static_cast<int>(left)) <= 0) {
      continue;
    }
    char buffer[4096];
    const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
    if (got <= 0) {
      break;
    }
    result.output.append(buffer, static_cast<std::size_t>(got));
  }
  close(pipeEnds[0]);
  if (timedOut) {
    kill(pid, SIGKILL);
  }
  int status = 0;
  // Needed after the kill too, or the child would stay a zombie.
  waitpid(pid, &status, 0);
  if (!timedOut) {
    result.exitCode = exitCodeOf(status);
  }
  return result;
}

}  // namespace e2e
