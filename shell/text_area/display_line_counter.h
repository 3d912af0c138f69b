#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "shell/text_area/provisional_lines.h"
#include "shell/text_area/spread_count.h"
#include "shell/text_area/wrap/word_wrap.h"
#include "text/log_text.h"
#include "text/running_totals.h"

/// How many display lines each line of a text takes at one font and width, all lines counted, so
/// that display lines can be counted and found: counted on this thread, spread over several for a
/// big text, or by a twin on a thread of its own while the last lines are counted here first.
class DisplayLineCounter {
 public:
  /// Forgets everything and wraps at `width` pixels in `font` from now on.
  void reset(const QFont& font, int width);
  /// Forgets what is known of lines `from` on, whose bytes changed.
  void forgetFrom(std::size_t from);
  /// How many lines, from the first, have their display lines counted (or numbered for now).
  std::size_t countedLines() const {
    return provisional_ ? provisional_->lines() : displayLines_.lines();
  }
  /// Counts the lines from `tailFrom` on, the text's last, now, and numbers those between the
  /// lines counted and them as one display line each, until a twin's count of them is taken
  /// (takeCountBeforeTail) or a line among them is laid out (laidOut) or settled. The last lines
  /// can then stand at the top while the rest is counted elsewhere. A huge line among the last is
  /// counted by `layOut`, when given, which lays it out (as its painting needs anyway) and gives
  /// its display lines.
  void countTailFirst(const text::LogText& text, std::size_t tailFrom,
                      const std::function<int(std::size_t line)>& layOut = {});
  /// Where the lines counted first, the text's last, begin; the text's end when none are.
  std::size_t tailFrom() const { return provisional_ ? provisional_->tailFrom() : countedLines(); }
  /// Whether lines are numbered for now (see countTailFirst).
  bool provisional() const { return provisional_.has_value(); }
  /// Counts those of lines [`from`, `to`) that are numbered for now.
  void settle(const text::LogText& text, std::size_t from, std::size_t to);
  /// Takes the display lines of `line`, laid out now, in place of its number for now, if it has
  /// one.
  void laidOut(std::size_t line, int displayLines) {
    if (provisional_)
      provisional_->settle(line, displayLines);
  }
  /// Counts the display lines of the lines of `text` not counted yet, up to line `end`. Returns
  /// false, counting no further, once they would be more than `limit`. Many lines are counted by
  /// several threads at once, and the call returns when all are counted.
  bool countRest(const text::LogText& text, int limit, std::size_t end = SIZE_MAX);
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
  int displayLineCount() const {
    return static_cast<int>(provisional_ ? provisional_->total() : displayLines_.total());
  }
  /// The first display line of `line`.
  int firstDisplayLineOf(std::size_t line) const {
    return static_cast<int>(provisional_ ? provisional_->startOf(displayLines_, line)
                                         : displayLines_.startOf(line));
  }
  /// The line display line `displayLine` belongs to.
  std::size_t lineOf(int displayLine) const {
    const auto at = static_cast<std::uint64_t>(std::max(displayLine, 0));
    return provisional_ ? provisional_->lineAt(displayLines_, at) : displayLines_.lineAt(at);
  }

  WordWrap& wrap() { return *wrap_; }

  /// A counter that wraps as this one does, with a font that shares nothing with this one's and a
  /// copy of its measures, to count a text of about `bytes` on another thread; with the word wraps
  /// of its workers when that many bytes are counted by several. Made on this counter's thread;
  /// none before reset().
  std::unique_ptr<DisplayLineCounter> twinForCounting(std::uint64_t bytes) const;
  /// A twin, as twinForCounting gives, that goes on from the lines this counter counted (those it
  /// numbers for now left out).
  std::unique_ptr<DisplayLineCounter> twinContinuing(std::uint64_t bytes) const;
  /// Whether `twin` wraps at this counter's font and width.
  bool wrapsAs(const DisplayLineCounter& twin) const {
    return wrap_ && twin.font_ == font_ && twin.width_ == width_;
  }
  /// Takes the display lines `twin` counted of the lines before the tail (see countTailFirst),
  /// with those of the tail after them; false, taking what the twin counted only, when the tail
  /// would then pass `limit`.
  bool takeCountBeforeTail(DisplayLineCounter&& twin, int limit);
  /// The bytes the count of display lines takes now.
  std::uint64_t memoryUsed() const { return displayLines_.memoryUsed(); }

 private:
  /// A word wrap like this one's for a worker of a spread count, on a font of its own.
  std::shared_ptr<WordWrap> makeWorkerWrap() const;
  /// countRest for many lines, [`from`, `lines`): spread over threads, the counts handed to `add`
  /// in order.
  template <typename Add>
  bool countSpread(const text::LogText& text, std::size_t from, std::size_t lines, Add add);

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
  /// While the count goes on elsewhere: how the lines past displayLines_ are numbered meanwhile.
  std::optional<ProvisionalLines> provisional_;
  /// Bytes of ASCII without tabs that take one display line, whatever they are.
  std::size_t alwaysFits_ = 0;
  const std::atomic<bool>* stop_ = nullptr;
  std::size_t measuredForWorkers_ = 0;
  /// The workers' word wraps, made on the thread that counts (or, for a twin, on its original's),
  /// kept for the next spread count at this font and width.
  std::vector<std::shared_ptr<WordWrap>> workerWraps_;
};
