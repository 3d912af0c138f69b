#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

/// The ids of the processes /proc lists now. A process may end while it is listed or looked at:
/// it is then simply gone, never an error.
std::vector<pid_t> runningProcessIds();

/// The ids of the processes /proc lists now for which `wanted` holds; `wanted` reads what it needs
/// of each with processFile.
std::vector<pid_t> processIdsWhere(const std::function<bool(pid_t)>& wanted);

/// The whole content of /proc/PID/`name` ("stat", "environ"), or the empty text when the process
/// has ended meanwhile or the file can't be read.
std::string processFile(pid_t pid, const char* name);

/// The rest of a /proc file opened before: the empty text when its process has ended since (the
/// read then fails with ESRCH). Closes `descriptor`.
std::string contentOfProcessFile(int descriptor);

/// The id of a process's parent from its /proc/PID/stat, or -1 when it has ended.
pid_t parentOf(pid_t pid);

/// The CPU time process `pid` has used, all its threads together, those that have ended too, in
/// steps of a clock tick (utime + stime of /proc/PID/stat); nullopt when it has ended.
std::optional<std::chrono::nanoseconds> processCpuTime(pid_t pid);

/// The CPU time the living threads of process `pid` have used, to the nanosecond
/// (/proc/PID/task/*/schedstat): finer than processCpuTime, but blind to threads that have ended.
std::chrono::nanoseconds livingThreadsCpuTime(pid_t pid);

}  // namespace e2e
