/*
 * Finds how much memory can be had, from the text of /proc/meminfo or, failing that, from
 * sysinfo(), and separately probes for address space with a trial mapping. The parser takes text
 * and does no reading of its own, so it can be tested with made-up input.
 */
#include "platform/available_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <string>

#include "platform/file_descriptor.h"

namespace platform {
namespace {

constexpr std::string_view MemAvailableKey = "MemAvailable:";

// Reads until end of file, since one read() may return only part. A file that can't be opened
// gives an empty text, in which the parser finds no key.
std::string readSmallFile(const char* path) {
  const FileDescriptor file(::open(path, O_RDONLY | O_CLOEXEC));
  std::string text;
  if (!file.isOpen())
    return text;
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
    if (count < 0 && errno == EINTR)
      continue;
    if (count <= 0)
      break;
    text.append(buffer, static_cast<std::size_t>(count));
  }
  return text;
}

}  // namespace

std::optional<std::uint64_t> parseMemAvailable(std::string_view meminfo) {
  std::size_t position = 0;
  for (;;) {
    position = meminfo.find(MemAvailableKey, position);
    if (position == std::string_view::npos)
      return std::nullopt;
    // The key counts only at the start of a line: in "XMemAvailable: 7 kB" it is found at 1, after
    // an "X", and the search goes on past it.
    if (position == 0 || meminfo[position - 1] == '\n')
      break;
    position += MemAvailableKey.size();
  }
  position += MemAvailableKey.size();
  while (position < meminfo.size() && meminfo[position] == ' ')
    ++position;

  std::uint64_t kibibytes = 0;
  // Tells a figure of 0, which is valid, from a line without a number.
  bool anyDigit = false;
  for (; position < meminfo.size() && meminfo[position] >= '0' && meminfo[position] <= '9';
       ++position) {
    if (kibibytes > std::numeric_limits<std::uint64_t>::max() / 1024 / 10)
      return std::nullopt;
    kibibytes = kibibytes * 10 + static_cast<std::uint64_t>(meminfo[position] - '0');
    anyDigit = true;
  }
  if (!anyDigit)
    return std::nullopt;
  return kibibytes * 1024;  // the kernel writes "kB" and means KiB
}

std::uint64_t availableMemoryBytes() {
  if (const auto available = parseMemAvailable(readSmallFile("/proc/meminfo")))
    return *available;
  // Without /proc (a sandbox, say) the memory check must not be off: the free memory is smaller
  // than what could be had, so the check errs on the safe side.
  struct sysinfo info {};
  if (::sysinfo(&info) != 0)
    return std::numeric_limits<std::uint64_t>::max();
  // The counts are in units of mem_unit bytes: 1000 free and 24 buffer units of 4096 make 4194304
  // bytes.
  return (static_cast<std::uint64_t>(info.freeram) + info.bufferram) * info.mem_unit;
}

bool addressSpaceFor(std::size_t bytes) {
  // mmap() refuses a length of 0.
  if (bytes == 0)
    return true;
  void* const mapped =
      ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (mapped == MAP_FAILED)
    return false;
  ::munmap(mapped, bytes);
  return true;
}

}  // namespace platform
