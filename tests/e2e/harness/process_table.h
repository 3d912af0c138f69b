#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace e2e {

/// The ids of the processes /proc lists now. A process may end while it is listed or looked at:
/// it is then simply gone, never an error.
std::vector<pid_t> runningProcessIds();

/// The whole content of /proc/PID/`name` ("stat", "environ"), or the empty text when the process
/// has ended meanwhile or the file can't be read.
std::string processFile(pid_t pid, const char* name);

/// The rest of a /proc file opened before: the empty text when its process has ended since (the
/// read then fails with ESRCH). Closes `descriptor`.
std::string contentOfProcessFile(int descriptor);

/// The id of a process's parent from its /proc/PID/stat, or -1 when it has ended.
pid_t parentOf(pid_t pid);

}  // namespace e2e
