#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>

#include <QFontMetricsF>

class QFont;

/// How far each character moves the pen in one font, in 1/64 pixel (Qt's own fixed-point unit), so
/// that sums are exact and measuring agrees with painting. ASCII comes from a table; other code
/// points are measured once and remembered.
class GlyphAdvances {
 public:
  explicit GlyphAdvances(const QFont& font);

  /// Advance of an ASCII byte (tab: the full tab stop, the most a tab can take; other controls:
  /// their pictures); 0 for bytes of 128 and up, which are only parts of characters.
  std::int32_t ofAscii(unsigned char byte) const { return ascii_[byte]; }
  /// Advance of any code point; measures it the first time.
  std::int32_t of(char32_t codePoint);
  /// Takes over what `other` measured, in the same font.
  void takeMeasuresOf(const GlyphAdvances& other) { others_ = other.others_; }
  /// Distance between tab stops; a tab moves the pen to the next multiple of it.
  /// Where the pen goes from `x` on a tab.
  std::int32_t tabAdvance(std::int64_t x) const {
    return static_cast<std::int32_t>(tabStop_ - x % tabStop_);
  }

 private:
  QFontMetricsF metrics_;
  std::int32_t tabStop_ = 64;
  std::array<std::int32_t, 256> ascii_{};
  std::unordered_map<char32_t, std::int32_t> others_;
};
