#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace e2e {

/// A running process: its id, and its program's file name followed by its arguments.
struct RunningProcess {
  pid_t pid = -1;
  std::string commandLine;  ///< "Xvfb -displayfd 3 ..." for /usr/bin/Xvfb -displayfd 3 ...
};

/// The processes whose environment holds `entry` ("NAME=VALUE"), as they started with it: all
/// that a process given that entry started and that kept it. Processes that have ended are left
/// out.
std::vector<RunningProcess> processesMarkedWith(const std::string& entry);

/// Whether one of `processes` runs `program` ("Xvfb"), or runs it with exactly these leading
/// arguments ("sleep 601").
bool anyRuns(const std::vector<RunningProcess>& processes, const std::string& program);

/// One line a process, for failure messages.
std::string listed(const std::vector<RunningProcess>& processes);

}  // namespace e2e
