#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include <QStringView>

#include "shell/text_area/wrap/display_line_breaker.h"
#include "shell/text_area/wrap/glyph_advances.h"

/// Lines of common characters (see character_classes.h), measured character by character from a
/// table of advances: counted straight from their bytes, or broken from their decoded text.
class CommonLineBreaker {
 public:
  /// Display lines `width` (1/64 px) wide, measured with `advances`.
  CommonLineBreaker(GlyphAdvances& advances, std::int64_t width);

  /// How many display lines the line `bytes` takes, counted from the bytes without decoding them;
  /// 0 for a line that holds a character that isn't common, or malformed UTF-8.
  int count(std::string_view bytes);
  /// Hands the characters of `text`, which begins at `column` after `previous`, to `breaker` one
  /// by one, while they are common; false at the first that isn't.
  bool breakText(QStringView text, int column, char32_t& previous, DisplayLineBreaker& breaker);
  /// The UTF-8 sequence at `p[i]` (of `n` bytes), a common character of 128 and up: sets `length`
  /// and returns its advance; -1 for others and for malformed bytes.
  std::int32_t advanceAt(const unsigned char* p, std::size_t i, std::size_t n, std::size_t& length);
  /// Takes over the advances `other` measured (in the same font).
  void takeMeasuresOf(const CommonLineBreaker& other) { table_ = other.table_; }

 private:
  /// Advances of code points below this are kept in a table, measured on first use.
  static constexpr char32_t TableEnd = 0x10000;
  /// A table entry not measured yet.
  static constexpr std::int32_t Unmeasured = -2;

  /// The advance of a common code point of 128 and up, -1 for one that isn't common.
  std::int32_t advanceOf(char32_t codePoint);

  GlyphAdvances& advances_;
  std::int64_t width_;
  /// ASCII advances for counting; tabs and bytes of 128 and up take PastAnyEdge.
  std::array<std::int32_t, 256> scanAdvance_{};
  /// Advances of the code points below TableEnd, from 128 on: Unmeasured until first met, -1 for
  /// those that aren't common.
  std::vector<std::int32_t> table_;
};
