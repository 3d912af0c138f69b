#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "text/file_store.h"
#include "text/line_breaks.h"
#include "text/line_index.h"
#include "text/read_limits.h"
#include "text/text_bytes.h"

namespace text {

/// What a new content did to the lines held: nothing, or every line from `firstLine` on may differ
/// (the lines before it are as they were, bytes and line breaks).
struct TextChange {
  bool changed = false;
  std::size_t firstLine = 0;
  /// Where the read began in the file: 0 for a whole read; past 0 for an append read, which took
  /// the bytes before from the last read after a look at a few of its blocks.
  std::uint64_t readFrom = 0;
};

/// How a text read from a file leaves its bytes there: it keeps the file open (OpenFile::duplicate)
/// and reads them from it again, until a read takes them from another file or the text goes.
struct FilePlace {
  /// The file is the one read last and only its stamps moved (no forced re-read, nothing found
  /// changed under the view): a read may then be an append read. When the bytes read last are
  /// left in the file and a look at a few of their blocks (FileStore::likelyHeldBy) finds them
  /// still there, only the bytes from the start of the old last block on are read.
  bool mayReadAppended = false;
};

/// Thrown when a read is ended through ReadLimits::stop.
class ReadStopped : public std::exception {
 public:
  const char* what() const noexcept override { return "the read was stopped"; }
};

/// Thrown when a text has more lines than ReadLimits::maxLines.
class TooManyLines : public std::exception {
 public:
  const char* what() const noexcept override { return "too many lines"; }
};

/// The text a text area holds, as lines over the bytes they came from: a file's lines are kept as
/// the file has them (up to its first NUL byte), with an index of where each line starts, so a log
/// of many GB is held once. A new read of the file is compared with what is held as it arrives,
/// and only what differs is written and indexed again.
///
/// A regular file's bytes may instead be left in the file (stored): then the text holds the index
/// and a fingerprint per block of the bytes as read (FileStore), keeps the file open, its lines are
/// fetched, and a new read is compared block by block with those fingerprints.
class LogText {
 public:
  LogText() { starts_.push_back(0); }

  std::size_t lineCount() const;
  /// Line `line`'s bytes, without its line break; only for a text that holds its bytes.
  std::string_view line(std::size_t line) const {
    const auto [begin, end] = starts_.entryAndNext(line, bytes_.size());
    return withoutLineBreak(bytes_.held().substr(begin, end - begin));
  }
  /// Line `line`'s bytes, without its line break, held or read again from the file. Throws
  /// FileChanged when the file no longer holds them.
  std::string fetchLine(std::size_t line) const;
  /// The bytes of lines [`first`, `end`), line breaks included, `end` up to lineCount(): a view of
  /// the held bytes, or read from the file into `buffer` (every block read again, none kept: for
  /// many lines at once, and from several threads at once). Throws FileChanged as fetchLine does.
  std::string_view linesBytes(std::size_t first, std::size_t end, std::string& buffer) const;
  /// How many lines to ask linesBytes for at a time when going through many: about a MiB of them
  /// on average, and at least 4,096. Each read of a stored text reads and checks whole
  /// blocks, so a few KB of short lines must not cost a block each.
  std::size_t linesPerRead() const;
  /// Appends the text's bytes from `offset` to `offset + length` (within size()), held or read
  /// again from the file, to `out`. Throws FileChanged as fetchLine does, leaving `out` as it was.
  void fetchBytes(std::uint64_t offset, std::size_t length, std::string& out) const;
  /// Bytes soon to be fetched: a text left in its file may have them read from the disk meanwhile.
  void willFetch(std::uint64_t at, std::uint64_t length) const { bytes_.willRead(at, length); }
  /// Where line `line` starts in the text's bytes.
  std::uint64_t lineStart(std::size_t line) const { return starts_[line]; }
  /// The bytes held; only for a text that holds its bytes.
  std::string_view bytes() const { return bytes_.held(); }
  /// How many bytes the text has, held or stored.
  std::uint64_t size() const { return bytes_.size(); }
  bool empty() const { return size() == 0; }
  /// Whether the bytes are left in the file, to be fetched.
  bool leftInFile() const { return bytes_.inFile(); }
  /// Counts every change of the content; tells whether a read that failed changed anything.
  std::uint64_t revision() const { return revision_; }
  /// Whether a line break ends the last line, so the text goes on to an empty place after it.
  bool endsWithLineBreak() const;
  /// The whole content as one text: verbatim as given, or each line followed by CR LF. Throws
  /// FileChanged as fetchLine does.
  std::string readBack() const;

  /// Holds `text` as it stands (its lines end at CR LF, CR or LF, and it may hold NUL bytes).
  TextChange assign(std::string_view text);
  /// Holds the lines of `file`, read whole. Throws Exception("Zu wenig Arbeitsspeicher") before
  /// anything changes when the memory the read would newly take (its lines estimated from samples
  /// of the file) isn't granted (memoryGrants); TooManyLines once
  /// more than `limits.maxLines` lines have come; and what reading throws. After a throw the
  /// text holds the lines read so far. With a place, a regular file's bytes are left in it
  /// (stored): the text keeps `file` open to fetch them, and lets the file it kept before go; only
  /// the lines read so far are fetched after a throw. Throws what OpenFile::duplicate throws
  /// before anything changes.
  TextChange readLines(platform::OpenFile& file, const ReadLimits& limits,
                       const FilePlace* place = nullptr);

  /// Makes `fresh`, a text that readLines filled apart from this one (on another thread, say,
  /// while this one was shown), the content, and tells what changed as a readLines of the same
  /// file into this text would have: nothing when the lines and their bytes are the same (the
  /// bytes left in the file then stay as they are, but for the file they are read from), else
  /// every line from the one that holds the last byte both share.
  TextChange adopt(LogText&& fresh);

 private:
  /// A read in progress: takes the file's chunks, then makes the text of them.
  class Reading : public platform::ContentSink {
   public:
    /// After a failed read: the text holds the lines read so far.
    virtual void settle() = 0;
    virtual TextChange finish() = 0;
  };
  class Reader;
  class StoredReader;

  /// Reads `file` from byte `from` on through `reading`, settling the text when the read fails;
  /// throws ReadStopped once `limits.stop` is set, and counts in `limits.progress`.
  static TextChange readInto(platform::OpenFile& file, Reading& reading, std::uint64_t from,
                             const ReadLimits& limits);

  /// readLines, leaving the bytes in the file.
  TextChange readStored(platform::OpenFile& file, const ReadLimits& limits, const FilePlace& place);

  /// The memory a readLines of a file of `size` bytes and about `lines` lines would newly take:
  /// the bytes it can't keep in memory already held, and what memoryForLines gives for the lines
  /// past those held.
  std::uint64_t memoryNeededFor(std::uint64_t size, std::uint64_t lines, bool store) const;

  /// How the content reads back as one text: as it was given, or as lines each ended by CR LF.
  enum class Form { Verbatim, Lines };

  /// Whether the text held reads the same as its lines each ended by CR LF (and holds no NUL).
  bool readsAsLines() const;
  /// How many lines `starts`, the starts of a text of `size` bytes, give: a line break at the
  /// very end starts no line.
  static std::size_t linesOf(const LineIndex& starts, std::uint64_t size) {
    return starts.back() == size ? starts.size() - 1 : starts.size();
  }
  /// Drops everything from byte `offset` on and the index entries that depend on it; returns the
  /// first line that may change.
  std::size_t cutAt(std::uint64_t offset);

  /// Held, or left in the file.
  TextBytes bytes_;
  /// starts_[0] is 0; after it, where each line break is followed by more text (or by the end).
  LineIndex starts_;
  Form form_ = Form::Verbatim;
  std::uint64_t revision_ = 0;
};

}  // namespace text
