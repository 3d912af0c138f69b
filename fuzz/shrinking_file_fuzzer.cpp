// A real file that shrinks while it is read: after each chunk the read hands over, the file is cut
// shorter (below what was read, or between that and its old end), rewritten in place, or appended
// to, as the input says; a plain string follows every change. Each chunk must be the file's bytes
// at that offset as they stood when it was read, the read must end where the file then ended and
// never pass the size it had when opened. The text read (held, or left in the file) must hold the
// lines of what the read took, and a line fetched from the stored text afterwards is that line, or
// FileChanged only when the file no longer holds the blocks it came from as read.

#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/testing/temporary_directory.h"
#include "text/log_text.h"
#include "text/testing/reference_lines.h"

namespace {

constexpr std::size_t Block = text::FileStore::BlockSize;
constexpr std::size_t MostBytes = 8 * platform::ReadChunkBytes + 500;

[[noreturn]] void fail(const char* what, std::size_t size) {
  std::fprintf(stderr, "%s, in a file of %zu bytes\n", what, size);
  std::abort();
}

void check(bool holds, const char* what, std::size_t size) {
  if (!holds)
    fail(what, size);
}

/// The file on disk and a string that follows it through every change.
class ChangingFile {
 public:
  ChangingFile(std::string path, std::string content) : path_(std::move(path)), now_(content) {
    std::FILE* file = std::fopen(path_.c_str(), "wb");
    if (file == nullptr || std::fwrite(now_.data(), 1, now_.size(), file) != now_.size())
      fail("the file can't be written", now_.size());
    std::fclose(file);
  }

  const std::string& now() const { return now_; }

  /// One change, as the input says; mostly a cut.
  void change(FuzzedDataProvider& input) {
    switch (input.ConsumeIntegralInRange(0, 7)) {
      case 0: {  // rewritten in place
        if (now_.empty())
          break;
        const std::size_t at = input.ConsumeIntegralInRange<std::size_t>(0, now_.size() - 1);
        std::string piece = input.ConsumeRandomLengthString(32).substr(0, now_.size() - at);
        std::replace(piece.begin(), piece.end(), '\0', 'z');
        write(at, piece);
        break;
      }
      case 1: {  // appended
        std::string piece = input.ConsumeRandomLengthString(64);
        std::replace(piece.begin(), piece.end(), '\0', 'z');
        write(now_.size(), piece);
        break;
      }
      case 2:  // no change
        break;
      default:  // cut shorter
        cut(input.ConsumeIntegralInRange<std::size_t>(0, now_.size()));
        break;
    }
  }

 private:
  void write(std::size_t at, const std::string& piece) {
    std::FILE* file = std::fopen(path_.c_str(), "r+b");
    if (file == nullptr || std::fseek(file, static_cast<long>(at), SEEK_SET) != 0 ||
        std::fwrite(piece.data(), 1, piece.size(), file) != piece.size())
      fail("the file can't be changed", now_.size());
    std::fclose(file);
    now_.replace(at, std::min(piece.size(), now_.size() - at), piece);
  }
  void cut(std::size_t size) {
    if (::truncate(path_.c_str(), static_cast<off_t>(size)) != 0)
      fail("the file can't be cut", now_.size());
    now_.resize(size);
  }

  std::string path_;
  std::string now_;
};

/// The file as a read takes it: each chunk checked against the file as it stands, then the file
/// changed before the next is read.
class ShrinkingRead : public platform::OpenFile {
 public:
  ShrinkingRead(std::unique_ptr<platform::OpenFile> file, ChangingFile& changing,
                FuzzedDataProvider& input)
      : file_(std::move(file)), changing_(changing), input_(input) {}

  std::uint64_t size() const override { return file_->size(); }
  std::uint64_t bytesBeforeHole() const override { return file_->bytesBeforeHole(); }
  std::optional<platform::FileIdentity> identity() const override { return file_->identity(); }
  /// The real file kept open, which the stored text fetches its lines through.
  std::unique_ptr<platform::OpenFile> duplicate() const override { return file_->duplicate(); }
  std::string readAt(std::uint64_t offset, std::size_t length) override {
    return file_->readAt(offset, length);
  }
  void read(platform::ContentSink& sink) override { readFrom(0, sink); }
  void readFrom(std::uint64_t offset, platform::ContentSink& sink) override {
    struct Checking : platform::ContentSink {
      ShrinkingRead& read;
      platform::ContentSink& sink;
      std::uint64_t at;
      Checking(ShrinkingRead& by, platform::ContentSink& to, std::uint64_t from)
          : read(by), sink(to), at(from) {}
      bool take(std::string_view chunk) override {
        const std::string& now = read.changing_.now();
        check(at + chunk.size() <= read.size(), "a read passes the size the file was opened with",
              now.size());
        check(at + chunk.size() <= now.size() && now.compare(at, chunk.size(), chunk) == 0,
              "a chunk is not what the file holds there", now.size());
        at += chunk.size();
        read.sizeReadFrom_ = now.size();
        read.taken_.append(chunk);
        const bool more = sink.take(chunk);
        read.stopped_ = !more;
        read.changing_.change(read.input_);
        return more;
      }
    } checking(*this, sink, offset);
    file_->readFrom(offset, checking);
    // A read ends before the size it was opened with only where the file ended: within its last
    // chunk, which was short, or where the next read found nothing.
    const std::uint64_t end = offset + taken_.size();
    if (!stopped_ && end < size())
      check(sizeReadFrom_ == end || changing_.now().size() <= end,
            "a read ends before the file did", changing_.now().size());
  }

  const std::string& taken() const { return taken_; }

 private:
  std::unique_ptr<platform::OpenFile> file_;
  ChangingFile& changing_;
  FuzzedDataProvider& input_;
  std::string taken_;
  std::uint64_t sizeReadFrom_ = 0;  // the file's size when the last chunk was read
  bool stopped_ = false;
};

std::vector<std::string> linesOf(const text::LogText& text) {
  std::vector<std::string> lines;
  for (std::size_t line = 0; line < text.lineCount(); ++line)
    lines.push_back(text.fetchLine(line));
  return lines;
}

/// Whether `now` still holds, as `read` had them, the blocks that bytes [start, end) came from;
/// the file may be shorter, or longer, elsewhere.
bool holdsBlocks(const std::string& now, const std::string& read, std::uint64_t start,
                 std::uint64_t end) {
  if (end == start)
    return true;
  const std::size_t from = static_cast<std::size_t>(start / Block) * Block;
  const std::size_t to =
      std::min(read.size(), static_cast<std::size_t>((end - 1) / Block + 1) * Block);
  return now.size() >= to && now.compare(from, to - from, read, from, to - from) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const platform::testing::TemporaryDirectory directory;
  FuzzedDataProvider input(data, size);
  const bool stored = input.ConsumeBool();
  std::string content;
  const std::size_t runs = input.ConsumeIntegralInRange<std::size_t>(1, 4);
  for (std::size_t run = 0; run < runs && content.size() < MostBytes; ++run) {
    std::string pattern = input.ConsumeRandomLengthString(12);
    std::replace(pattern.begin(), pattern.end(), '\0', 'z');
    if (pattern.empty())
      pattern = "\r\n";
    const std::size_t bytes = input.ConsumeIntegralInRange<std::size_t>(0, MostBytes);
    for (std::size_t at = 0; at < bytes && content.size() < MostBytes; at += pattern.size())
      content += pattern;
  }
  const std::string path = directory.file("app.log");
  ChangingFile changing(path, content);
  const platform::RealFileSystem files;
  const text::FilePlace place;

  text::LogText text;
  ShrinkingRead reading(files.open(path), changing, input);
  text.readLines(reading, {}, stored ? &place : nullptr);
  const std::string& read = reading.taken();
  const text::testing::ReferenceLines reference = text::testing::referenceLines(read);
  check(text.leftInFile() == stored, "stored or held otherwise than asked", read.size());
  check(text.size() == read.size(), "holds another number of bytes than were read", read.size());
  check(text.lineCount() == reference.lines.size(), "another number of lines", read.size());
  for (std::size_t line = 1; line < text.lineCount(); ++line)
    check(text.lineStart(line) == reference.starts[line - 1], "a line starts elsewhere",
          read.size());
  if (!stored) {
    check(linesOf(text) == reference.lines, "lines differ from those read", read.size());
    return 0;
  }

  // Fetched now and after one more change, through the descriptor the text keeps: each line as
  // read, or refused only when the file doesn't hold its blocks as read (a cut past them doesn't
  // count). Some lines, as the input picks them, and all at once.
  for (int round = 0; round < 2; ++round) {
    const std::size_t lookUps = std::min<std::size_t>(text.lineCount(), 48);
    for (std::size_t i = 0; i < lookUps; ++i) {
      const std::size_t line = input.ConsumeIntegralInRange<std::size_t>(0, text.lineCount() - 1);
      const std::uint64_t start = text.lineStart(line);
      const std::uint64_t end =
          line + 1 < text.lineCount() ? text.lineStart(line + 1) : text.size();
      try {
        check(text.fetchLine(line) == reference.lines[line], "a line is fetched otherwise",
              read.size());
      } catch (const text::FileChanged&) {
        check(!holdsBlocks(changing.now(), read, start, end),
              "a line the file still holds is refused", read.size());
      }
    }
    std::string buffer;
    try {
      const std::string_view all = text.linesBytes(0, text.lineCount(), buffer);
      check(all == read, "the lines' bytes differ from those read", read.size());
    } catch (const text::FileChanged&) {
      check(!holdsBlocks(changing.now(), read, 0, read.size()),
            "the bytes the file still holds are refused", read.size());
    }
    changing.change(input);
  }
  return 0;
}
