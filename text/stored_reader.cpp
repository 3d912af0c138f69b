#include "text/stored_reader.h"

#include <algorithm>
#include <memory>
#include <string>

namespace text {

LogText::StoredReader::StoredReader(LogText& text, std::size_t maxLines,
                                    std::unique_ptr<platform::OpenFile> file)
    : text_(text), maxLines_(maxLines), file_(std::move(file)) {
  if (const FileStore* store = text_.bytes_.file()) {
    // The store stays as it is until the read is done: its fingerprints are only looked at.
    old_ = &store->fingerprints();
  } else {
    // Held bytes (or an error line) are read anew.
    mustCompare_ = false;
    text_.form_ = Form::Lines;
  }
}

void LogText::StoredReader::resumeAt(std::uint64_t offset, char byteBefore) {
  incoming_ = *old_;
  incoming_.truncate(offset, {});
  taken_ = offset;
  lastByte_ = byteBefore;
  byteBeforeBlock_ = byteBefore;
}

bool LogText::StoredReader::take(std::string_view chunk) {
  const std::string_view kept = untilNul(chunk);
  std::string_view rest = kept;
  while (!diverged_ && !rest.empty())
    compareSome(rest);
  if (!rest.empty()) {
    incoming_.append(rest);
    index(rest);
  }
  if (diverged_)
    checkLineCount();
  return kept.size() == chunk.size();
}

TextChange LogText::StoredReader::finish() {
  const bool changed = conclude();
  checkLineCount();
  return {changed, changed ? firstChanged_ : 0};
}

void LogText::StoredReader::compareSome(std::string_view& rest) {
  constexpr std::size_t Block = BlockFingerprints::BlockSize;
  if (!mustCompare_ || taken_ == old_->size()) {
    // All that was read before is there as it was (or nothing is to be compared): what
    // comes is new.
    cutAt(taken_);
    return;
  }
  const std::uint64_t blockStart = taken_ - taken_ % Block;
  const std::uint64_t stop = std::min<std::uint64_t>(blockStart + Block, old_->size());
  const std::string_view piece =
      rest.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(rest.size(), stop - taken_)));
  incoming_.append(piece);
  taken_ += piece.size();
  rest.remove_prefix(piece.size());
  if (taken_ < stop) {
    partialBlock_.append(piece);  // the chunk ends inside the block
    lastByte_ = piece.back();
    return;
  }
  const auto block = static_cast<std::size_t>(blockStart / Block);
  if (incoming_.blockFingerprint(block) == old_->blockFingerprint(block)) {
    partialBlock_.clear();
    lastByte_ = piece.back();
    byteBeforeBlock_ = lastByte_;
    return;
  }
  cutAt(blockStart);
  index(partialBlock_, blockStart);
  index(piece, blockStart + partialBlock_.size());
  partialBlock_.clear();
}

void LogText::StoredReader::cutAt(std::uint64_t offset) {
  diverged_ = true;
  const char before = offset == taken_ ? lastByte_ : byteBeforeBlock_;
  firstChanged_ = text_.cutAt(offset);
  // cutAt kept the start of the line that holds the byte before the cut; those after it are
  // found again from the bytes that come, and from that byte.
  pendingCr_ = false;
  if (offset > 0 && before == '\n')
    text_.starts_.push_back(offset);
  else if (offset > 0 && before == '\r')
    pendingCr_ = true;
  indexedTo_ = offset;
  text_.bytes_.heldBuffer().releaseUnused(0);
}

void LogText::StoredReader::index(std::string_view bytes) {
  index(bytes, taken_);
  taken_ += bytes.size();
}

void LogText::StoredReader::index(std::string_view bytes, std::uint64_t offset) {
  if (bytes.empty())
    return;
  struct FromOffset {
    LineIndex& starts;
    std::uint64_t offset;
    void push_back(std::uint64_t start) { starts.push_back(offset + start); }
  } starts{text_.starts_, offset};
  std::uint64_t from = 0;
  if (pendingCr_) {
    pendingCr_ = false;
    from = bytes.front() == '\n' ? 1 : 0;
    text_.starts_.push_back(offset + from);
  }
  const std::uint64_t stopped = appendLineStarts(bytes, from, bytes.size(), false, starts);
  pendingCr_ = stopped < bytes.size();  // a CR at the end, whose LF may come next
  indexedTo_ = offset + bytes.size();
  lastByte_ = bytes.back();
}

void LogText::StoredReader::checkLineCount() const {
  // As lineCount() counts once the text is kept.
  if (linesOf(text_.starts_, taken_) > maxLines_)
    throw TooManyLines();
}

bool LogText::StoredReader::conclude() {
  if (!diverged_) {
    if (mustCompare_ && taken_ == old_->size()) {
      keep();  // the same bytes, perhaps in another file (a rotation that kept them)
      return false;
    }
    // Shorter than the old text (or nothing to compare with): from the start of the block
    // that ends early.
    const std::uint64_t blockStart = taken_ - taken_ % BlockFingerprints::BlockSize;
    cutAt(blockStart);
    const std::string block = std::move(partialBlock_);
    index(block, blockStart);
  }
  keep();
  return true;
}

void LogText::StoredReader::keep() {
  if (pendingCr_) {
    text_.starts_.push_back(indexedTo_);
    pendingCr_ = false;
  }
  // The file read last is let go here, unless it is this one.
  text_.bytes_.leaveInFile(std::move(file_), std::move(incoming_));
}
TextChange LogText::readStored(platform::OpenFile& file, const ReadLimits& limits,
                               const FilePlace& place) {
  // The file is kept, its bytes read from it again; made first, so that a failure changes nothing.
  StoredReader reader(*this, limits.maxLines, file.duplicate());
  std::uint64_t from = 0;
  FileStore* const store = bytes_.file();
  if (place.mayReadAppended && store && store->likelyHeldBy(file)) {
    constexpr std::size_t Block = BlockFingerprints::BlockSize;
    const std::uint64_t lastBlock = (store->size() - 1) / Block * Block;
    try {
      // Through the store: the block before is checked too, and kept for the next look.
      const char before = lastBlock > 0 ? store->read(lastBlock - 1, 1).front() : '\0';
      reader.resumeAt(lastBlock, before);
      from = lastBlock;
    } catch (const FileChanged&) {
      // Changed right before the old last block: read whole.
    }
  }
  return readInto(file, reader, from, limits);
}

}  // namespace text
