#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <QString>

#include "shell/text_area/wrap/common_line_breaker.h"
#include "shell/text_area/wrap/glyph_advances.h"
#include "shell/text_area/wrap/run_table.h"
#include "shell/text_area/wrap/shaped_widths.h"

/// Counts the display lines of a shaped line from its bytes, without laying it out, where its runs
/// end at blanks only: each run that isn't counted character by character is looked up by its
/// bytes once it has been met, as ShapedRunBreaker would place it.
class ShapedLineCounter {
 public:
  /// Display lines `width` (1/64 px) wide; runs of common characters measured with `common`.
  ShapedLineCounter(GlyphAdvances& advances, ShapedWidths& widths, CommonLineBreaker& common,
                    std::int64_t width)
      : advances_(advances), widths_(widths), common_(common), width_(width) {}

  /// How many display lines the line `bytes` takes; 0 for a line that must be laid out to be
  /// counted (one without shaped characters, one where a run must be measured in its context or
  /// broken, or with CJK).
  int count(std::string_view bytes);

 private:
  /// What counting from the bytes needs to know of a run of a shaped line that isn't counted
  /// character by character, as ShapedRunBreaker would place it.
  struct KnownRun {
    std::int32_t width = 0;            // as placed where nothing before it changes that
    std::int32_t units = 0;            // UTF-16 units
    char32_t first = 0;                // its first character
    char32_t letter = 0;               // its last letter, 0 for none
    std::int32_t unitsFromLetter = 0;  // from where that letter begins to the run's end
    bool common = false;
    bool laidOut = false;  // counting it needs the line laid out
  };
  /// The run `bytes` of a shaped line, measured on first use.
  const KnownRun& knownRun(std::string_view bytes);
  KnownRun measureRun(std::string_view bytes);

  GlyphAdvances& advances_;
  ShapedWidths& widths_;
  CommonLineBreaker& common_;
  std::int64_t width_;
  /// Known runs by their bytes, 16,384 of them at most.
  RunTable<char, KnownRun> knownRuns_{std::size_t{1} << 14, std::size_t{1} << 21};
  QString runText_;
};
