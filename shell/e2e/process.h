#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

/// Changes to the inherited environment: a value sets a variable, nullopt removes it.
using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;

/// How a child is started.
struct Launch {
  std::vector<std::string> command;  ///< program (looked up in PATH) and its arguments
  EnvironmentChanges environment;
  std::string workingDirectory;  ///< empty: this process's
  std::string outputFile;        ///< stdout and stderr go there; empty: /dev/null
  /// Our descriptor to pass on as descriptor 3 of the child (for -displayfd); -1: none.
  int descriptorThree = -1;
};

/// A child process that is ended (SIGTERM, then SIGKILL) if it still runs when this goes away.
class Process {
 public:
  /// Starts the child; throws std::runtime_error when it can't be started.
  explicit Process(const Launch& launch);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }
  /// The exit code once the child has ended within `limit`; nullopt when it still runs then.
  /// A child ended by a signal gives 128 + the signal number.
  std::optional<int> waitForExit(std::chrono::milliseconds limit);

 private:
  pid_t pid_ = -1;
  std::optional<int> exitCode_;
};

/// What a finished command printed and how it ended.
struct CommandResult {
  std::optional<int> exitCode;  ///< nullopt: killed because it ran past its limit
  std::string output;           ///< stdout only
};

/// Runs a command to its end, but for at most `limit`, capturing its stdout.
CommandResult runCommand(const std::vector<std::string>& command,
                         const EnvironmentChanges& environment,
                         std::chrono::milliseconds limit = std::chrono::seconds(5));

}  // namespace e2e
