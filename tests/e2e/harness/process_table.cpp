// Reads /proc without the C++ streams or the throwing directory iterator: a process that ends
// between being listed and being read makes read(2) fail with ESRCH, which libstdc++'s file
// buffer turns into an exception that no stream state catches.

#include "tests/e2e/harness/process_table.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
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
