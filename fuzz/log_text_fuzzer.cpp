// A log as it lives: it grows, is rewritten in the middle, truncated, refills, and is read again
// and again, each read arriving in chunks of any size, now and then failing or stopped by the
// line limit halfway. After every read the text held must be what a fresh read of the file's
// bytes gives, and what the byte-by-byte reference splitter makes of them; what the read says it
// changed must cover every line that did. A text set verbatim (as the error line is) must split
// the same way and read back as given. A second text goes through the same reads leaving its bytes
// in the file, which it keeps open: it must hold the same lines, and between reads, while the file
// changes, a line fetched from it is the line read or nothing.

#include <fuzzer/FuzzedDataProvider.h>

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

#include "platform/exception.h"
#include "platform/file_system.h"
#include "platform/testing/string_file.h"
#include "text/log_text.h"
#include "text/testing/reference_lines.h"

namespace {

constexpr platform::FileIdentity Identity{.device = 1, .inode = 1};

/// The file kept open by a text that leaves its bytes in it: the file as it is now, within the
/// size it had when opened.
class KeptFile : public platform::OpenFile {
 public:
  KeptFile(const std::string& file, std::uint64_t size) : file_(file), size_(size) {}
  std::uint64_t size() const override { return size_; }
  std::optional<platform::FileIdentity> identity() const override { return Identity; }
  std::string readSample(std::uint64_t offset, std::size_t length) override {
    const std::uint64_t end = std::min<std::uint64_t>(size_, file_.size());
    if (offset >= end)
      return {};
    return file_.substr(static_cast<std::size_t>(offset),
                        static_cast<std::size_t>(std::min<std::uint64_t>(length, end - offset)));
  }
  void read(platform::ContentSink&) override { std::abort(); }  // only ever sampled
  std::unique_ptr<platform::OpenFile> duplicate() const override {
    return std::make_unique<KeptFile>(*this);
  }

 private:
  const std::string& file_;
  std::uint64_t size_;
};

/// The file as it stands at one read: handed out in chunks whose sizes the input picks, and
/// optionally shorter than its size says (it shrank while being read) or failing after some bytes.
class ChunkedFile : public platform::OpenFile {
 public:
  ChunkedFile(const std::string& file, FuzzedDataProvider& input, bool identified = false)
      : file_(file), input_(input), identified_(identified) {}

  /// Only `bytes` of the content arrive; the read ends there, as when the file shrank.
  void shrinkTo(std::size_t bytes) { delivered_ = std::min(bytes, content_.size()); }
  /// The read throws once `bytes` have arrived.
  void failAfter(std::size_t bytes) {
    failAfter_ = std::min(bytes, content_.size());
    fails_ = true;
  }
  std::size_t delivered() const { return sent_; }

  std::uint64_t size() const override { return content_.size(); }
  std::optional<platform::FileIdentity> identity() const override {
    return identified_ ? std::optional(Identity) : std::nullopt;
  }
  std::unique_ptr<platform::OpenFile> duplicate() const override {
    if (!identified_)
      return OpenFile::duplicate();
    return std::make_unique<KeptFile>(file_, content_.size());
  }
  std::string readSample(std::uint64_t offset, std::size_t length) override {
    if (offset >= content_.size())
      return {};
    return std::string(content_.substr(static_cast<std::size_t>(offset), length));
  }
  void read(platform::ContentSink& sink) override {
    const std::size_t end = fails_ ? failAfter_ : delivered_;
    while (sent_ < end) {
      const std::size_t chunk =
          std::min<std::size_t>(end - sent_, input_.ConsumeIntegralInRange<std::size_t>(1, 300));
      const std::string_view bytes = content_.substr(sent_, chunk);
      sent_ += chunk;
      if (!sink.take(bytes))
        return;
    }
    if (fails_)
      throw platform::Exception("Datei x kann nicht gelesen werden. E/A-Fehler");
  }

 private:
  const std::string& file_;
  std::string_view content_ = file_;
  FuzzedDataProvider& input_;
  bool identified_;
  std::size_t delivered_ = content_.size();
  std::size_t failAfter_ = 0;
  bool fails_ = false;
  std::size_t sent_ = 0;
};

std::vector<std::string> linesOf(const text::LogText& text) {
  std::vector<std::string> lines;
  for (std::size_t line = 0; line < text.lineCount(); ++line)
    lines.push_back(text.fetchLine(line));
  return lines;
}

[[noreturn]] void fail(const char* what, std::string_view file) {
  std::fprintf(stderr, "%s, for a file of %zu bytes\n", what, file.size());
  std::abort();
}

void check(bool holds, const char* what, std::string_view file) {
  if (!holds)
    fail(what, file);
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
                       const text::LogText& text, const text::TextChange& change,
                       std::string_view file) {
  const std::vector<std::string> after = linesOf(text);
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

/// `bytes` with every NUL as another byte that isn't a line break either, so that a verbatim
/// text, which keeps its NULs, can be split by the reference splitter, which stops at them.
std::string withoutNuls(std::string bytes) {
  std::replace(bytes.begin(), bytes.end(), '\0', '\x01');
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  text::LogText text;
  std::string file;
  constexpr std::size_t MaxFile = std::size_t{1} << 18;
  const text::FilePlace place;
  text::LogText stored;
  std::vector<std::string> storedLines;  // as the last read or assign left them

  // Between reads the file changes under the stored text: what is fetched is a line as read, or
  // nothing.
  const auto checkStoredFetches = [&] {
    for (std::size_t line = 0; line < storedLines.size(); ++line) {
      try {
        check(stored.fetchLine(line) == storedLines[line],
              "a stored line is fetched otherwise than it was read", file);
      } catch (const text::FileChanged&) {
      }
    }
  };

  while (input.remaining_bytes() > 0) {
    const std::size_t at = input.ConsumeIntegralInRange<std::size_t>(0, file.size());
    switch (input.ConsumeIntegralInRange(0, 8)) {
      case 0:  // the log grows
        file += input.ConsumeRandomLengthString(64);
        break;
      case 1: {  // it grows by many lines of one pattern, so that the index fills blocks
        const std::string pattern = input.ConsumeRandomLengthString(8);
        const std::size_t times = input.ConsumeIntegralInRange<std::size_t>(1, 20000);
        for (std::size_t i = 0; i < times && file.size() < MaxFile; ++i)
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
      case 4: {  // a verbatim text, as the error line is set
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
        checkChangeReport(before, revision, text, change, file);
        stored.assign(file);
        storedLines = linesOf(stored);
        check(storedLines == linesOf(text), "a verbatim text splits otherwise once stored", file);
        break;
      }
      default: {  // a read of the file as it stands, whole or not
        const std::vector<std::string> before = linesOf(text);
        const std::uint64_t revision = text.revision();
        ChunkedFile reading(file, input);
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
          const std::string_view read = std::string_view(file).substr(0, reading.delivered());
          checkHoldsLinesOf(text, read);
          checkChangeReport(before, revision, text, change, read);
          heldRead = true;
        } catch (const platform::Exception&) {
          // The lines read so far are held: the old ones when the bytes delivered matched them
          // so far, else those of the bytes delivered.
          const std::string_view read = std::string_view(file).substr(0, reading.delivered());
          check(
              linesOf(text) == before || linesOf(text) == text::testing::referenceLines(read).lines,
              "a failed read holds other lines than those read so far", file);
          check(text.revision() != revision || linesOf(text) == before,
                "a failed read changed the lines and not the revision", file);
        } catch (const text::TooManyLines&) {
          check(text.lineCount() > limits.maxLines, "too many lines with fewer than the limit",
                file);
        }

        // The same read once more, by the text that leaves its bytes in the file.
        const std::uint64_t storedRevision = stored.revision();
        ChunkedFile storedReading(file, input, true);
        if (how == 0)
          storedReading.shrinkTo(reading.delivered());
        else if (how == 1)
          storedReading.failAfter(reading.delivered());
        try {
          const text::TextChange change = stored.readLines(storedReading, limits, &place);
          const std::string_view read = std::string_view(file).substr(0, storedReading.delivered());
          check(stored.stored(), "a file that can be read again is held", file);
          checkHoldsLinesOf(stored, read);
          checkChangeReport(storedLines, storedRevision, stored, change, read);
          if (heldRead)
            check(linesOf(stored) == linesOf(text), "stored lines differ from held ones", file);
        } catch (const platform::Exception&) {
          // What was read so far, whether it matched the old text or not.
          const std::string_view read = std::string_view(file).substr(0, storedReading.delivered());
          check(linesOf(stored) == text::testing::referenceLines(read).lines,
                "a failed read of a stored text holds other lines than those read so far", file);
        } catch (const text::TooManyLines&) {
          check(stored.lineCount() > limits.maxLines,
                "too many stored lines with fewer than the limit", file);
        }
        storedLines = linesOf(stored);
        break;
      }
    }
  }
  return 0;
}
