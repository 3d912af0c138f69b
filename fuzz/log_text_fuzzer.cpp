// A log as it lives: it grows, is rewritten in the middle, truncated, refills, is replaced by
// another file or deleted, and is read again and again, each read arriving in chunks of any size,
// now and then failing or stopped by the line limit halfway, and the file may change between any
// two chunks. After every read the text held must be what a fresh read of the bytes the read took
// gives, and what the byte-by-byte reference splitter makes of them; what the read says it changed
// must cover every line that did. A text set verbatim (as the error line is) must split the same
// way and read back as given. A second text goes through the same reads leaving its bytes in the
// file, whole reads or append reads, and keeps that file open: its lines must start where that
// read's bytes say, and while the files on the disk change (between fetches and during one), a
// line or bytes fetched from it are the read's own, read from the file kept; FileChanged only when
// the kept file was seen to hold other bytes than the read took in a block the fetch needs, or its
// handle went stale, and FileUnreadable only when reading it failed. The fuzz build's blocks are
// small, so a file of a few KB spans more of them than the store keeps and lines span many.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exception.h"
#include "platform/file_system.h"
#include "platform/testing/string_file.h"
#include "text/file_store.h"
#include "text/log_text.h"
#include "text/testing/reference_lines.h"

namespace {

[[noreturn]] void fail(const char* what, std::string_view file) {
  std::fprintf(stderr, "%s, for a file of %zu bytes\n", what, file.size());
  std::abort();
}

void check(bool holds, const char* what, std::string_view file) {
  if (!holds)
    fail(what, file);
}

/// One file on the disk: a replaced or deleted log is another file than the one now under its
/// name, and one kept open reads on in it.
struct Inode {
  platform::FileIdentity identity;
  std::string bytes;
  /// When not 0, reading the file through a descriptor kept open fails with this error: ESTALE
  /// for good (its handle went stale), any other now and then.
  int readError = 0;
};

constexpr const char* ReadErrorMessage = "Datei app.log kann nicht gelesen werden. E/A-Fehler";

/// The file at the log's path, the file that last left it (which its writer may still write), the
/// changes the writer makes, and what a fetch saw: whether a look through the file kept showed a
/// block the fetch needs otherwise than the bytes the read took, and what error a look failed
/// with.
class Disk {
 public:
  static constexpr std::size_t MaxFile = std::size_t{1} << 16;

  explicit Disk(FuzzedDataProvider& input) : input_(input) {}

  std::shared_ptr<Inode> file = std::make_shared<Inode>(Inode{{1, 1}, {}});
  std::shared_ptr<Inode> left;

  std::string& bytes() { return file->bytes; }

  /// One change as the writer makes it.
  void change() {
    const int what = input_.ConsumeIntegralInRange(0, 5);
    if (what >= 4) {
      // The name takes another file: a copy of the log up to some place and then anything (a
      // rotation, a rewrite by a new file), or, once the log was deleted, a new empty one.
      const std::string& now = bytes();
      const std::size_t at = input_.ConsumeIntegralInRange<std::size_t>(0, now.size());
      std::string bytes;
      if (what == 4)
        bytes = now.substr(0, at) +
                (input_.ConsumeBool() ? now.substr(at) : input_.ConsumeRandomLengthString(64));
      replace(std::move(bytes));
      return;
    }
    // Mostly the file under the name; now and then the one that left it, still open in its
    // writer.
    std::string& now = left && input_.ConsumeIntegralInRange(0, 3) == 0 ? left->bytes : bytes();
    const std::size_t at = input_.ConsumeIntegralInRange<std::size_t>(0, now.size());
    switch (what) {
      case 0:
        if (now.size() < MaxFile)
          now += input_.ConsumeRandomLengthString(64);
        break;
      case 1:  // a rewrite in place
        now.replace(at, input_.ConsumeIntegralInRange<std::size_t>(0, 16),
                    input_.ConsumeRandomLengthString(16));
        break;
      case 2:
        now.resize(at);
        break;
      default:  // the same bytes, rewritten
        break;
    }
  }

  /// Another file, holding `bytes`, takes the name; the one there leaves it.
  void replace(std::string bytes) {
    left = file;
    file = std::make_shared<Inode>(Inode{{1, ++lastInode_}, std::move(bytes)});
  }

  /// From now on every look through a kept file must be at `kept` and is compared with `read`,
  /// the bytes read from it; with `changing`, the disk may change before each look.
  void watch(const std::string* read, const Inode* kept, bool changing) {
    read_ = read;
    kept_ = kept;
    changing_ = changing;
    startFetch(0, 0);
  }
  /// A fetch of bytes [from, to) begins: nothing seen of it yet, and only looks at the blocks
  /// that hold those bytes count.
  void startFetch(std::uint64_t from, std::uint64_t to) {
    constexpr std::uint64_t Block = text::FileStore::BlockSize;
    firstBlock_ = from / Block;
    endBlock_ = to > from ? (to - 1) / Block + 1 : firstBlock_;
    sawOtherwise = false;
    failedWith = 0;
  }

  /// Before a look through a kept file at `inode`: the disk may change, and the look fail.
  void beforeLook(const Inode& inode) {
    if (changing_ && input_.ConsumeIntegralInRange(0, 7) == 0)
      change();
    const int error = inode.readError;
    if (error == 0 || (error != ESTALE && input_.ConsumeBool()))
      return;
    if (read_ != nullptr)
      failedWith = error;
    throw platform::FileError(ReadErrorMessage, error);
  }
  /// A look at bytes [offset, offset + asked) of `inode` through a kept file that gave `got`.
  void looked(const Inode& inode, std::uint64_t offset, std::size_t asked, std::string_view got) {
    if (read_ == nullptr)
      return;
    check(&inode == kept_, "a fetch reads another file than the one its bytes were read from",
          inode.bytes);
    const std::uint64_t block = offset / text::FileStore::BlockSize;
    if (block < firstBlock_ || block >= endBlock_)
      return;  // no reason to refuse the bytes asked for
    if (offset > read_->size() || got != std::string_view(*read_).substr(offset, asked))
      sawOtherwise = true;
  }

  bool sawOtherwise = false;
  /// The error a look of the fetch failed with, or 0.
  int failedWith = 0;
  /// How many files are kept open now.
  int keptFiles = 0;

 private:
  FuzzedDataProvider& input_;
  const std::string* read_ = nullptr;
  const Inode* kept_ = nullptr;
  bool changing_ = false;
  std::uint64_t firstBlock_ = 0;
  std::uint64_t endBlock_ = 0;
  std::uint64_t lastInode_ = 1;
};

/// A file kept open by the text that leaves its bytes in it: the file it was duplicated from,
/// wherever its name went, its bytes as they are now within the size it had, which the disk may
/// change before each look.
class KeptFile : public platform::OpenFile {
 public:
  KeptFile(Disk& disk, std::shared_ptr<Inode> inode, std::uint64_t size)
      : disk_(disk), inode_(std::move(inode)), size_(size) {
    ++disk_.keptFiles;
  }
  KeptFile(const KeptFile& other) : KeptFile(other.disk_, other.inode_, other.size_) {}
  KeptFile& operator=(const KeptFile&) = delete;
  ~KeptFile() override { --disk_.keptFiles; }

  std::uint64_t size() const override { return size_; }
  std::optional<platform::FileIdentity> identity() const override { return inode_->identity; }
  std::string readAt(std::uint64_t offset, std::size_t length) override {
    disk_.beforeLook(*inode_);
    const std::string& now = inode_->bytes;
    const std::uint64_t end = std::min<std::uint64_t>(size_, now.size());
    std::string got =
        offset < end
            ? now.substr(static_cast<std::size_t>(offset),
                         static_cast<std::size_t>(std::min<std::uint64_t>(length, end - offset)))
            : std::string();
    disk_.looked(*inode_, offset, length, got);
    return got;
  }
  void read(platform::ContentSink&) override { std::abort(); }  // only ever sampled
  std::unique_ptr<platform::OpenFile> duplicate() const override {
    return std::make_unique<KeptFile>(*this);
  }

 private:
  Disk& disk_;
  std::shared_ptr<Inode> inode_;
  std::uint64_t size_;
};

/// The file as one read takes it: handed out in chunks whose sizes the input picks, from the bytes
/// as they are when each chunk is read (the disk may change between chunks), optionally shorter
/// than its size says (it shrank while being read) or failing after some bytes. Keeps what it
/// handed out. Identified, it can be kept open (duplicate), unless that is made to fail.
class ChunkedFile : public platform::OpenFile {
 public:
  ChunkedFile(Disk& disk, FuzzedDataProvider& input, bool changing, bool identified = false)
      : disk_(disk),
        inode_(disk.file),
        input_(input),
        changing_(changing),
        identified_(identified),
        size_(inode_->bytes.size()),
        delivered_(size_) {}

  /// Only `bytes` of the content arrive; the read ends there, as when the file shrank.
  void shrinkTo(std::size_t bytes) { delivered_ = std::min(bytes, size_); }
  /// The read throws once `bytes` have arrived.
  void failAfter(std::size_t bytes) {
    failAfter_ = std::min(bytes, size_);
    fails_ = true;
  }
  /// The file can't be kept open (too many open files).
  void refuseDuplicate() { refusesDuplicate_ = true; }
  /// The bytes handed out, and from where.
  const std::string& taken() const { return taken_; }
  std::uint64_t takenFrom() const { return from_; }
  const std::shared_ptr<Inode>& inode() const { return inode_; }

  std::uint64_t size() const override { return size_; }
  std::optional<platform::FileIdentity> identity() const override {
    return identified_ ? std::optional(inode_->identity) : std::nullopt;
  }
  std::unique_ptr<platform::OpenFile> duplicate() const override {
    if (!identified_)
      return OpenFile::duplicate();
    if (refusesDuplicate_)
      throw platform::FileError("Datei app.log kann nicht geöffnet werden. Zu viele offene Dateien",
                                EMFILE);
    return std::make_unique<KeptFile>(disk_, inode_, size_);
  }
  std::string readAt(std::uint64_t offset, std::size_t length) override {
    const std::string& now = inode_->bytes;
    if (offset >= std::min(size_, now.size()))
      return {};
    return now.substr(static_cast<std::size_t>(offset),
                      std::min(length, std::min(size_, now.size()) - offset));
  }
  void read(platform::ContentSink& sink) override { readFrom(0, sink); }
  void readFrom(std::uint64_t offset, platform::ContentSink& sink) override {
    from_ = offset;
    const std::size_t end = fails_ ? failAfter_ : delivered_;
    for (auto at = static_cast<std::size_t>(offset); at < end;) {
      const std::size_t wanted =
          std::min<std::size_t>(end - at, input_.ConsumeIntegralInRange<std::size_t>(1, 300));
      const std::string& now = inode_->bytes;
      if (at >= now.size())
        return;  // cut shorter meanwhile
      const std::string chunk = now.substr(at, wanted);
      at += chunk.size();
      taken_ += chunk;
      if (!sink.take(chunk))
        return;
      if (chunk.size() < wanted)
        return;
      if (changing_ && input_.ConsumeIntegralInRange(0, 3) == 0)
        disk_.change();
    }
    if (fails_)
      throw platform::Exception("Datei x kann nicht gelesen werden. E/A-Fehler");
  }

 private:
  Disk& disk_;
  std::shared_ptr<Inode> inode_;  // read on once the file is replaced, as an open file is
  FuzzedDataProvider& input_;
  bool changing_;
  bool identified_;
  bool refusesDuplicate_ = false;
  std::size_t size_;
  std::size_t delivered_;
  std::size_t failAfter_ = 0;
  bool fails_ = false;
  std::uint64_t from_ = 0;
  std::string taken_;
};

std::vector<std::string> linesOf(const text::LogText& text) {
  std::vector<std::string> lines;
  for (std::size_t line = 0; line < text.lineCount(); ++line)
    lines.push_back(text.fetchLine(line));
  return lines;
}

/// Whether the text goes on to an empty place after its last line is what reading it back shows.
void checkFinalLineBreak(const text::LogText& text, std::string_view file) {
  const std::string back = text.readBack();
  const bool endsWithBreak = !back.empty() && (back.back() == '\r' || back.back() == '\n');
  check(text.endsWithLineBreak() == endsWithBreak, "the final line break is judged wrongly", file);
}

/// `text` holds the lines of `file` as a fresh read does: the same lines, starting where the
/// reference splitter says, the same line break at the end, the same text read back.
void checkHoldsLinesOf(const text::LogText& text, std::string_view file) {
  const text::testing::ReferenceLines reference = text::testing::referenceLines(file);
  check(linesOf(text) == reference.lines, "lines differ from the reference splitter's", file);
  for (std::size_t line = 1; line < text.lineCount(); ++line)
    check(text.lineStart(line) == reference.starts[line - 1], "a line starts elsewhere", file);
  check(text.readBack() == reference.joinedWithCrLf(), "reads back otherwise than its lines", file);
  checkFinalLineBreak(text, file);

  text::LogText fresh;
  platform::testing::StringFile whole{std::string(file), std::max<std::size_t>(file.size(), 1)};
  fresh.readLines(whole, {});
  check(linesOf(fresh) == linesOf(text) && fresh.readBack() == text.readBack(),
        "differs from a fresh read", file);
  for (std::size_t line = 0; line < text.lineCount(); ++line)
    check(text.lineStart(line) == fresh.lineStart(line),
          "a line starts elsewhere than after a fresh read", file);
}

/// What a read or assign reports against what happened: no change means the same lines and
/// revision, and the lines before the first one reported changed are the old ones.
void checkChangeReport(const std::vector<std::string>& before, std::uint64_t revisionBefore,
                       const std::vector<std::string>& after, const text::LogText& text,
                       const text::TextChange& change, std::string_view file) {
  if (!change.changed) {
    check(after == before, "lines changed but the read said nothing did", file);
    check(text.revision() == revisionBefore, "the revision moved without a change", file);
    return;
  }
  check(text.revision() != revisionBefore, "a change left the revision as it was", file);
  check(change.firstLine <= before.size() && change.firstLine <= after.size(),
        "the first changed line is past the text", file);
  for (std::size_t line = 0; line < change.firstLine; ++line)
    check(before[line] == after[line], "a line before the first changed one changed", file);
}

/// The text's lines start where those of `read`, the bytes a read took, do, as far as can be
/// told without fetching them.
void checkIndexOf(const text::LogText& text, std::string_view read) {
  const std::string_view bytes = read.substr(0, read.find('\0'));
  const text::testing::ReferenceLines reference = text::testing::referenceLines(bytes);
  check(text.size() == bytes.size(), "holds another number of bytes than read", read);
  check(text.lineCount() == reference.lines.size(), "another number of lines than read", read);
  for (std::size_t line = 1; line < text.lineCount(); ++line)
    check(text.lineStart(line) == reference.starts[line - 1], "a line starts elsewhere", read);
  // Read back, every line of a read ends in CR LF.
  check(text.endsWithLineBreak() == !bytes.empty(), "the final line break is judged wrongly", read);
}

/// `bytes` with every NUL as another byte that isn't a line break either, so that a verbatim
/// text, which keeps its NULs, can be split by the reference splitter, which stops at them.
std::string withoutNuls(std::string bytes) {
  std::replace(bytes.begin(), bytes.end(), '\0', '\x01');
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  Disk disk(input);
  text::LogText text;
  text::LogText stored;
  // The bytes the stored text's last read took, the file it keeps open, and their lines.
  std::string storedRead;
  std::shared_ptr<Inode> storedKept;
  std::vector<std::string> storedLines;

  // A fetch gives the bytes as read, or FileChanged once a look through the kept file showed a
  // block it needs otherwise or found its handle stale; FileUnreadable, saying why, once a look
  // failed otherwise.
  const auto checkRefusal = [&](const text::FileChanged& refused) {
    const std::string& file = disk.bytes();
    check(stored.leftInFile(), "a text that holds its bytes refuses them", file);
    if (dynamic_cast<const text::FileUnreadable*>(&refused) != nullptr) {
      check(disk.failedWith != 0, "a fetch is unreadable though every read of it went well", file);
      check(disk.failedWith != ESTALE, "a stale handle is taken for an unreadable file", file);
      check(std::string_view(refused.what()) == ReadErrorMessage,
            "an unreadable fetch says otherwise why", file);
      return;
    }
    check(disk.failedWith == 0 || disk.failedWith == ESTALE,
          "a file that can't be read is taken for a changed one", file);
    check(disk.sawOtherwise || disk.failedWith == ESTALE,
          "a fetch is refused while the kept file holds what was read", file);
  };
  const auto checkStoredFetches = [&] {
    disk.watch(&storedRead, storedKept.get(), input.ConsumeIntegralInRange(0, 3) == 0);
    const std::size_t lines = storedLines.size();
    for (std::size_t line = 0; line < lines && input.remaining_bytes() > 0; ++line) {
      disk.startFetch(stored.lineStart(line),
                      line + 1 < lines ? stored.lineStart(line + 1) : stored.size());
      try {
        check(stored.fetchLine(line) == storedLines[line],
              "a stored line is fetched otherwise than it was read", disk.bytes());
      } catch (const text::FileChanged& refused) {
        checkRefusal(refused);
      }
    }
    if (lines > 0) {
      // Many lines at once, every block read again; and bytes anywhere, through the cache.
      const std::size_t first = input.ConsumeIntegralInRange<std::size_t>(0, lines - 1);
      const std::size_t end = input.ConsumeIntegralInRange<std::size_t>(first, lines);
      const std::uint64_t from = stored.lineStart(first);
      const std::uint64_t to = end < lines ? stored.lineStart(end) : stored.size();
      disk.startFetch(from, to);
      try {
        std::string buffer;
        const std::string_view got = stored.linesBytes(first, end, buffer);
        check(got == std::string_view(storedRead).substr(from, to - from),
              "stored lines' bytes are fetched otherwise than read", disk.bytes());
      } catch (const text::FileChanged& refused) {
        checkRefusal(refused);
      }
    }
    if (stored.size() > 0) {
      const std::uint64_t from = input.ConsumeIntegralInRange<std::uint64_t>(0, stored.size());
      const std::size_t length = input.ConsumeIntegralInRange<std::size_t>(
          0, static_cast<std::size_t>(stored.size() - from));
      disk.startFetch(from, from + length);
      std::string out = "kept";
      try {
        stored.fetchBytes(from, length, out);
        check(out == "kept" + storedRead.substr(from, length),
              "stored bytes are fetched otherwise than read", disk.bytes());
      } catch (const text::FileChanged& refused) {
        check(out == "kept", "a refused fetch left bytes behind", disk.bytes());
        checkRefusal(refused);
      }
    }
    disk.watch(nullptr, nullptr, false);
  };

  while (input.remaining_bytes() > 0) {
    std::string& file = disk.bytes();
    const std::size_t at = input.ConsumeIntegralInRange<std::size_t>(0, file.size());
    switch (input.ConsumeIntegralInRange(0, 10)) {
      case 0:  // the log grows
        file += input.ConsumeRandomLengthString(64);
        break;
      case 1: {  // it grows by many lines of one pattern, or one long line
        const std::string pattern = input.ConsumeRandomLengthString(8);
        const std::size_t times = input.ConsumeIntegralInRange<std::size_t>(1, 20000);
        for (std::size_t i = 0; i < times && file.size() < Disk::MaxFile; ++i)
          file += pattern;
        break;
      }
      case 2:  // a rewrite in the middle
        file.replace(at, input.ConsumeIntegralInRange<std::size_t>(0, 16),
                     input.ConsumeRandomLengthString(16));
        checkStoredFetches();
        break;
      case 3:  // truncation
        file.resize(at);
        checkStoredFetches();
        break;
      case 4:  // any change, to the file that left the name too, replacement or deletion, or none
        disk.change();
        checkStoredFetches();
        break;
      case 5: {  // the kept file can't be read for a while, or its handle goes stale for good
        static constexpr int Errors[] = {EIO, ENXIO, ENOTCONN, ESTALE};
        const int error = Errors[input.ConsumeIntegralInRange<std::size_t>(0, 3)];
        if (storedKept && storedKept->readError != ESTALE) {
          storedKept->readError = error;
          // A handle goes stale once another client deleted the file; the name may get a new one.
          if (error == ESTALE && storedKept == disk.file)
            disk.replace(input.ConsumeBool() ? file : std::string());
        }
        checkStoredFetches();
        if (storedKept && storedKept->readError != ESTALE)
          storedKept->readError = 0;
        break;
      }
      case 6: {  // a verbatim text, as the error line is set
        const std::vector<std::string> before = linesOf(text);
        const std::uint64_t revision = text.revision();
        const text::TextChange change = text.assign(file);
        check(text.readBack() == file, "a verbatim text reads back otherwise", file);
        const text::testing::ReferenceLines reference =
            text::testing::referenceLines(withoutNuls(file));
        std::vector<std::string> lines = linesOf(text);
        for (std::string& line : lines)
          line = withoutNuls(line);
        check(lines == reference.lines, "a verbatim text splits otherwise than the rule", file);
        checkFinalLineBreak(text, file);
        checkChangeReport(before, revision, linesOf(text), text, change, file);
        stored.assign(file);
        check(disk.keptFiles == 0, "a verbatim text keeps the file read before open", file);
        storedRead = file;
        storedKept.reset();
        storedLines = linesOf(stored);
        check(storedLines == linesOf(text), "a verbatim text splits otherwise once stored", file);
        break;
      }
      default: {  // a read of the file as it stands, whole or not, changing or not
        const std::vector<std::string> before = linesOf(text);
        const std::uint64_t revision = text.revision();
        const bool changing = input.ConsumeIntegralInRange(0, 3) == 0;
        ChunkedFile reading(disk, input, changing);
        text::ReadLimits limits;
        const int how = input.ConsumeIntegralInRange(0, 9);
        if (how == 0)
          reading.shrinkTo(input.ConsumeIntegralInRange<std::size_t>(0, file.size()));
        else if (how == 1)
          reading.failAfter(input.ConsumeIntegralInRange<std::size_t>(0, file.size()));
        else if (how == 2)
          limits.maxLines = input.ConsumeIntegralInRange<std::size_t>(0, 300);
        bool heldRead = false;
        try {
          const text::TextChange change = text.readLines(reading, limits);
          checkHoldsLinesOf(text, reading.taken());
          checkChangeReport(before, revision, linesOf(text), text, change, reading.taken());
          heldRead = true;
        } catch (const platform::Exception&) {
          // The lines read so far are held: the old ones when the bytes delivered matched them
          // so far, else those of the bytes delivered.
          const std::string& read = reading.taken();
          check(
              linesOf(text) == before || linesOf(text) == text::testing::referenceLines(read).lines,
              "a failed read holds other lines than those read so far", read);
          check(text.revision() != revision || linesOf(text) == before,
                "a failed read changed the lines and not the revision", read);
        } catch (const text::TooManyLines&) {
          check(text.lineCount() > limits.maxLines, "too many lines with fewer than the limit",
                reading.taken());
        }

        // A read by the text that leaves its bytes in the file, of the file as it stands now; an
        // append read takes what lies before the old last block from the read before. Now and
        // then the file can't be kept open, and then nothing changes.
        const std::uint64_t storedRevision = stored.revision();
        ChunkedFile storedReading(disk, input, input.ConsumeIntegralInRange(0, 3) == 0, true);
        if (how == 0)
          storedReading.shrinkTo(reading.taken().size());
        else if (how == 1)
          storedReading.failAfter(reading.taken().size());
        const bool unkept = input.ConsumeIntegralInRange(0, 15) == 0;
        if (unkept)
          storedReading.refuseDuplicate();
        const text::FilePlace maybeAppended{input.ConsumeBool()};
        const std::vector<std::string> linesBefore = storedLines;
        const std::uint64_t sizeBefore = stored.size();
        const int keptBefore = disk.keptFiles;
        const auto took = [&] {
          const std::string kept = storedRead.substr(
              0, std::min<std::size_t>(storedReading.takenFrom(), storedRead.size()));
          const std::string all = kept + storedReading.taken();
          return all.substr(0, all.find('\0'));
        };
        try {
          const text::TextChange change = stored.readLines(storedReading, limits, &maybeAppended);
          check(!unkept, "a read whose file can't be kept open leaves its bytes there",
                disk.bytes());
          check(change.readFrom == storedReading.takenFrom(), "read from elsewhere than said",
                disk.bytes());
          storedRead = took();
          check(stored.leftInFile(), "a file that can be read again is held", storedRead);
          checkIndexOf(stored, storedRead);
          storedLines = text::testing::referenceLines(storedRead).lines;
          checkChangeReport(linesBefore, storedRevision, storedLines, stored, change, storedRead);
          if (heldRead && storedRead == reading.taken().substr(0, reading.taken().find('\0')))
            for (std::size_t line = 0; line < text.lineCount(); ++line)
              check(stored.lineStart(line) == text.lineStart(line),
                    "stored lines start elsewhere than held ones", storedRead);
        } catch (const platform::Exception&) {
          if (unkept) {
            // Refused before anything was read: the text and the file it keeps are as they were.
            check(storedReading.taken().empty() && stored.revision() == storedRevision &&
                      stored.size() == sizeBefore && stored.lineCount() == linesBefore.size() &&
                      disk.keptFiles == keptBefore,
                  "a read whose file can't be kept open changed something", storedRead);
            checkStoredFetches();
            break;
          }
          // What was read so far, whether it matched the old text or not.
          storedRead = took();
          checkIndexOf(stored, storedRead);
          storedLines = text::testing::referenceLines(storedRead).lines;
        } catch (const text::TooManyLines&) {
          check(!unkept, "a read whose file can't be kept open went on", disk.bytes());
          storedRead = took();
          check(stored.lineCount() > limits.maxLines,
                "too many stored lines with fewer than the limit", storedRead);
          checkIndexOf(stored, storedRead);
          storedLines = text::testing::referenceLines(storedRead).lines;
        }
        // The file read is kept open, the one kept before let go.
        check(disk.keptFiles == 1, "another number of files than the one read is kept open",
              storedRead);
        storedKept = storedReading.inode();
        checkStoredFetches();
        break;
      }
    }
  }
  return 0;
}
