// Reads /proc without the C++ streams or the throwing directory iterator: a process that ends
// between being listed and being read makes read(2) fail with ESRCH, which libstdc++'s file
// buffer turns into an exception that no stream state catches.

#include "tests/e2e/harness/process_table.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace e2e {

std::vector<pid_t> runningProcessIds() {
  std::vector<pid_t> ids;
  const std::unique_ptr<DIR, int (*)(DIR*)> directory(opendir("/proc"), closedir);
  if (!directory) {
    return ids;
  }
  while (const dirent* entry = readdir(directory.get())) {
    const char* name = entry->d_name;
    const char* end = name + std::strlen(name);
    pid_t pid = 0;
    const auto parsed = std::from_chars(name, end, pid);
    if (parsed.ec == std::errc() && parsed.ptr == end) {
      ids.push_back(pid);
    }
  }
  return ids;
}

std::vector<pid_t> processIdsWhere(const std::function<bool(pid_t)>& wanted) {
  std::vector<pid_t> found;
  for (const pid_t pid : runningProcessIds()) {
    if (wanted(pid)) {
      found.push_back(pid);
    }
  }
  return found;
}

std::string processFile(pid_t pid, const char* name) {
  const std::string path = "/proc/" + std::to_string(pid) + "/" + name;
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  return descriptor < 0 ? std::string() : contentOfProcessFile(descriptor);
}

std::string contentOfProcessFile(int descriptor) {
  std::string content;
  char buffer[4096];
  while (true) {
    const ssize_t got = read(descriptor, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      content.clear();
    }
    if (got <= 0) {
      break;
    }
    content.append(buffer, static_cast<size_t>(got));
  }
  close(descriptor);
  return content;
}

namespace {

// The fields of /proc/PID/stat after "PID (NAME) ", where NAME may hold spaces and parentheses:
// STATE first, then PPID, ...
std::vector<std::string> statFieldsAfterName(const std::string& line) {
  std::vector<std::string> fields;
  const auto nameEnd = line.rfind(')');
  if (nameEnd == std::string::npos) {
    return fields;
  }
  for (std::size_t at = nameEnd + 1; at < line.size();) {
    const std::size_t begin = line.find_first_not_of(" \n", at);
    if (begin == std::string::npos) {
      break;
    }
    const std::size_t end = std::min(line.find_first_of(" \n", begin), line.size());
    fields.push_back(line.substr(begin, end - begin));
    at = end;
  }
  return fields;
}

}  // namespace

std::optional<std::chrono::nanoseconds> processCpuTime(pid_t pid) {
  // utime and stime are the 14th and 15th fields, the 12th and 13th after the name.
  const std::vector<std::string> fields = statFieldsAfterName(processFile(pid, "stat"));
  if (fields.size() < 13) {
    return std::nullopt;
  }
  static const long ticksPerSecond = sysconf(_SC_CLK_TCK);
  const long long ticks = std::atoll(fields[11].c_str()) + std::atoll(fields[12].c_str());
  return std::chrono::nanoseconds(ticks * 1'000'000'000 / ticksPerSecond);
}

std::chrono::nanoseconds livingThreadsCpuTime(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  long long sum = 0;
  const std::unique_ptr<DIR, int (*)(DIR*)> directory(opendir(tasks.c_str()), closedir);
  while (const dirent* entry = directory ? readdir(directory.get()) : nullptr) {
    if (entry->d_name[0] == '.') {
      continue;
    }
    // "RUNNING_NS WAITING_NS SLICES": a thread that ended meanwhile reads as empty.
    const std::string path = tasks + "/" + entry->d_name + "/schedstat";
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor >= 0) {
      sum += std::atoll(contentOfProcessFile(descriptor).c_str());
    }
  }
  return std::chrono::nanoseconds(sum);
}

// "PID (NAME) STATE PPID ...", where NAME may hold spaces and parentheses.
pid_t parentOf(pid_t pid) {
  const std::string line = processFile(pid, "stat");
  const auto nameEnd = line.rfind(')');
  pid_t parent = -1;
  if (nameEnd == std::string::npos || nameEnd + 4 >= line.size() ||
      std::from_chars(line.data() + nameEnd + 4, line.data() + line.size(), parent).ec !=
          std::errc()) {
    return -1;
  }
  return parent;
}

}  // namespace e2e
