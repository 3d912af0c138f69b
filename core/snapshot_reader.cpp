#include "core/snapshot_reader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/exception.h"
#include "platform/line_bytes.h"
#include "platform/prefault.h"

// The bytes are turned into the text in one pass as they arrive: each run of line bytes is copied
// as it stands and every terminator (CR LF, CR or LF) becomes CR LF. Finding where a line ends
// and copying it are one step.

namespace core {
namespace {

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
  taken_ += chunk.size();
  const char* position = chunk.data();
  const char* const end = position + chunk.size();
  if (!reserved_)
    reserveFor(chunk, std::memchr(position, '\0', chunk.size()) != nullptr);

  if (afterCr_ && position < end && *position == '\n')
    ++position;
  afterCr_ = false;

  bool nulFound = false;
  // Lines go straight into the text's storage; appending them one by one would cost a third of
  // the whole pass on a log of short lines.
  const auto writeLines = [&](char* const text, const std::size_t used, const std::size_t room) {
    char* out = text + used;
    char* const limit = text + room;
    while (position < end) {
      // Copy only as much as leaves room for the CR LF after it.
      const auto roomLeft = static_cast<std::size_t>(limit - out);
      if (roomLeft < 3)
        break;
      const char* const scanEnd =
          position + std::min(static_cast<std::size_t>(end - position), roomLeft - 2);
      const char* const stop = platform::copyLineBytes(position, scanEnd, out);
      out += stop - position;
      if (stop > position)
        lineOpen_ = true;
      position = stop;
      if (stop == scanEnd)
        continue;
      if (*stop == '\0') {
        nulFound = true;
        break;
      }
      *out++ = '\r';
      *out++ = '\n';
      lineOpen_ = false;
      position = stop + 1;
      if (*stop == '\r') {
        if (position == end) {
          afterCr_ = true;
        } else if (*position == '\n') {
          ++position;
        }
      }
    }
    return static_cast<std::size_t>(out - text);
  };
  for (;;) {
    const std::size_t used = text_.size();
    text_.resize_and_overwrite(text_.capacity(), [&](char* text, std::size_t room) {
      return writeLines(text, used, room);
    });
    if (position == end || nulFound)
      break;
    // Room ran out (lines far shorter than guessed): make room for the worst the rest of the file
    // can bring, every byte a line break that becomes two, so this happens once at most.
    const std::uint64_t rest = size_ > taken_ ? size_ - taken_ : 0;
    text_.reserve(text_.size() + 2 * static_cast<std::size_t>(end - position) +
                  2 * static_cast<std::size_t>(rest) + 2);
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
