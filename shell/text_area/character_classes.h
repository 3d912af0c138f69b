#pragma once

// The characters the word wrap counts from their bytes, and where a display line may break
// between them.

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
/// Whether a display line may begin at a character `after` that follows `before`.
bool breaksBetween(char32_t before, char32_t after);
