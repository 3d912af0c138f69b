#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <unordered_map>

#include <QChar>
#include <QFontMetricsF>
#include <QStringView>

#include "shell/text_area/wrap/character_classes.h"
#include "shell/text_area/wrap/control_boxes.h"

class QFont;

/// Thrown by measures that may only give what they know (GlyphAdvances::measureNothing, and
/// ShapedWidths's) when they are asked for something they never measured.
class NeedsMeasuring : public std::logic_error {
 public:
  NeedsMeasuring() : std::logic_error("a measure that may not measure was asked to") {}
};

/// How far each character moves the pen in one font, in 1/64 pixel (Qt's own fixed-point unit), so
/// that sums are exact and measuring agrees with painting. ASCII comes from a table; other code
/// points are measured once and remembered. Controls take the room of their boxes.
class GlyphAdvances {
 public:
  explicit GlyphAdvances(const QFont& font);

  /// Advance of an ASCII byte (tab: the full tab stop, the most a tab can take; other controls:
  /// their boxes); 0 for bytes of 128 and up, which are only parts of characters.
  std::int32_t ofAscii(unsigned char byte) const { return ascii_[byte]; }
  /// Advance of any code point; measures it the first time (throws NeedsMeasuring then, once
  /// measureNothing() was called).
  std::int32_t of(char32_t codePoint);
  /// From now on gives only advances it knows: Qt's font code is not to run where this is used.
  void measureNothing() { measures_ = false; }
  /// How far the character at `index` of `text` moves the pen from `x`: tabs go to the next stop,
  /// the second half of a surrogate pair takes nothing.
  std::int32_t ofCharacterAt(QStringView text, qsizetype index, std::int64_t x) {
    const char16_t c = text[index].unicode();
    if (c < 128)
      return c == '\t' ? tabAdvance(x) : ofAscii(static_cast<unsigned char>(c));
    if (splitsPair(text, index))
      return 0;
    return of(codePointAt(text, index));
  }
  /// Takes over what `other` measured, in the same font.
  void takeMeasuresOf(const GlyphAdvances& other) { others_ = other.others_; }
  /// The boxes controls are shown as, in this font.
  const ControlBoxes& controlBoxes() const { return boxes_; }
  /// Distance between tab stops; a tab moves the pen to the next multiple of it.
  /// Where the pen goes from `x` on a tab.
  std::int32_t tabAdvance(std::int64_t x) const {
    return static_cast<std::int32_t>(tabStop_ - x % tabStop_);
  }

 private:
  QFontMetricsF metrics_;
  ControlBoxes boxes_;
  std::int32_t tabStop_ = 64;
  std::array<std::int32_t, 256> ascii_{};
  std::unordered_map<char32_t, std::int32_t> others_;
  bool measures_ = true;
};
