#include "shell/text_area/wrap/character_classes.h"

#include <algorithm>
#include <vector>

#include <QChar>

// Where a display line may break, after UAX #14 in the strict form Japanese typesetting uses, for
// the characters the word wrap counts from their bytes; and which characters those are.

namespace {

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

}  // namespace

bool isCommonCharacter(char32_t c) {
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

bool standsOnPrevious(char32_t c) {
  // No mark comes before the combining accents at U+0300.
  if (c < 0x300)
    return false;
  return QChar::isMark(c) || c == 0x200c || c == 0x200d || (c >= 0x1f3fb && c <= 0x1f3ff) ||
         (c >= 0xe0020 && c < 0xe0080);
}

bool breaksBetweenAny(char32_t before, char32_t after) {
  if (isBlank(after) || standsOnPrevious(after))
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

bool isLetter(char32_t c) {
  const auto ofScript = [](char32_t codePoint) {
    const QChar::Script script = QChar::script(codePoint);
    return script != QChar::Script_Common && script != QChar::Script_Inherited;
  };
  // Asked for every run of a shaped line: a table for the 16-bit code points, made once.
  static const std::vector<bool> Letters = [&] {
    std::vector<bool> letters(0x10000);
    for (char32_t codePoint = 0; codePoint < 0x10000; ++codePoint)
      letters[codePoint] = ofScript(codePoint);
    return letters;
  }();
  return c < 0x10000 ? Letters[c] : ofScript(c);
}

qsizetype lastLetterIn(QStringView text, qsizetype begin, qsizetype end) {
  for (qsizetype i = end; i > begin;) {
    --i;
    if (i > begin && splitsPair(text, i))
      --i;
    if (isLetter(codePointAt(text, i)))
      return i;
  }
  return -1;
}
