#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_descriptor.h"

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
  /// Our descriptor that takes the child's stdout, its stderr then going to /dev/null; -1: none,
  /// outputFile takes both.
  int outputDescriptor = -1;
};

/// A child process, started under a guard (process_guard) that ends it and everything it started,
/// daemons included, when this goes away or when this process ends in any way, even by SIGKILL:
/// first SIGTERM to the child, a few seconds later SIGKILL to all of them. What the child leaves
/// running when it ends by itself is ended then.
class Process {
 public:
  /// Starts the child; throws std::runtime_error when it can't be started.
  explicit Process(const Launch& launch);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  /// The child's process id (not its guard's).
  pid_t pid() const { return pid_; }
  /// The exit code once the child has ended, and all it started with it, within `limit`; nullopt
  /// when it still runs then. A child ended by a signal gives 128 + the signal number.
  std::optional<int> waitForExit(std::chrono::milliseconds limit);

 private:
  platform::FileDescriptor channel_;  // closed, it tells the guard to end the child
  pid_t guard_ = -1;
  pid_t pid_ = -1;
  std::optional<int> exitCode_;
};

/// What a finished command printed and how it ended.
struct CommandResult {
  std::optional<int> exitCode;  ///< nullopt: killed because it ran past its limit
  std::string output;           ///< stdout only
};

/// Runs a command to its end, but for at most `limit`, capturing its stdout; like a Process, it
/// leaves nothing running.
CommandResult runCommand(const std::vector<std::string>& command,
                         const EnvironmentChanges& environment,
                         std::chrono::milliseconds limit = std::chrono::seconds(5));

}  // namespace e2e
