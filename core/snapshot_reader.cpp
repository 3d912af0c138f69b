#include "core/snapshot_reader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/exception.h"

// The file is split where a line ends and joined again with CR LF, in one pass over the bytes.
// memchr does the scanning; the next CR and the next LF are each remembered until the scan passes
// them, so a file of lone CRs (or of lone LFs) is still scanned only once.

namespace core {
namespace {

const char* findOrEnd(const char* from, const char* end, char wanted) {
  const void* found = std::memchr(from, wanted, static_cast<std::size_t>(end - from));
  return found ? static_cast<const char*>(found) : end;
}

}  // namespace

std::string joinLinesWithCrLf(std::string_view bytes) {
  const char* position = bytes.data();
  const char* end = findOrEnd(position, position + bytes.size(), '\0');

  std::string text;
  // Room for the bytes plus a CR per line in most logs; pages never touched cost nothing.
  text.reserve(static_cast<std::size_t>(end - position) + (end - position) / 8 + 2);

  const char* nextLf = findOrEnd(position, end, '\n');
  const char* nextCr = findOrEnd(position, end, '\r');
  while (position < end) {
    if (nextLf < position)
      nextLf = findOrEnd(position, end, '\n');
    if (nextCr < position)
      nextCr = findOrEnd(position, end, '\r');
    const char* lineEnd = std::min(nextLf, nextCr);
    text.append(position, lineEnd);
    text.append("\r\n", 2);
    position = lineEnd;
    if (position < end && *position == '\r')
      ++position;
    if (position < end && *position == '\n')
      ++position;
  }
  return text;
}

std::string takeSnapshot(const platform::FileSystem& files, const std::string& path) {
  try {
    return joinLinesWithCrLf(files.readAll(path));
  } catch (const std::bad_alloc&) {
    throw platform::Exception(platform::OutOfMemoryMessage);
  }
}

}  // namespace core
