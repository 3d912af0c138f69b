#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <QFontMetricsF>
#include <QStringView>

class QFont;

/// How wide runs of text that Qt must shape are (joined Arabic, Devanagari clusters, emoji
/// sequences, right-to-left words), each set on its own, in 1/64 pixel. A log repeats its words
/// endlessly, so each distinct run is shaped once and remembered.
class ShapedWidths {
 public:
  explicit ShapedWidths(const QFont& font) : metrics_(font) {}

  /// The width of `run`, controls measured as their pictures. `run` holds no tab.
  std::int32_t of(QStringView run);

 private:
  struct RunHash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view run) const {
      return std::hash<std::u16string_view>{}(run);
    }
  };

  QFontMetricsF metrics_;
  std::unordered_map<std::u16string, std::int32_t, RunHash, std::equal_to<>> widths_;
};

/// Calls `onCluster(begin, end)` for each grapheme cluster of `text` from `begin` to `end`, in
/// order: what a caret steps over and what a display line may not be broken inside.
void forEachCluster(QStringView text, qsizetype begin, qsizetype end,
                    const std::function<void(qsizetype, qsizetype)>& onCluster);

/// Where the grapheme cluster that `text[at]` belongs to ends (`direction` 1) or the one before
/// `at` begins (-1).
qsizetype clusterStep(QStringView text, qsizetype at, int direction);
