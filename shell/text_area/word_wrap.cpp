#include "shell/text_area/word_wrap.h"

#include <algorithm>
#include <cmath>

#include <QFontMetrics>
#include <QTextLayout>

#include "shell/colours.h"
#include "shell/text_area/byte_decoding.h"
#include "shell/text_area/character_classes.h"

// Lines of ASCII and of the common UTF-8 characters are counted straight from the bytes, with
// advances from tables; only lines with other bytes are decoded. Painting lays out the decoded text
// with wrapUnits, which takes the same decisions with the same advances, so the lines counted are
// the lines painted. A decoded line that still holds only common characters (bytes that weren't
// UTF-8 become Windows-1252 letters) is wrapped the same way; any other line is shaped as a whole
// by QTextLayout, which joins, reorders and clusters as an editor does, and its QTextLines are
// both what is counted and what is painted. Counting a big log stays on the byte path: shaping
// costs a hundred times more per line.

namespace {

struct WrapUnit {
  std::int32_t advance;
  bool blank;        // a space or tab: the line may break after it, and it may hang past the edge
  bool breakBefore;  // a display line may begin here
};

/// Calls `onBreak(i)` for every display line after the first, with the unit it begins at.
template <typename UnitAt, typename OnBreak>
void wrapUnits(std::size_t count, std::int64_t width, UnitAt unitAt, OnBreak onBreak) {
  std::size_t start = 0;      // first unit of the current display line
  std::size_t wordStart = 0;  // its last break opportunity; start when it has none
  std::int64_t x = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const WrapUnit unit = unitAt(i, x);
    if (unit.blank) {
      x += unit.advance;
      continue;
    }
    if (unit.breakBefore)
      wordStart = i;
    if (unit.advance > 0 && x + unit.advance > width && i > start) {
      if (wordStart > start) {
        // Move the word begun at the last break opportunity down to a display line of its own.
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

/// The code point of the well-formed character at `p[at]`, of the `n` bytes at `p`.
char32_t codePointAt(const unsigned char* p, std::size_t at, std::size_t n) {
  return p[at] < 0x80 ? p[at] : utf8CodePoint(p + at, utf8SequenceLength(p + at, p + n));
}

/// The code point at `text[i]`, whole where a surrogate pair begins there.
char32_t codePointAt(const QString& text, qsizetype i) {
  const char16_t c = text[i].unicode();
  if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
    return QChar::surrogateToUcs4(c, text[i + 1].unicode());
  return c;
}

/// The code point that ends just before `text[i]`.
char32_t codePointBefore(const QString& text, qsizetype i) {
  return i >= 2 && text[i - 1].isLowSurrogate() && text[i - 2].isHighSurrogate()
             ? codePointAt(text, i - 2)
             : text[i - 1].unicode();
}

}  // namespace

WordWrap::WordWrap(const QFont& font, int width)
    : widthFixed_(std::int64_t{std::clamp(width, 1, MaxWidth)} * 64),
      font_(font),
      rowHeight_(std::max(QFontMetrics(font).height(), 1)),
      advances_(font),
      commonAdvances_(TableEnd - 0x80, Unmeasured) {
  for (int byte = 0; byte < 256; ++byte)
    scanAdvance_[byte] = byte == '\t' || byte >= 0x80 ? PastAnyEdge : advances_.ofAscii(byte);
}

int WordWrap::displayLines(std::string_view bytes) {
  const int lines = countCommonLine(bytes);
  return lines > 0 ? lines : layOut(bytes).partCount();
}

int WordWrap::countCommonLine(std::string_view bytes) {
  // The same decisions as wrapUnits, taken only where the pen passes the edge: in between, a
  // tight loop just adds advances. Tabs and non-ASCII bytes have an advance that always passes
  // the edge, so the loop stops at them too, and they are measured one by one.
  const auto* const p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  const std::int64_t width = widthFixed_;
  int lines = 1;
  std::size_t start = 0;  // first byte of the current display line
  std::size_t i = 0;
  std::int64_t x = 0;
  for (;;) {
    while (i < n && x + scanAdvance_[p[i]] <= width)
      x += scanAdvance_[p[i++]];
    if (i == n)
      return lines;

    const unsigned char c = p[i];
    if (c == '\t') {
      x += advances_.tabAdvance(x);
      ++i;
      continue;
    }
    std::size_t length = 1;
    const std::int32_t advance = c < 0x80 ? advances_.ofAscii(c) : commonAdvance(p, i, n, length);
    if (advance < 0)
      return 0;
    // Blanks hang past the edge; nothing breaks before a character that takes no room or before
    // the first one of a display line.
    if (c == ' ' || advance == 0 || i == start || x + advance <= width) {
      x += advance;
      i += length;
      continue;
    }
    // The last break opportunity of the display line, found from its end.
    std::size_t wordStart = i;
    char32_t after = codePointAt(p, i, n);
    while (wordStart > start) {
      std::size_t before = wordStart - 1;
      while ((p[before] & 0xc0) == 0x80)
        --before;
      const char32_t previous = codePointAt(p, before, n);
      if (breaksBetween(previous, after))
        break;
      after = previous;
      wordStart = before;
    }
    if (wordStart > start) {
      // The word begun at the last break opportunity moves down to a display line of its own.
      ++lines;
      start = wordStart;
      x = 0;
      // The word may hold blanks that CJK punctuation after them keeps to it.
      for (std::size_t j = start; j < i;) {
        std::size_t unitLength = 1;
        x += p[j] == '\t'  ? advances_.tabAdvance(x)
             : p[j] < 0x80 ? advances_.ofAscii(p[j])
                           : commonAdvance(p, j, n, unitLength);
        j += unitLength;
      }
    }
    if (x + advance > width && i > start) {
      // The word alone is wider than the line: break inside it.
      ++lines;
      start = i;
      x = 0;
    }
    x += advance;
    i += length;
  }
}

std::int32_t WordWrap::commonAdvance(const unsigned char* p, std::size_t i, std::size_t n,
                                     std::size_t& length) {
  // Malformed bytes decode to Windows-1252 letters, which the decoded line's own check catches.
  const int sequence = utf8SequenceLength(p + i, p + n);
  if (sequence == 0)
    return -1;
  const char32_t codePoint = utf8CodePoint(p + i, sequence);
  length = static_cast<std::size_t>(sequence);
  return commonAdvanceOf(codePoint);
}

std::int32_t WordWrap::commonAdvanceOf(char32_t codePoint) {
  if (codePoint >= TableEnd)
    return isCommonCharacter(codePoint) ? advances_.of(codePoint) : -1;
  std::int32_t& advance = commonAdvances_[codePoint - 0x80];
  if (advance == Unmeasured)
    advance = isCommonCharacter(codePoint) ? advances_.of(codePoint) : -1;
  return advance;
}

LineLayout WordWrap::layOut(std::string_view bytes) {
  LineLayout layout;
  appendDecodedLogBytes(bytes, layout.text);
  const QString& text = layout.text;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char32_t c = codePointAt(text, i);
    if (!isCommonCharacter(c)) {
      shape(layout);
      return layout;
    }
    if (c >= 0x10000)
      ++i;
  }
  layout.starts.push_back(0);
  const auto unitAt = [&](std::size_t i, std::int64_t x) {
    const auto at = static_cast<qsizetype>(i);
    const char16_t c = text[at].unicode();
    const bool breakBefore = at > 0 && !text[at].isLowSurrogate() &&
                             breaksBetween(codePointBefore(text, at), codePointAt(text, at));
    return WrapUnit{advanceAt(text, static_cast<int>(i), x), c == ' ' || c == '\t', breakBefore};
  };
  wrapUnits(static_cast<std::size_t>(layout.text.size()), widthFixed_, unitAt,
            [&](std::size_t i) { layout.starts.push_back(static_cast<int>(i)); });
  return layout;
}

void WordWrap::shape(LineLayout& layout) const {
  // Controls are laid out as their pictures, in their own colour.
  QString shown = layout.text;
  QList<QTextLayout::FormatRange> controls;
  for (qsizetype i = 0; i < shown.size(); ++i) {
    if (!isPicturedControl(shown[i].unicode()))
      continue;
    shown[i] = controlPicture(shown[i].unicode());
    QTextLayout::FormatRange range{static_cast<int>(i), 1, {}};
    range.format.setForeground(colours::ControlPicture);
    controls.push_back(range);
  }
  auto shaped = std::make_shared<QTextLayout>(shown, font_);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  option.setTabStopDistance(static_cast<qreal>(advances_.tabAdvance(0)) / 64);
  shaped->setTextOption(option);
  shaped->setFormats(controls);
  shaped->setCacheEnabled(true);
  const QFontMetrics metrics(font_);
  shaped->beginLayout();
  for (int part = 0;; ++part) {
    QTextLine line = shaped->createLine();
    if (!line.isValid())
      break;
    line.setLineWidth(static_cast<qreal>(widthFixed_) / 64);
    // Every display line on the font's baseline, whatever fallback font a glyph came from.
    line.setPosition(QPointF(0, part * rowHeight_ + metrics.ascent() - line.ascent()));
    layout.starts.push_back(line.textStart());
  }
  shaped->endLayout();
  if (layout.starts.empty())
    layout.starts.push_back(0);
  layout.shaped = std::move(shaped);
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
  if (layout.shaped) {
    const int at = std::clamp(column, layout.partBegin(part), layout.partEnd(part));
    return std::llround(layout.shaped->lineAt(part).cursorToX(at) * 64);
  }
  std::int64_t x = 0;
  const int end = std::min(column, layout.partEnd(part));
  for (int i = layout.partBegin(part); i < end; ++i)
    x += advanceAt(layout.text, i, x);
  return x;
}

int WordWrap::columnAt(const LineLayout& layout, int part, std::int64_t x) {
  if (layout.shaped) {
    const int at = layout.shaped->lineAt(part).xToCursor(static_cast<qreal>(x) / 64);
    return std::clamp(at, layout.partBegin(part), layout.partEnd(part));
  }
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

int WordWrap::nextColumn(const LineLayout& layout, int column, int direction) {
  if (layout.shaped) {
    return direction < 0 ? layout.shaped->previousCursorPosition(column)
                         : layout.shaped->nextCursorPosition(column);
  }
  const int size = static_cast<int>(layout.text.size());
  int next = std::clamp(column + direction, 0, size);
  // Never stop between the halves of a surrogate pair.
  if (next > 0 && next < size && layout.text[next].isLowSurrogate())
    next += direction;
  return next;
}
