// Log files of hundreds of MB are normal. They are read in chunks through one small buffer that is
// reused, so the only large allocation is the one the receiver makes for what it keeps. Reading
// stops at the size the file had when reading began: what is appended later belongs to the next
// read, and a file that never ends (or shrinks meanwhile) can't keep us reading.

#include "platform/file_content.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>

namespace platform {
namespace {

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

std::string readFileRange(int descriptor, std::uint64_t offset, std::size_t length) {
  std::string bytes(length, '\0');
  std::size_t filled = 0;
  while (filled < length) {
    const ssize_t count = ::pread(descriptor, bytes.data() + filled, length - filled,
                                  static_cast<off_t>(offset + filled));
    if (count == 0)
      break;
    if (count < 0) {
      if (errno == EINTR)
        continue;
      throw std::system_error(errno, std::generic_category(), "pread");
    }
    filled += static_cast<std::size_t>(count);
  }
  bytes.resize(filled);
  return bytes;
}

void readFileContent(int descriptor, std::uint64_t size, ContentSink& sink) {
  if (size == 0)
    return;
  const std::size_t bufferBytes =
      static_cast<std::size_t>(std::min<std::uint64_t>(size, ReadChunkBytes));
  // Not zero-filled: read() overwrites what is used.
  const auto buffer = std::make_unique_for_overwrite<char[]>(bufferBytes);
  for (std::uint64_t done = 0; done < size;) {
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(bufferBytes, size - done));
    const std::size_t got = readFully(descriptor, buffer.get(), wanted);
    done += got;
    if (got > 0 && !sink.take({buffer.get(), got}))
      return;
    if (got < wanted)
      return;  // the file shrank since its size was taken
  }
}

}  // namespace platform
