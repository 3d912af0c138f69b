#include "shell/word_wrap.h"

#include <algorithm>

// Lines of plain ASCII are counted straight from the bytes: one pass sums the advances from a
// table, and a line whose sum fits is one display line without any wrapping. Only longer lines go
// through the wrap below, and only lines with other bytes are decoded. Painting lays out the
// decoded text with the same wrap and the same advances, so both always agree.

namespace {

struct WrapUnit {
  std::int32_t advance;
  bool blank;  // a space or tab: the line may break after it, and it may hang past the edge
};

/// Calls `onBreak(i)` for every display line after the first, with the unit it begins at.
template <typename UnitAt, typename OnBreak>
void wrapUnits(std::size_t count, std::int64_t width, UnitAt unitAt, OnBreak onBreak) {
  std::size_t start = 0;      // first unit of the current display line
  std::size_t wordStart = 0;  // first unit after its last blank; start when it has none
  std::int64_t x = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const WrapUnit unit = unitAt(i, x);
    if (unit.blank) {
      x += unit.advance;
      wordStart = i + 1;
      continue;
    }
    if (unit.advance > 0 && x + unit.advance > width && i > start) {
      if (wordStart > start) {
        // Move the word begun after the last blank down to a display line of its own.
        start = wordStart;
        onBreak(start);
        x = 0;
        for (std::size_t j = start; j < i; ++j)
          x += unitAt(j, x).advance;
      }
      if (x + unit.advance > width && i > start) {
        // The word alone is wider than the line: break inside it.
        start = i;
        onBreak(start);
        x = 0;
      }
      wordStart = start;
    }
    x += unit.advance;
  }
}

}  // namespace

WordWrap::WordWrap(const QFont& font, int width)
    : widthFixed_(std::int64_t{std::max(width, 1)} * 64), width_(width), advances_(font) {}

int WordWrap::displayLines(std::string_view bytes) {
  std::int64_t sum = 0;
  unsigned char seen = 0;
  for (const char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    sum += advances_.ofAscii(c);
    seen |= c;
  }
  if (seen & 0x80) {
    const LineLayout layout = layOut(bytes);
    return layout.partCount();
  }
  if (sum <= widthFixed_)
    return 1;
  int lines = 1;
  const auto unitAt = [&](std::size_t i, std::int64_t x) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == '\t')
      return WrapUnit{advances_.tabAdvance(x), true};
    return WrapUnit{advances_.ofAscii(c), c == ' '};
  };
  wrapUnits(bytes.size(), widthFixed_, unitAt, [&](std::size_t) { ++lines; });
  return lines;
}

LineLayout WordWrap::layOut(std::string_view bytes) {
  LineLayout layout;
  layout.text = QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
  layout.starts.push_back(0);
  const auto unitAt = [&](std::size_t i, std::int64_t x) {
    const char16_t c = layout.text[static_cast<qsizetype>(i)].unicode();
    return WrapUnit{advanceAt(layout.text, static_cast<int>(i), x), c == ' ' || c == '\t'};
  };
  wrapUnits(static_cast<std::size_t>(layout.text.size()), widthFixed_, unitAt,
            [&](std::size_t i) { layout.starts.push_back(static_cast<int>(i)); });
  return layout;
}

std::int32_t WordWrap::advanceAt(const QString& text, int index, std::int64_t x) {
  const char16_t c = text[index].unicode();
  if (c < 128)
    return c == '\t' ? advances_.tabAdvance(x) : advances_.ofAscii(static_cast<unsigned char>(c));
  if (QChar::isHighSurrogate(c) && index + 1 < text.size() &&
      QChar::isLowSurrogate(text[index + 1].unicode()))
    return advances_.of(QChar::surrogateToUcs4(c, text[index + 1].unicode()));
  if (QChar::isLowSurrogate(c) && index > 0 && QChar::isHighSurrogate(text[index - 1].unicode()))
    return 0;
  return advances_.of(c);
}

std::int64_t WordWrap::xOf(const LineLayout& layout, int part, int column) {
  std::int64_t x = 0;
  const int end = std::min(column, layout.partEnd(part));
  for (int i = layout.partBegin(part); i < end; ++i)
    x += advanceAt(layout.text, i, x);
  return x;
}

int WordWrap::columnAt(const LineLayout& layout, int part, std::int64_t x) {
  std::int64_t pen = 0;
  const int end = layout.partEnd(part);
  for (int i = layout.partBegin(part); i < end; ++i) {
    const std::int32_t advance = advanceAt(layout.text, i, pen);
    if (advance > 0 && x < pen + advance / 2)
      return i;
    pen += advance;
  }
  // Past the text of a display line that wraps: stay on it, before the next display line.
  return end;
}
