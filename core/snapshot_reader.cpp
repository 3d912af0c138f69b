#include "core/snapshot_reader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/exception.h"
#include "platform/prefault.h"

// The bytes are turned into the text in one pass as they arrive: each run of line bytes is copied
// as it stands and every terminator (CR LF, CR or LF) becomes CR LF. memchr does the scanning; the
// next CR and the next LF in a chunk are each remembered until the scan passes them, so a file of
// lone CRs (or lone LFs) is scanned only once.

namespace core {
namespace {

const char* findOrEnd(const char* from, const char* end, char wanted) {
  const void* found = std::memchr(from, wanted, static_cast<std::size_t>(end - from));
  return found ? static_cast<const char*>(found) : end;
}

// Room for the bytes plus a CR for every line of average length 8 or more; the pages never
// touched cost nothing.
std::uint64_t roomFor(std::uint64_t bytes) {
  return bytes + bytes / 8 + 2;
}

}  // namespace

SnapshotBuilder::SnapshotBuilder(std::uint64_t memoryBudget, std::string storage)
    : memoryBudget_(memoryBudget), text_(std::move(storage)) {
  text_.clear();
}

void SnapshotBuilder::begin(std::uint64_t size) {
  size_ = size;
}

void SnapshotBuilder::reserveFor(std::string_view firstChunk, bool endsWithin) {
  reserved_ = true;
  // Only what the first chunk shows when the text ends in it (a huge sparse file of NULs costs
  // nothing), else room for the whole file at once, so it never has to be moved while growing.
  const std::uint64_t wanted =
      roomFor(endsWithin ? firstChunk.size() : std::max<std::uint64_t>(size_, firstChunk.size()));
  // Storage handed in is used when it fits, unless far too big: after a rotation a small log must
  // not go on holding the memory of the big one.
  const std::uint64_t capacity = text_.capacity();
  if (wanted <= capacity && capacity - wanted <= wanted + (std::uint64_t{1} << 20))
    return;
  std::string().swap(text_);
  if (wanted > memoryBudget_ || wanted > text_.max_size()) {
    throw platform::Exception(platform::OutOfMemoryMessage);
  }
  // A growing log's next text is built in this one's storage; some room to grow keeps that
  // possible for a while. Like the rest, pages never written cost nothing.
  text_.reserve(static_cast<std::size_t>(wanted + wanted / 16));
  // The file's own bytes will all be written: have their pages at once.
  if (!endsWithin)
    platform::prefaultForWriting(text_.data(), static_cast<std::size_t>(size_));
}

bool SnapshotBuilder::take(std::string_view chunk) {
  const char* position = chunk.data();
  const char* end = findOrEnd(position, position + chunk.size(), '\0');
  const bool nulFound = end != position + chunk.size();
  if (!reserved_)
    reserveFor(chunk, nulFound);

  if (afterCr_ && position < end && *position == '\n')
    ++position;
  afterCr_ = false;

  const char* nextLf = findOrEnd(position, end, '\n');
  const char* nextCr = findOrEnd(position, end, '\r');
  while (position < end) {
    if (nextLf < position)
      nextLf = findOrEnd(position, end, '\n');
    if (nextCr < position)
      nextCr = findOrEnd(position, end, '\r');
    const char* lineEnd = std::min(nextLf, nextCr);
    if (lineEnd > position) {
      text_.append(position, lineEnd);
      lineOpen_ = true;
    }
    if (lineEnd == end)
      break;

    text_.append("\r\n", 2);
    lineOpen_ = false;
    position = lineEnd + 1;
    if (*lineEnd == '\r') {
      if (position == end) {
        afterCr_ = true;
      } else if (*position == '\n') {
        ++position;
      }
    }
  }
  return !nulFound;
}

std::string SnapshotBuilder::finish() {
  if (lineOpen_)
    text_.append("\r\n", 2);
  lineOpen_ = false;
  return std::move(text_);
}

std::string joinLinesWithCrLf(std::string_view bytes) {
  SnapshotBuilder builder;
  builder.begin(bytes.size());
  if (!bytes.empty())
    builder.take(bytes);
  return builder.finish();
}

std::string takeSnapshot(const platform::FileSystem& files, const std::string& path,
                         std::string storage) {
  try {
    SnapshotBuilder builder(platform::fileContentMemoryBudget(), std::move(storage));
    files.read(path, builder);
    return builder.finish();
  } catch (const std::bad_alloc&) {
    throw platform::Exception(platform::OutOfMemoryMessage);
  }
}

}  // namespace core
