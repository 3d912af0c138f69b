#include "shell/text_area/wrap/common_line_breaker.h"

#include "shell/text_area/wrap/byte_decoding.h"
#include "shell/text_area/wrap/character_classes.h"

// Lines of ASCII and of the common UTF-8 characters are counted straight from the bytes, with
// advances from tables; breaking the decoded text takes the same decisions with the same advances
// through DisplayLineBreaker, so the lines counted are the lines painted.

CommonLineBreaker::CommonLineBreaker(GlyphAdvances& advances, std::int64_t width)
    : advances_(advances), width_(width), table_(TableEnd - 0x80, Unmeasured) {
  for (int byte = 0; byte < 256; ++byte)
    scanAdvance_[byte] = byte == '\t' || byte >= 0x80 ? PastAnyEdge : advances_.ofAscii(byte);
}

int CommonLineBreaker::count(std::string_view bytes) {
  // The same decisions as DisplayLineBreaker, taken only where the pen passes the edge: in
  // between, a tight loop just adds advances. Tabs and non-ASCII bytes have an advance that always
  // passes the edge, so the loop stops at them too, and they are measured one by one.
  const auto* const p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  const std::int64_t width = width_;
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
    const std::int32_t advance = c < 0x80 ? advances_.ofAscii(c) : advanceAt(p, i, n, length);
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
                           : advanceAt(p, j, n, unitLength);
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

bool CommonLineBreaker::breakText(QStringView text, int column, char32_t& previous,
                                  DisplayLineBreaker& breaker) {
  for (qsizetype i = 0; i < text.size(); ++i, ++column) {
    const char32_t c = codePointAt(text, i);
    if (!isCommonCharacter(c))
      return false;
    const char16_t unit = text[i].unicode();
    breaker.add(WrapUnit{column, advances_.ofCharacterAt(text, i, 0), unit == u'\t', isBlank(unit),
                         column > 0 && breaksBetween(previous, c)});
    if (c >= 0x10000) {
      // The second half of the pair: it takes no room, and nothing breaks before it.
      breaker.add(WrapUnit{++column, 0});
      ++i;
    }
    previous = c;
  }
  return true;
}

std::int32_t CommonLineBreaker::advanceAt(const unsigned char* p, std::size_t i, std::size_t n,
                                          std::size_t& length) {
  // Malformed bytes decode to Windows-1252 letters, which the decoded line's own check catches.
  const int sequence = utf8SequenceLength(p + i, p + n);
  if (sequence == 0)
    return -1;
  const char32_t codePoint = utf8CodePoint(p + i, sequence);
  length = static_cast<std::size_t>(sequence);
  return advanceOf(codePoint);
}

std::int32_t CommonLineBreaker::advanceOf(char32_t codePoint) {
  if (codePoint >= TableEnd)
    return isCommonCharacter(codePoint) ? advances_.of(codePoint) : -1;
  std::int32_t& advance = table_[codePoint - 0x80];
  if (advance == Unmeasured)
    advance = isCommonCharacter(codePoint) ? advances_.of(codePoint) : -1;
  return advance;
}
