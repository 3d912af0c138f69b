// Log files of hundreds of MB are normal, so the content is read into one buffer reserved at its
// full size, with large read() calls. Two things keep that bounded: a file's content is shown
// only up to its first NUL byte, so a chunk holding one ends the read (a huge sparse file costs
// one chunk), and the buffer is reserved only when the memory is there, so a file too large for
// the machine is reported instead of pushing it into swap or the OOM killer.

#include "platform/file_content.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <system_error>

#include "platform/available_memory.h"
#include "platform/exception.h"

namespace platform {
namespace {

void reserveWithinBudget(std::string& content, std::uint64_t bytes, std::uint64_t memoryBudget) {
  if (bytes > memoryBudget || bytes > content.max_size())
    throw Exception(OutOfMemoryMessage);
  content.reserve(static_cast<std::size_t>(bytes));
}

// Fills `buffer` from the file; fewer bytes only at the end of the file.
std::size_t readFully(int descriptor, char* buffer, std::size_t length) {
  std::size_t filled = 0;
  while (filled < length) {
    const ssize_t count = ::read(descriptor, buffer + filled, length - filled);
    if (count == 0)
      break;
    if (count < 0) {
      if (errno == EINTR)
        continue;
      throw std::system_error(errno, std::generic_category(), "read");
    }
    filled += static_cast<std::size_t>(count);
  }
  return filled;
}

}  // namespace

std::string readFileContent(int descriptor, std::uint64_t size, std::uint64_t memoryBudget) try {
  std::string content;
  // The first chunk alone: most files end within it, and one starting with NUL stops here.
  reserveWithinBudget(content, std::min<std::uint64_t>(size, ReadChunkBytes), memoryBudget);
  while (content.size() < size) {
    const std::size_t start = content.size();
    // Past the first chunk the file is worth holding whole: one reservation, no regrowth.
    if (start > 0 && content.capacity() < size)
      reserveWithinBudget(content, size, memoryBudget);

    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(ReadChunkBytes, size - start));
    content.resize(start + wanted);
    const std::size_t got = readFully(descriptor, content.data() + start, wanted);
    content.resize(start + got);

    if (const void* nul = std::memchr(content.data() + start, '\0', got)) {
      content.resize(static_cast<std::size_t>(static_cast<const char*>(nul) - content.data()) + 1);
      break;
    }
    if (got < wanted)
      break;  // the file shrank since its size was taken
  }
  return content;
} catch (const std::bad_alloc&) {
  throw Exception(OutOfMemoryMessage);
} catch (const std::length_error&) {
  throw Exception(OutOfMemoryMessage);
}

std::uint64_t fileContentMemoryBudget() {
  const std::optional<std::uint64_t> available = availableMemoryBytes();
  return available ? *available / 2 : std::numeric_limits<std::uint64_t>::max();
}

}  // namespace platform
