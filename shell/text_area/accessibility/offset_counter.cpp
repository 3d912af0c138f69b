#include "shell/text_area/accessibility/offset_counter.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "shell/text_area/wrap/byte_decoding.h"
#include "shell/text_area/wrap/byte_scan.h"

namespace {

// Counted from the decoded lines themselves, so that the count can't drift from the text; a line
// of ASCII decodes to one character a byte, so only the others are decoded. It is done once per
// line, and only for clients that ask. A text whose bytes stay in the file is read a piece of
// lines at a time.
void countCharacters(const text::LogText& text, LineStartTable& table,
                     const std::atomic<bool>* stop) {
  const std::size_t pieceLines = text.linesPerRead();
  std::string fetched;
  std::string_view piece;
  std::size_t pieceEnd = 0;
  std::uint64_t base = 0;
  // The first byte of 128 and up at or after the line counted, once looked for in the piece.
  std::size_t nonAscii = 0;
  bool looked = false;
  QString decoded;
  table.countTo(
      text.lineCount(),
      [&](std::size_t line) -> std::uint64_t {
        if (line >= pieceEnd) {
          pieceEnd =
              text.leftInFile() ? std::min(text.lineCount(), line + pieceLines) : text.lineCount();
          piece = text.linesBytes(line, pieceEnd, fetched);
          base = text.lineStart(line);
          looked = false;
        }
        const auto start = static_cast<std::size_t>(text.lineStart(line) - base);
        const std::size_t next = line + 1 < pieceEnd
                                     ? static_cast<std::size_t>(text.lineStart(line + 1) - base)
                                     : piece.size();
        const std::string_view shown = text::withoutLineBreak(piece.substr(start, next - start));
        if (!looked || nonAscii < start) {
          nonAscii = byte_scan::nextExceptional(piece, start, false);
          looked = true;
        }
        if (nonAscii >= start + shown.size())
          return shown.size();
        decoded.clear();
        appendDecodedLogBytes(shown, decoded);
        return static_cast<std::uint64_t>(decoded.size());
      },
      stop);
}

}  // namespace

OffsetCounter::~OffsetCounter() = default;

void OffsetCounter::countBehind(const spread_count::StartThread& start) {
  takeCountBehind();
  if (table_.full() || table_.countedLines() >= text_.lineCount())
    return;
  behindTable_ = std::make_unique<LineStartTable>(table_);
  behindFailure_ = nullptr;
  try {
    behind_ = std::make_unique<WorkBehind>(
        [this](const std::atomic<bool>& stop) {
          try {
            countCharacters(text_, *behindTable_, &stop);
          } catch (...) {
            behindFailure_ = std::current_exception();
          }
        },
        start);
  } catch (const std::system_error&) {
    behindTable_.reset();
  }
}

void OffsetCounter::takeCountBehind() {
  if (!behind_)
    return;
  behind_.reset();  // stopped, and its thread joined
  // A count that failed is made again here, where it meets the failure in its own way.
  if (!behindFailure_)
    table_ = std::move(*behindTable_);
  behindTable_.reset();
  behindFailure_ = nullptr;
}

const LineStartTable& OffsetCounter::counted() {
  takeCountBehind();
  countCharacters(text_, table_, nullptr);
  return table_;
}

int OffsetCounter::count() {
  const LineStartTable& table = counted();
  std::uint64_t count = table.total();
  // Every line but the last ends with a line break; the last one only when the text does.
  if (!table.full() && count > 0 && !text_.endsWithLineBreak())
    --count;
  handedOutCount_ = static_cast<int>(std::min(count, LineStartTable::MaxOffset));
  return *handedOutCount_;
}

int OffsetCounter::offsetOf(TextPosition position) {
  const LineStartTable& table = counted();
  if (position.line > table.countedLines())
    return static_cast<int>(LineStartTable::MaxOffset);
  const std::uint64_t offset = table.lineStart(position.line) + position.column;
  return static_cast<int>(std::min(offset, LineStartTable::MaxOffset));
}

TextPosition OffsetCounter::positionAt(int offset) {
  const LineStartTable& table = counted();
  const std::uint64_t at = static_cast<std::uint64_t>(std::max(offset, 0));
  const std::size_t line = table.lineAt(at);
  const TextPosition position{line, static_cast<int>(at - table.lineStart(line))};
  return std::min(position, endOf(text_));
}

std::optional<OffsetCounter::Replaced> OffsetCounter::forgetFrom(std::size_t firstLine) {
  takeCountBehind();
  const std::optional<int> oldCount = std::exchange(handedOutCount_, std::nullopt);
  const auto kept = static_cast<int>(table_.lineStart(std::min(firstLine, table_.countedLines())));
  table_.forgetFrom(firstLine);
  if (!oldCount)
    return std::nullopt;
  return Replaced{kept, *oldCount - kept};
}
