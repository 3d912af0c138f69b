#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "text/block_fingerprints.h"
#include "text/log_text.h"

// A reload of lines left in the file reads the whole file again, as every reload does, and
// compares it with what was read before by fingerprints alone: each block of the new read is
// hashed as it passes and compared with the old block's fingerprint once it is whole, or once it
// reaches the old end inside the old last block (a streaming hash gives a digest part way). Up to
// the first block that differs nothing changes; from its start on, lines are indexed again. The
// block's bytes may have come in several chunks, so the part of a block not yet compared is kept
// when a chunk ends inside it (with the file read in aligned chunks of whole blocks, never).
//
// An append read is the same reader started at the old last block: what lies before it is taken
// as read, its fingerprints and line starts kept, once the first block, that last block and the
// blocks kept (those shown last) read as before. A rewrite elsewhere together with the append is
// not seen then; the fingerprints still are the old read's, so a fetch of such a block fails and
// the view asks for a whole read, as does the forced re-read.
//
// Indexing starts where nothing before can change the line starts found: every start before the
// cut stays. A line break right before the cut gives a start at the cut; a CR there gives it only
// once the next byte shows whether an LF belongs to it.

namespace text {

/// The reading of a file whose bytes the text leaves in it: what LogText::readLines runs for such
/// a file, whole or as an append read (resumeAt), compared block by block with the read before.
class LogText::StoredReader : public Reading {
 public:
  /// Reads into `text`, whose bytes are then left in `file`, the file read.
  StoredReader(LogText& text, std::size_t maxLines, std::unique_ptr<platform::OpenFile> file);

  /// Takes the text's bytes before `offset`, the start of a block, as read already: the read goes
  /// on from there. `byteBefore` is the byte right before it.
  void resumeAt(std::uint64_t offset, char byteBefore);

  bool take(std::string_view chunk) override;

  /// After a failed read: what was read so far is the text.
  void settle() override { conclude(); }

  TextChange finish() override;

 private:
  /// Compares the next bytes of `rest` up to the end of their block or of the old text.
  void compareSome(std::string_view& rest);

  /// The text keeps what was read before `offset` and takes its lines from there on anew.
  void cutAt(std::uint64_t offset);

  void index(std::string_view bytes);

  /// Finds the line starts in `bytes`, which lie at `offset` right after those indexed.
  void index(std::string_view bytes, std::uint64_t offset);

  void checkLineCount() const;

  /// Makes what was read the text; returns whether it differs from the text before.
  bool conclude();

  /// Makes what was read the text: its fingerprints, and a CR at its end a line break.
  void keep();

  LogText& text_;
  const std::size_t maxLines_;
  std::unique_ptr<platform::OpenFile> file_;  // kept by the store, to read the bytes from
  const BlockFingerprints* old_ = nullptr;    // of the text read before
  BlockFingerprints incoming_;                // of what this read took
  bool mustCompare_ = true;
  bool diverged_ = false;
  std::size_t firstChanged_ = 0;
  std::uint64_t taken_ = 0;      // bytes of the file taken
  std::uint64_t indexedTo_ = 0;  // bytes scanned for line starts
  std::string partialBlock_;     // what a chunk brought of a block not yet compared
  char lastByte_ = 0;            // the byte before taken_
  char byteBeforeBlock_ = 0;     // the byte before the block being compared
  bool pendingCr_ = false;       // a CR ends what was indexed; an LF may belong to it
};

}  // namespace text
