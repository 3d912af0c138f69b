#include "shell/text_area/display_line_counter.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/text_area/spread_count.h"
#include "shell/text_area/wrap/byte_scan.h"
#include "text/line_breaks.h"

// Most lines are counted from their bytes alone, with a table of advances; only the few others
// are decoded and laid out with the font. Short ASCII lines aren't measured at all: a log of
// counters or readings is counted at the speed its line starts can be read.

namespace {

// The count of a line a worker left to the counting thread: it needs measures the worker lacks.
constexpr int Unmeasured = -1;

/// A font like `font` that shares nothing with it, so that another thread may use it.
QFont unsharedCopy(const QFont& font) {
  // A change detaches the copy: it gets data of its own, without the font engines Qt keeps for
  // the original, but with everything else, the DPI of the widget's screen too (which a font made
  // from the original's description would lose, and with it the size of a font given in points).
  QFont copy(font);
  const bool kerning = copy.kerning();
  copy.setKerning(!kerning);
  copy.setKerning(kerning);
  return copy;
}

/// Counts the display lines of lines [`from`, `to`) of `text` with `wrap`, handing each count to
/// `onCount` in order until it returns false; returns whether every line was handed over. A text
/// whose bytes stay in the file is read a piece of lines at a time into `fetched`, which a caller
/// that counts often keeps: memory used once is cheaper than fresh pages for every piece. With
/// `leaveUnmeasured`, a line that `wrap` (measuring nothing) can't count is handed over as
/// Unmeasured.
template <typename OnCount>
bool countLines(const text::LogText& text, std::size_t from, std::size_t to, WordWrap& wrap,
                std::size_t alwaysFits, std::string& fetched, OnCount onCount,
                bool leaveUnmeasured = false) {
  const auto count = [&](std::string_view line) {
    if (!leaveUnmeasured)
      return wrap.displayLines(line);
    try {
      return wrap.displayLines(line);
    } catch (const NeedsMeasuring&) {
      return Unmeasured;
    }
  };
  const std::size_t pieceLines = text.leftInFile() ? text.linesPerRead() : to - from;
  for (std::size_t first = from; first < to;) {
    const std::size_t end = std::min(to, first + pieceLines);
    // Offsets below are from where this piece begins. Each line's end is the next one's start, so
    // a line costs one look-up in the index. The first tab, control or non-ASCII byte at or after
    // the line, once a short line looked for it, is found for many lines at once, so a short line
    // costs a comparison more. It is looked for only up to these lines' end: another thread may
    // count the lines after them.
    const std::string_view bytes = text.linesBytes(first, end, fetched);
    const std::uint64_t base = text.lineStart(first);
    std::size_t start = 0;
    std::size_t exceptional = 0;
    bool looked = false;
    for (std::size_t line = first; line < end; ++line) {
      const std::size_t next =
          line + 1 < end ? static_cast<std::size_t>(text.lineStart(line + 1) - base) : bytes.size();
      // Where the line's bytes end, before its line break.
      const std::size_t stop =
          start + text::withoutLineBreak({bytes.data() + start, next - start}).size();
      bool measure = true;
      if (stop - start <= alwaysFits) {
        if (!looked || exceptional < start) {
          exceptional = byte_scan::nextExceptional(bytes, start, true);
          looked = true;
        }
        measure = exceptional < stop;
      }
      if (!onCount(measure ? count(bytes.substr(start, stop - start)) : 1))
        return false;
      start = next;
    }
    first = end;
  }
  return true;
}

}  // namespace

void DisplayLineCounter::reset(const QFont& font, int width) {
  font_ = font;
  width_ = width;
  workerWraps_.clear();
  wrap_ = std::make_unique<WordWrap>(font, width);
  // A line of printable ASCII whose bytes, each as wide as the widest, stay within the width
  // takes one display line whatever its bytes are. Tabs and controls (as wide as their boxes) are
  // found by the scan.
  std::int32_t widest = 1;
  for (int byte = 0x20; byte < 0x7F; ++byte)
    widest = std::max(widest, wrap_->advances().ofAscii(static_cast<unsigned char>(byte)));
  alwaysFits_ = static_cast<std::size_t>(wrap_->widthFixed() / widest);
  displayLines_.forgetFrom(0);
  provisional_.reset();
}

std::shared_ptr<WordWrap> DisplayLineCounter::makeWorkerWrap() const {
  // Qt fills a font's caches as it is used, so each worker gets a font that shares nothing. A
  // worker measures nothing: on a thread of its own, Qt would load the font's engines again
  // (fontconfig, which doesn't survive memory running out), so what needs measuring is left to
  // the thread that counts.
  auto wrap = std::make_shared<WordWrap>(unsharedCopy(font_), width_);
  wrap->measureNothing();
  return wrap;
}

std::unique_ptr<DisplayLineCounter> DisplayLineCounter::twinForCounting(std::uint64_t bytes) const {
  if (!wrap_)
    return nullptr;
  auto twin = std::make_unique<DisplayLineCounter>();
  twin->reset(unsharedCopy(font_), width_);
  twin->wrap_->takeMeasuresOf(*wrap_);
  // Its own word wrap measures on the thread it counts on (behind the view), what
  // its workers leave to it too: left to the window's thread, the lines that need measuring would
  // hold the window for seconds on a big log of words in other scripts.
  twin->threads_ = threads_;
  twin->parallelFrom_ = parallelFrom_;
  twin->sliceLines_ = sliceLines_;
  twin->startThread_ = startThread_;
  if (threads_ > 1 && bytes >= parallelFrom_) {
    for (unsigned worker = 0; worker < threads_; ++worker)
      twin->workerWraps_.push_back(twin->makeWorkerWrap());
  }
  return twin;
}

std::unique_ptr<DisplayLineCounter> DisplayLineCounter::twinContinuing(std::uint64_t bytes) const {
  std::unique_ptr<DisplayLineCounter> twin = twinForCounting(bytes);
  if (twin)
    twin->displayLines_ = displayLines_;
  return twin;
}

void DisplayLineCounter::countTailFirst(const text::LogText& text, std::size_t tailFrom,
                                        const std::function<int(std::size_t line)>& layOut) {
  provisional_.reset();
  const std::size_t counted = displayLines_.lines();
  tailFrom = std::clamp(tailFrom, counted, text.lineCount());
  std::vector<int> tail;
  std::string fetched;
  const auto keep = [&tail](int count) {
    tail.push_back(count);
    return true;
  };
  // The lines are counted a run at a time, so that their blocks are read once; a huge one is
  // laid out.
  std::size_t run = tailFrom;
  for (std::size_t line = tailFrom; layOut && line < text.lineCount(); ++line) {
    const std::uint64_t end = line + 1 < text.lineCount() ? text.lineStart(line + 1) : text.size();
    if (end - text.lineStart(line) <= wrap_->hugeLine())
      continue;
    countLines(text, run, line, *wrap_, alwaysFits_, fetched, keep);
    tail.push_back(layOut(line));
    run = line + 1;
  }
  countLines(text, run, text.lineCount(), *wrap_, alwaysFits_, fetched, keep);
  provisional_.emplace(counted, displayLines_.total(), tailFrom, tail);
}

bool DisplayLineCounter::takeCountBeforeTail(DisplayLineCounter&& twin, int limit) {
  const std::vector<int> tail = provisional_ ? provisional_->tailCounts() : std::vector<int>{};
  const bool counted = provisional_ && twin.displayLines_.lines() == provisional_->tailFrom();
  displayLines_ = std::move(twin.displayLines_);
  provisional_.reset();
  if (!counted)
    return true;
  const auto most = static_cast<std::uint64_t>(limit);
  for (const int count : tail) {
    if (!displayLines_.add(static_cast<std::uint64_t>(count), most))
      return false;
  }
  return true;
}

void DisplayLineCounter::settle(const text::LogText& text, std::size_t from, std::size_t to) {
  if (!provisional_)
    return;
  to = std::min(to, text.lineCount());
  while (from < to && !provisional_->guessed(from))
    ++from;
  while (to > from && !provisional_->guessed(to - 1))
    --to;
  if (from >= to)
    return;
  std::string fetched;
  std::size_t line = from;
  countLines(text, from, to, *wrap_, alwaysFits_, fetched, [&](int count) {
    provisional_->settle(line++, count);
    return true;
  });
}

void DisplayLineCounter::forgetFrom(std::size_t from) {
  provisional_.reset();
  displayLines_.forgetFrom(from);
}

bool DisplayLineCounter::countRest(const text::LogText& text, int limit, std::size_t end) {
  // Lines numbered for now are counted elsewhere: the count taken from there replaces them.
  if (provisional_)
    return true;
  const auto most = static_cast<std::uint64_t>(limit);
  const std::size_t lines = std::min(text.lineCount(), end);
  const std::size_t from = displayLines_.lines();
  if (from >= lines)
    return true;
  const auto add = [&](int count) {
    if (stop_ != nullptr && stop_->load(std::memory_order_relaxed))
      return false;
    return displayLines_.add(static_cast<std::uint64_t>(count), most);
  };
  if (threads_ < 2 || text.size() - text.lineStart(from) < parallelFrom_) {
    std::string fetched;
    return countLines(text, from, lines, *wrap_, alwaysFits_, fetched, add);
  }
  return countSpread(text, from, lines, add);
}

template <typename Add>
bool DisplayLineCounter::countSpread(const text::LogText& text, std::size_t from, std::size_t lines,
                                     Add add) {
  // A text whose bytes stay in the file is counted in slices of one read or more.
  const std::size_t sliceLines =
      text.leftInFile() ? std::max(sliceLines_, text.linesPerRead()) : sliceLines_;
  // The first slice here: the words it shapes are the ones the workers start with.
  const std::size_t warm = std::min(lines, from + sliceLines);
  std::string fetched;
  if (!countLines(text, from, warm, *wrap_, alwaysFits_, fetched, add))
    return false;
  from = warm;
  if (from == lines)
    return true;

  // Many lines: worker threads count slices of them in turn, each with a word wrap of its own
  // (the same font and width give the same breaks), and this thread adds the counts in order as
  // slices come in. The text is only read meanwhile.
  const std::size_t sliceCount = (lines - from + sliceLines - 1) / sliceLines;
  const unsigned workerCount = static_cast<unsigned>(std::min<std::size_t>(threads_, sliceCount));
  // Each worker's word wrap is made here, not on the worker: making one measures its font, which
  // is Qt's font code, and that is not to run on the workers. A twin has them made already, on
  // the thread its original lives on.
  while (workerWraps_.size() < workerCount)
    workerWraps_.push_back(makeWorkerWrap());
  // Given here too, before the workers start: this thread measures the lines they leave to it.
  for (unsigned worker = 0; worker < workerCount; ++worker)
    workerWraps_[worker]->takeMeasuresOf(*wrap_);
  const auto makeCounter = [&](unsigned worker) -> spread_count::SliceCounter {
    std::shared_ptr<WordWrap> wrap = workerWraps_[worker];
    auto fetched = std::make_shared<std::string>();
    return [&, wrap, fetched](std::size_t slice, std::vector<int>& counts) {
      const std::size_t begin = from + slice * sliceLines;
      countLines(
          text, begin, std::min(lines, begin + sliceLines), *wrap, alwaysFits_, *fetched,
          [&counts](int count) {
            counts.push_back(count);
            return true;
          },
          true);
    };
  };
  // The lines a worker left are counted here, where measuring is allowed.
  std::size_t next = from;  // the line the next count added is of
  std::string refetched;
  const auto addSlice = [&](const std::vector<int>& counts) {
    for (int count : counts) {
      if (count == Unmeasured) {
        count =
            wrap_->displayLines(text::withoutLineBreak(text.linesBytes(next, next + 1, refetched)));
        ++measuredForWorkers_;
      }
      ++next;
      if (!add(count))
        return false;
    }
    return true;
  };
  switch (spread_count::run(sliceCount, workerCount, makeCounter, addSlice, startThread_)) {
    case spread_count::Outcome::Counted:
      return true;
    case spread_count::Outcome::StoppedByAdd:
      return false;
    case spread_count::Outcome::NoThreads:
      break;
  }
  return countLines(text, from, lines, *wrap_, alwaysFits_, fetched, add);
}
