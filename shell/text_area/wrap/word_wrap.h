#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include <QFont>

#include "shell/text_area/wrap/common_line_breaker.h"
#include "shell/text_area/wrap/glyph_advances.h"
#include "shell/text_area/wrap/line_geometry.h"
#include "shell/text_area/wrap/shaped_line_counter.h"
#include "shell/text_area/wrap/shaped_run_breaker.h"
#include "shell/text_area/wrap/shaped_widths.h"
#include "shell/text_area/wrap/wrapped_line.h"

class QTextLayout;

/// Our word wrap at one font and width. A display line breaks at the last break opportunity that
/// lets the next word fit: after a space or tab (unless CJK closing punctuation follows), and
/// before or after a CJK character (an ideograph, kana, Hangul syllable or fullwidth form) unless
/// closing punctuation or a nonstarter (small kana, the prolonged sound mark) follows or opening
/// punctuation precedes; a word wider than the width breaks where it reaches the edge, between
/// grapheme clusters; spaces at the end of a display line may stand past the edge. Counting and
/// laying out use the same code, so the lines counted are the lines painted. Bytes are decoded
/// with decodeLogBytes, and controls measured as their boxes. Common characters (see
/// character_classes.h) are measured one by one; a word that holds others is shaped by Qt as a
/// whole and its width remembered, and the display lines of such a line are shaped one by one.
class WordWrap {
 public:
  /// `width` in pixels; at least one character stands on every display line.
  WordWrap(const QFont& font, int width);
  WordWrap(const WordWrap&) = delete;
  WordWrap& operator=(const WordWrap&) = delete;

  /// How many display lines the line `bytes` takes.
  int displayLines(std::string_view bytes);
  /// The same, counted from the bytes without decoding them, for lines of ASCII and of the
  /// common characters below; 0 for other lines.
  int countCommonLine(std::string_view bytes) { return common_.count(bytes); }
  /// The same for a shaped line of runs between spaces and tabs, each looked up by its bytes
  /// once it has been met; 0 for a line that must be laid out to be counted (one without shaped
  /// characters, one where a run must be measured in its context or broken, or with CJK).
  int countShapedLine(std::string_view bytes) { return shapedCounter_.count(bytes); }
  /// The line `bytes` decoded and broken into display lines. A huge line keeps only where its
  /// display lines begin, and decodes its characters from bytes it asks `source` for when they
  /// are needed: by default from `bytes`, which must then outlive the layout.
  WrappedLine layOut(std::string_view bytes, WrappedLine::ByteSource source = {});
  /// Lines of more bytes than this are huge, and they are decoded about `pieceBytes` at a time
  /// (for tests; 1 MiB and 256 KiB by default).
  void setHugeLine(std::size_t bytes, std::size_t pieceBytes) {
    hugeLine_ = bytes;
    pieceBytes_ = std::max<std::size_t>(pieceBytes, 4);
  }
  std::size_t hugeLine() const { return hugeLine_; }

  /// How far the character at `index` of `text` moves the pen from `x` (1/64 px): tabs go to
  /// the next stop, the second half of a surrogate pair takes nothing.
  std::int32_t advanceAt(QStringView text, qsizetype index, std::int64_t x) {
    return advances_.ofCharacterAt(text, index, x);
  }
  /// Where things stand on the display lines this word wrap lays out.
  LineGeometry& geometry() { return geometry_; }

  /// From now on counts only lines whose characters and runs were measured already (its own or
  /// taken from another); any other throws NeedsMeasuring. Qt's font code then never runs in it,
  /// so that it may count on a thread Qt's fonts don't belong to.
  void measureNothing() {
    advances_.measureNothing();
    shapedWidths_.measureNothing();
  }

  /// Takes over the advances and widths `other` measured (in the same font), so that text it
  /// has met is not measured again.
  void takeMeasuresOf(const WordWrap& other) {
    advances_.takeMeasuresOf(other.advances_);
    common_.takeMeasuresOf(other.common_);
    shapedWidths_.takeMeasuresOf(other.shapedWidths_);
  }

  /// The width lines wrap at (1/64 px), and the advances they are measured with.
  std::int64_t widthFixed() const { return widthFixed_; }
  const GlyphAdvances& advances() const { return advances_; }

 private:
  /// Decodes `bytes` into `layout.text` (empty before) and finds where its display lines begin.
  void decodeAndBreak(std::string_view bytes, WrappedLine& layout);
  /// For a huge line: as HugeLineBreaker::breakLine.
  bool breakHugeLine(std::string_view bytes, WrappedLine& layout, bool windows);
  /// Finds where the display lines of `layout.text` begin, and whether it is shaped.
  void breakLine(WrappedLine& layout);

  std::int64_t widthFixed_;
  GlyphAdvances advances_;
  ShapedWidths shapedWidths_;
  CommonLineBreaker common_;
  ShapedRunBreaker shapedRuns_;
  ShapedLineCounter shapedCounter_;
  LineGeometry geometry_;
  /// Lines counted by laying them out are laid out here.
  WrappedLine counted_;
  std::size_t hugeLine_ = std::size_t{1} << 20;
  std::size_t pieceBytes_ = std::size_t{1} << 18;
};
