#pragma once

#include <QChar>
#include <QStringView>

// What each character is to the word wrap: which characters it counts from their bytes, where a
// display line may break between characters, where a run of a shaped line ends, what counts as a
// letter, and where a code point begins in UTF-16 text: every check for a surrogate pair is here.

/// Whether `c` is a space or a tab: a line may break after it, and it may hang past the edge.
inline bool isBlank(char32_t c) {
  return c == ' ' || c == '\t';
}

/// Whether `c` is drawn and measured character by character, without shaping: Latin, Greek and
/// Cyrillic letters with their accents, punctuation, currency, arrows, mathematical and
/// technical signs, box drawing and shapes, CJK ideographs, kana, Hangul syllables and
/// fullwidth forms. Scripts written right to left or shaped are not among them, nor are
/// combining marks, joiners and direction controls.
bool isCommonCharacter(char32_t c);
/// Whether `c` stands on the character before it, one cluster with it: a mark (a CJK tone or
/// voicing mark, an accent, a variation selector), a joiner, a skin tone or a tag. No display line
/// begins with one.
bool standsOnPrevious(char32_t c);
/// breaksBetween for characters not both ASCII.
bool breaksBetweenAny(char32_t before, char32_t after);
/// Whether a display line may begin at a character `after` that follows `before`. Between two
/// ASCII characters (most of a log) only after a blank, so that case is decided here at once.
inline bool breaksBetween(char32_t before, char32_t after) {
  if (before < 0x80 && after < 0x80)
    return isBlank(before) && !isBlank(after);
  return breaksBetweenAny(before, after);
}

/// No code point below this breaks like an ideograph.
inline constexpr char32_t FirstIdeographic = 0x2e80;

/// Whether a run of a shaped line ends between `previous` and `c`, which follows it: where a blank
/// ends it anyway, only between CJK characters.
inline bool breaksInsideRun(char32_t previous, char32_t c) {
  return (c >= FirstIdeographic || previous >= FirstIdeographic) && breaksBetween(previous, c);
}

/// Whether `c` belongs to a script, not to all (as digits, punctuation and spaces do).
bool isLetter(char32_t c);

/// Whether `text[i]` is the second half of a surrogate pair: no character begins there.
inline bool splitsPair(QStringView text, qsizetype i) {
  return i > 0 && i < text.size() && text[i].isLowSurrogate() && text[i - 1].isHighSurrogate();
}

/// How many UTF-16 units the character at `text[i]` takes: 2 where a surrogate pair begins.
inline qsizetype unitsAt(QStringView text, qsizetype i) {
  return splitsPair(text, i + 1) ? 2 : 1;
}

/// The code point at `text[i]`, whole where a surrogate pair begins there.
inline char32_t codePointAt(QStringView text, qsizetype i) {
  const char16_t c = text[i].unicode();
  if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
    return QChar::surrogateToUcs4(c, text[i + 1].unicode());
  return c;
}

/// The code point that ends just before `text[i]`.
inline char32_t codePointBefore(QStringView text, qsizetype i) {
  return splitsPair(text, i - 1) ? codePointAt(text, i - 2) : text[i - 1].unicode();
}

/// Where the last letter of `text[begin, end)` begins, -1 when it has none.
qsizetype lastLetterIn(QStringView text, qsizetype begin, qsizetype end);
