#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <unordered_map>
#include <vector>

#include "shell/text_area/spread_count.h"
#include "shell/text_area/word_wrap.h"
#include "text/log_text.h"
#include "text/running_totals.h"

/// What word wrap made of each line of a text at one font and width: how many display lines each
/// line takes (all lines, so display lines can be counted and found), and the full layout of the
/// lines recently painted.
class WrapCache {
 public:
  /// Forgets everything and wraps at `width` pixels in `font` from now on.
  void reset(const QFont& font, int width);
  /// Forgets what is known of lines `from` on, whose bytes changed.
  void forgetFrom(std::size_t from);
  /// How many lines, from the first, have their display lines counted.
  std::size_t countedLines() const { return displayLines_.lines(); }
  /// Counts the display lines of the lines of `text` not counted yet. Returns false, counting no
  /// further, once they would be more than `limit`. Many lines are counted by several threads at
  /// once, and the call returns when all are counted.
  bool countRest(const text::LogText& text, int limit);
  /// Counts with up to `threads` threads, `sliceLines` lines at a time each, when at least
  /// `bytes` are left to count (for tests).
  void spreadCount(unsigned threads, std::size_t bytes, std::size_t sliceLines) {
    threads_ = std::max(threads, 1u);
    parallelFrom_ = bytes;
    sliceLines_ = std::max<std::size_t>(sliceLines, 1);
  }
  /// A count stops, as past its limit, once `stop` is set (by another thread).
  void stopWhenSet(const std::atomic<bool>* stop) { stop_ = stop; }
  /// How many lines, of all spread counts so far, workers left to the counting thread, since they
  /// needed measures the workers didn't have (for tests).
  std::size_t measuredForWorkers() const { return measuredForWorkers_; }
  /// Starts the count's worker threads with `start` (for tests).
  void startThreadsWith(spread_count::StartThread start) { startThread_ = std::move(start); }

  /// Display lines of all lines counted.
  int displayLineCount() const { return static_cast<int>(displayLines_.total()); }
  /// The first display line of `line`.
  int firstDisplayLineOf(std::size_t line) const {
    return static_cast<int>(displayLines_.startOf(line));
  }
  /// The line display line `displayLine` belongs to.
  std::size_t lineOf(int displayLine) const {
    return displayLines_.lineAt(static_cast<std::uint64_t>(std::max(displayLine, 0)));
  }

  /// The layout of `line`, made on first use and kept while the cache stays small; a huge line's
  /// is kept while few others are.
  const LineLayout& layout(const text::LogText& text, std::size_t line);

  WordWrap& wrap() { return *wrap_; }

  /// A cache that wraps as this one does, with a font that shares nothing with this one's and a
  /// copy of its measures, to count a text of about `bytes` on another thread; with the word wraps
  /// of its workers when that many bytes are counted by several. Made on this cache's thread; none
  /// before reset().
  std::unique_ptr<WrapCache> twinForCounting(std::uint64_t bytes) const;
  /// Whether `twin` wraps at this cache's font and width.
  bool wrapsAs(const WrapCache& twin) const {
    return wrap_ && twin.font_ == font_ && twin.width_ == width_;
  }
  /// Takes the display lines `twin` counted, of the text this cache is for now, in place of all
  /// it knows of its lines.
  void takeCount(WrapCache&& twin) {
    displayLines_ = std::move(twin.displayLines_);
    layouts_.clear();
  }
  /// The bytes the count of display lines takes now.
  std::uint64_t memoryUsed() const { return displayLines_.memoryUsed(); }

 private:
  /// A word wrap like this one's for a worker of a spread count, on a font of its own.
  std::shared_ptr<WordWrap> makeWorkerWrap() const;
  /// countRest for many lines: spread over threads, the counts handed to `add` in order.
  template <typename Add>
  bool countSpread(const text::LogText& text, std::size_t from, Add add);

  std::unique_ptr<WordWrap> wrap_;
  QFont font_;
  int width_ = 0;
  /// The threads a big count is spread over, and from how many bytes on.
  unsigned threads_ = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  std::size_t parallelFrom_ = std::size_t{8} << 20;
  std::size_t sliceLines_ = std::size_t{1} << 12;
  spread_count::StartThread startThread_ = spread_count::startThread;
  /// Display lines of each line, as a running total.
  text::RunningTotals displayLines_;
  std::unordered_map<std::size_t, LineLayout> layouts_;
  /// Bytes of ASCII without tabs that take one display line, whatever they are.
  std::size_t alwaysFits_ = 0;
  const std::atomic<bool>* stop_ = nullptr;
  std::size_t measuredForWorkers_ = 0;
  /// The workers' word wraps, made on the thread that counts (or, for a twin, on its original's),
  /// kept for the next spread count at this font and width.
  std::vector<std::shared_ptr<WordWrap>> workerWraps_;
};
