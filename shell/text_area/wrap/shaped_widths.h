#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QFont>
#include <QFontMetricsF>
#include <QStringView>

#include "shell/text_area/wrap/control_boxes.h"
#include "shell/text_area/wrap/run_table.h"

/// How wide runs of text that Qt must shape are (joined Arabic, Devanagari clusters, emoji
/// sequences, right-to-left words), each set on its own, in 1/64 pixel. A log repeats its words
/// endlessly, so each distinct run is shaped once and remembered.
class ShapedWidths {
 public:
  /// Runs in `font`, their controls as `boxes` (which must outlive this).
  ShapedWidths(const QFont& font, const ControlBoxes& boxes);

  /// The width of `run`, controls measured as their boxes. `run` holds no tab.
  std::int32_t of(QStringView run);
  /// The width of a space that follows `letter` (one character), in the font Qt takes for it.
  std::int32_t spaceAfter(QStringView letter);
  /// From now on gives only widths it knows, and throws NeedsMeasuring for others.
  void measureNothing() { measures_ = false; }
  /// Takes over what `other` measured, in the same font.
  void takeMeasuresOf(const ShapedWidths& other) {
    widths_ = other.widths_;
    spacesAfter_ = other.spacesAfter_;
  }

 private:
  std::int32_t measure(QStringView run) const;

  QFont font_;
  QFontMetricsF metrics_;
  const ControlBoxes& boxes_;
  bool measures_ = true;
  RunTable<char16_t, std::int32_t> widths_;
  /// Widths of a space after letters, by the letter's code point: direct-mapped, the last letter
  /// with the same low bits wins.
  struct SpaceAfter {
    char32_t letter = 0;  // 0: none yet
    std::int32_t width = 0;
  };
  std::array<SpaceAfter, 1024> spacesAfter_{};
};

/// Calls `onCluster(begin, end)` for each grapheme cluster of `text` from `begin` to `end`, in
/// order: what a caret steps over and what a display line may not be broken inside.
void forEachCluster(QStringView text, qsizetype begin, qsizetype end,
                    const std::function<void(qsizetype, qsizetype)>& onCluster);

/// Where the grapheme cluster that `text[at]` belongs to ends (`direction` 1) or the one before
/// `at` begins (-1).
qsizetype clusterStep(QStringView text, qsizetype at, int direction);
