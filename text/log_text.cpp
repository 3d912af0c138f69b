#include "text/log_text.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/exception.h"
#include "text/line_breaks.h"
#include "text/line_estimate.h"

// A reload reads the whole file again, but most often the file only grew. So the bytes read are
// compared with those held, chunk by chunk while each chunk is still in cache, and nothing is
// written until the first byte that differs: from there on the held bytes are replaced by what
// comes, and only that part is indexed. The one subtle place is the old end: a CR there may now
// be followed by an LF, so indexing always starts again at the start of the line that holds the
// last byte kept.

namespace text {
namespace {

// Pages past the text's end are given back once this many could be.
constexpr std::size_t WorthGivingBack = std::size_t{1} << 20;

}  // namespace

class LogText::Reader : public Reading {
 public:
  Reader(LogText& text, std::size_t maxLines)
      : text_(text), held_(text.bytes_.heldBuffer()), maxLines_(maxLines), heldSize_(held_.size()) {
    // A verbatim text (an error line) goes on as the file's lines only where it reads the same;
    // lines left in the file are read anew.
    if (text_.bytes_.inFile()) {
      text_.bytes_.hold();
      divergeAt(0);
    } else if (text_.form_ == Form::Verbatim && !text_.readsAsLines()) {
      divergeAt(0);
    }
    text_.form_ = Form::Lines;
  }

  bool take(std::string_view chunk) override {
    if (!diverged_) {
      const auto same =
          static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), heldSize_ - taken_));
      const char* const held = held_.data() + taken_;
      if (std::memcmp(chunk.data(), held, same) == 0) {
        taken_ += same;
        chunk.remove_prefix(same);
        if (chunk.empty())
          return true;
      } else {
        const auto differs = static_cast<std::size_t>(
            std::mismatch(chunk.begin(), chunk.begin() + same, held).first - chunk.begin());
        taken_ += differs;
        chunk.remove_prefix(differs);
      }
      divergeAt(taken_);
    }
    const std::string_view kept = untilNul(chunk);
    // Room was made for what the file said it stores; a compressed file may bring more.
    if (held_.size() + kept.size() > held_.capacity())
      held_.reserve(held_.size() + std::max(kept.size(), held_.size() / 8));
    held_.append(kept.data(), kept.size());
    taken_ += kept.size();
    indexedTo_ = appendLineStarts(text_.bytes(), indexedTo_, held_.size(), false, text_.starts_);
    checkLineCount();
    return kept.size() == chunk.size();
  }

  /// After a failed read: the bytes taken so far, all indexed.
  void settle() override {
    if (diverged_)
      indexRest();
  }

  TextChange finish() override {
    if (!diverged_) {
      if (taken_ == heldSize_)
        return {};
      divergeAt(taken_);  // the file is shorter than the text held
    }
    indexRest();
    checkLineCount();
    held_.releaseUnused(WorthGivingBack);
    text_.starts_.releaseUnused(WorthGivingBack);
    return {true, firstChanged_};
  }

 private:
  /// Indexes what is not indexed yet, a CR at the end included: no LF can follow it now.
  void indexRest() {
    indexedTo_ = appendLineStarts(text_.bytes(), indexedTo_, held_.size(), true, text_.starts_);
  }

  void divergeAt(std::uint64_t offset) {
    diverged_ = true;
    firstChanged_ = text_.cutAt(offset);
    indexedTo_ = text_.starts_.back();
  }

  void checkLineCount() const {
    if (text_.lineCount() > maxLines_)
      throw TooManyLines();
  }

  LogText& text_;
  platform::ByteBuffer& held_;  // the text's bytes, held
  const std::size_t maxLines_;
  const std::uint64_t heldSize_;  // bytes held when the read began
  std::uint64_t taken_ = 0;       // bytes of the file that are in the text now
  bool diverged_ = false;
  std::size_t firstChanged_ = 0;
  std::uint64_t indexedTo_ = 0;  // bytes scanned for line starts
};

std::size_t LogText::lineCount() const {
  return linesOf(starts_, size());
}

bool LogText::endsWithLineBreak() const {
  if (empty())
    return false;
  if (form_ == Form::Lines)
    return true;
  const char last = bytes().back();
  return last == '\r' || last == '\n';
}

bool LogText::readsAsLines() const {
  // Lines each ended by CR LF take two bytes more than their characters; any other line break
  // takes one, and a last line without a break none, so only then do the sizes agree.
  std::uint64_t asLines = 0;
  for (std::size_t i = 0; i < lineCount(); ++i)
    asLines += line(i).size() + 2;
  return asLines == size() && untilNul(bytes()).size() == size();
}

std::string LogText::readBack() const {
  if (form_ == Form::Verbatim)
    return std::string(bytes());
  std::string joined;
  const std::size_t lines = lineCount();
  joined.reserve(static_cast<std::size_t>(size()) + lines + 2);
  for (std::size_t i = 0; i < lines; ++i) {
    joined.append(fetchLine(i));
    joined.append("\r\n", 2);
  }
  return joined;
}

std::string_view LogText::linesBytes(std::size_t first, std::size_t end,
                                     std::string& buffer) const {
  const std::uint64_t begin = starts_[first];
  const std::uint64_t stop = end < lineCount() ? starts_[end] : size();
  return bytes_.view(begin, static_cast<std::size_t>(stop - begin), buffer);
}

std::size_t LogText::linesPerRead() const {
  constexpr std::uint64_t ReadBytes = std::uint64_t{1} << 20;
  const std::uint64_t perRead = ReadBytes * lineCount() / std::max<std::uint64_t>(size(), 1);
  return static_cast<std::size_t>(std::max<std::uint64_t>(perRead, 4096));
}

void LogText::fetchBytes(std::uint64_t offset, std::size_t length, std::string& out) const {
  bytes_.fetch(offset, length, out);
}

std::string LogText::fetchLine(std::size_t line) const {
  if (!bytes_.inFile())
    return std::string(this->line(line));
  const auto [begin, end] = starts_.entryAndNext(line, size());
  std::string bytes;
  bytes_.fetch(begin, static_cast<std::size_t>(end - begin), bytes);
  bytes.resize(withoutLineBreak(bytes).size());
  return bytes;
}

TextChange LogText::assign(std::string_view text) {
  if (form_ == Form::Verbatim && text == bytes())
    return {};
  bytes_.hold();
  cutAt(0);
  form_ = Form::Verbatim;
  platform::ByteBuffer& held = bytes_.heldBuffer();
  held.reserve(text.size());
  held.append(text.data(), text.size());
  appendLineStarts(bytes(), 0, held.size(), true, starts_);
  held.releaseUnused(WorthGivingBack);
  starts_.releaseUnused(WorthGivingBack);
  return {true, 0};
}

std::uint64_t LogText::memoryNeededFor(std::uint64_t size, std::uint64_t lines, bool store) const {
  // Bytes left in the file take a fingerprint a block, and the store keeps the blocks used last.
  const std::uint64_t newBytes =
      store ? size / BlockFingerprints::BlockSize * sizeof(Fingerprint) +
                  (bytes_.inFile() ? 0 : FileStore::CachedBlocks * FileStore::BlockSize)
            : (size > bytes_.heldBuffer().touched() ? size - bytes_.heldBuffer().touched() : 0);
  const std::uint64_t held = lineCount();
  const std::uint64_t newLines = lines > held ? lines - held : 0;
  // Lines are as long as the file's new bytes make them, held or not.
  const std::uint64_t grownBytes = size > this->size() ? size - this->size() : 0;
  const std::uint64_t lineLength =
      newLines > 0 ? std::max<std::uint64_t>(grownBytes / newLines, 1) : 1;
  return newBytes + memoryForLines(newLines, lineLength);
}

TextChange LogText::readLines(platform::OpenFile& file, const ReadLimits& limits,
                              const FilePlace* place) {
  const std::optional<platform::FileIdentity> identity = file.identity();
  const bool store = place != nullptr && identity.has_value();
  // What a sparse file's text can take ends at its first hole.
  const std::uint64_t size = file.bytesBeforeHole();
  // Weighed before anything is touched, so a refused read leaves the text and its memory as they
  // were, and trying again gives the same answer.
  // A log most often only grew: its lines are those held and what the new bytes bring. A file that
  // is no longer than the text held needs no room for lines beyond those held.
  const std::uint64_t held = this->size();
  const std::uint64_t lines = size > held ? lineCount() + estimateLineCount(file, held, size) : 0;
  const std::uint64_t needed = memoryNeededFor(size, lines, store);
  if (needed > 0 && !memoryGrants(needed, limits.availableMemory))
    throw platform::Exception(platform::OutOfMemoryMessage);
  try {
    // Room for the whole file, and for a growing log to go on growing without moving.
    if (!store)
      bytes_.heldBuffer().reserve(static_cast<std::size_t>(size + size / 16));
    // A first read of a big log makes room for its index at once; later ones grow it by half
    // when they must, never by exactly what one append needs.
    starts_.reserve(std::max(static_cast<std::size_t>(lines + 1), starts_.size()));
  } catch (const std::bad_alloc&) {
    throw platform::Exception(platform::OutOfMemoryMessage);
  }
  if (store)
    return readStored(file, limits, *place);
  Reader reader(*this, limits.maxLines);
  return readInto(file, reader, 0, limits);
}

TextChange LogText::readInto(platform::OpenFile& file, Reading& reading, std::uint64_t from,
                             const ReadLimits& limits) {
  // Asked at every chunk, so a read ends within one chunk of being stopped.
  class Stoppable : public platform::ContentSink {
   public:
    Stoppable(Reading& reading, const ReadLimits& limits) : reading_(reading), limits_(limits) {}
    bool take(std::string_view chunk) override {
      if (limits_.stop != nullptr && limits_.stop->load(std::memory_order_relaxed))
        throw ReadStopped();
      if (limits_.progress != nullptr)
        limits_.progress->fetch_add(chunk.size(), std::memory_order_relaxed);
      return reading_.take(chunk);
    }

   private:
    Reading& reading_;
    const ReadLimits& limits_;
  } stoppable(reading, limits);
  try {
    file.readFrom(from, stoppable);
  } catch (...) {
    reading.settle();
    throw;
  }
  TextChange change = reading.finish();
  change.readFrom = from;
  return change;
}

std::size_t LogText::cutAt(std::uint64_t offset) {
  ++revision_;
  bytes_.heldBuffer().truncate(static_cast<std::size_t>(offset));
  std::size_t first = 0;
  if (offset > 0) {
    // The line that holds the last byte kept: it may go on, or its CR may get its LF.
    first = starts_.upperBound(offset - 1) - 1;
  }
  starts_.truncate(first + 1);
  return first;
}

}  // namespace text
