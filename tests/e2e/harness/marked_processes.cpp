// A test tells the processes it started from all others by an entry it puts into their
// environment: children inherit it from their parents, daemons included, and /proc shows the
// environment a process was started with.

#include "tests/e2e/harness/marked_processes.h"

#include "tests/e2e/harness/process_table.h"

#include <filesystem>
#include <string_view>

namespace e2e {
namespace {

// The parts of a NUL-separated list such as /proc/PID/environ.
std::vector<std::string_view> partsOf(std::string_view list) {
  std::vector<std::string_view> parts;
  while (!list.empty()) {
    const auto end = list.find('\0');
    parts.push_back(list.substr(0, end));
    list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
  }
  return parts;
}

std::string commandLineOf(pid_t process) {
  const std::string arguments = processFile(process, "cmdline");
  std::string line;
  for (const std::string_view argument : partsOf(arguments)) {
    if (line.empty()) {
      line = std::filesystem::path(argument).filename().string();
    } else {
      line.append(" ").append(argument);
    }
  }
  return line;
}

}  // namespace

std::vector<RunningProcess> processesMarkedWith(const std::string& entry) {
  std::vector<RunningProcess> found;
  const auto marked = [&entry](pid_t pid) {
    // A process that has ended (a zombie, or one gone since it was listed) shows an empty
    // environment.
    const std::string environment = processFile(pid, "environ");
    for (const std::string_view variable : partsOf(environment)) {
      if (variable == entry) {
        return true;
      }
    }
    return false;
  };
  for (const pid_t pid : processIdsWhere(marked)) {
    found.push_back({pid, commandLineOf(pid)});
  }
  return found;
}

bool anyRuns(const std::vector<RunningProcess>& processes, const std::string& program) {
  for (const RunningProcess& process : processes) {
    if (process.commandLine == program || process.commandLine.starts_with(program + ' ')) {
      return true;
    }
  }
  return false;
}

std::string listed(const std::vector<RunningProcess>& processes) {
  std::string list;
  for (const RunningProcess& process : processes) {
    list += "  " + std::to_string(process.pid) + ": " + process.commandLine + '\n';
  }
  return list.empty() ? "  (none)\n" : list;
}

}  // namespace e2e
