#include "shell/text_area/word_wrap.h"

#include <algorithm>
#include <cmath>

#include <QFontMetrics>
#include <QTextLayout>

#include "shell/colours.h"
#include "shell/text_area/byte_decoding.h"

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

bool isBlank(char32_t c) {
  return c == ' ' || c == '\t';
}

/// Characters that break like ideographs: a line may break before and after each.
bool isIdeographic(char32_t c) {
  return (c >= 0x2e80 && c < 0xa000) || (c >= 0xac00 && c < 0xd7a4) ||
         (c >= 0xf900 && c < 0xfb00) || (c >= 0xfe30 && c < 0xfe50) ||
         (c >= 0xff00 && c < 0xfff0) || (c >= 0x20000 && c < 0x40000);
}

// Sorted. Closing punctuation and marks that end a phrase, which must not begin a line even after
// a blank; nonstarters (small kana, the prolonged sound mark, iteration marks), which must not
// begin one after another character; and opening punctuation, which must not end a line. Quotes
// may open or close, so they keep to the text on both sides.
constexpr char32_t Closing[] = {'!',    '"',    '\'',   ')',    ',',    '-',    '.',    '/',
                                ':',    ';',    '?',    ']',    '}',    0x3001, 0x3002, 0x3009,
                                0x300b, 0x300d, 0x300f, 0x3011, 0x3015, 0x3017, 0x3019, 0x301b,
                                0x301e, 0x301f, 0xff01, 0xff09, 0xff0c, 0xff0e, 0xff1a, 0xff1b,
                                0xff1f, 0xff3d, 0xff5d, 0xff60, 0xff61, 0xff63, 0xff64};
constexpr char32_t NonStarters[] = {0x3000, 0x3005, 0x303b, 0x3041, 0x3043, 0x3045, 0x3047, 0x3049,
                                    0x3063, 0x3083, 0x3085, 0x3087, 0x308e, 0x3095, 0x3096, 0x309b,
                                    0x309c, 0x309d, 0x309e, 0x30a0, 0x30a1, 0x30a3, 0x30a5, 0x30a7,
                                    0x30a9, 0x30c3, 0x30e3, 0x30e5, 0x30e7, 0x30ee, 0x30f5, 0x30f6,
                                    0x30fb, 0x30fc, 0x30fd, 0x30fe, 0xff65, 0xff70, 0xff9e, 0xff9f};
constexpr char32_t NoBreakAfter[] = {'"',    '\'',   '(',    '[',    '{',    0x3008, 0x300a, 0x300c,
                                     0x300e, 0x3010, 0x3014, 0x3016, 0x3018, 0x301a, 0x301d, 0xff04,
                                     0xff08, 0xff3b, 0xff5b, 0xff5f, 0xff62, 0xffe1, 0xffe5};

static_assert(std::ranges::is_sorted(Closing) && std::ranges::is_sorted(NonStarters) &&
              std::ranges::is_sorted(NoBreakAfter));

bool isIn(const auto& sorted, char32_t c) {
  return std::ranges::binary_search(sorted, c);
}

bool startsNoLine(char32_t c) {
  return isIn(Closing, c) || isIn(NonStarters, c);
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

bool WordWrap::isCommon(char32_t c) {
  if (c < 0x80)
    return true;
  if (c < 0x530) {
    // Combining marks stand on the letter before them only when shaped.
    return !(c >= 0x300 && c < 0x370) && !(c >= 0x483 && c < 0x48a);
  }
  if (c >= 0x2000 && c < 0x2c00) {
    // Zero-width joiners, direction marks, embeddings and isolates change how the text around
    // them is shaped or ordered; combining marks for symbols stand on the one before them.
    return !(c >= 0x200b && c < 0x2010) && !(c >= 0x2028 && c < 0x202f) &&
           !(c >= 0x2060 && c < 0x2070) && !(c >= 0x20d0 && c < 0x2100);
  }
  if (isIdeographic(c)) {
    // Not the combining tone marks and kana voicing marks, nor the conjoining Hangul letters
    // (which lie outside these ranges): those need shaping.
    return !(c >= 0x302a && c < 0x3030) && c != 0x3099 && c != 0x309a;
  }
  return false;
}

bool WordWrap::breaksBetween(char32_t before, char32_t after) {
  if (isBlank(after))
    return false;
  // CJK closing punctuation stays on its line even after a blank.
  if (isBlank(before))
    return after < 0x80 || !isIn(Closing, after);
  if (!isIdeographic(before) && !isIdeographic(after))
    return false;
  // A percent sign stays with the number or ideograph before it, not with closing punctuation.
  if (after == '%' || after == 0xff05)
    return startsNoLine(before);
  return !startsNoLine(after) && !isIn(NoBreakAfter, before);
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
    return isCommon(codePoint) ? advances_.of(codePoint) : -1;
  std::int32_t& advance = commonAdvances_[codePoint - 0x80];
  if (advance == Unmeasured)
    advance = isCommon(codePoint) ? advances_.of(codePoint) : -1;
  return advance;
}

LineLayout WordWrap::layOut(std::string_view bytes) {
  LineLayout layout;
  appendDecodedLogBytes(bytes, layout.text);
  const QString& text = layout.text;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char32_t c = codePointAt(text, i);
    if (!isCommon(c)) {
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
