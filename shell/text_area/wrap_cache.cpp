#include "shell/text_area/wrap_cache.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string_view>
#include <thread>

#include "shell/text_area/byte_scan.h"

// Most lines are counted from their bytes alone, with a table of advances; only the few others
// are decoded and laid out with the font. Short ASCII lines aren't measured at all: a log of
// counters or readings is counted at the speed its line starts can be read.

namespace {

// A screenful of lines needs a few dozen layouts; beyond this many the cache starts over, but for
// huge lines.
constexpr std::size_t MaxLayouts = 2048;

/// A font like `font` that shares nothing with it, so that another thread may use it.
QFont unsharedCopy(const QFont& font) {
  QFont copy;
  copy.fromString(font.toString());
  return copy;
}

/// Counts the display lines of lines [`from`, `to`) of `text` with `wrap`, handing each count to
/// `onCount` in order until it returns false; returns whether every line was handed over.
template <typename OnCount>
bool countLines(const text::LogText& text, std::size_t from, std::size_t to, WordWrap& wrap,
                std::size_t alwaysFits, OnCount onCount) {
  const std::string_view bytes = text.bytes();
  const std::size_t lines = text.lineCount();
  // Each line's end is the next one's start, so a line costs one look-up in the index. The first
  // tab or non-ASCII byte at or after the line, once a short line looked for it, is found for
  // many lines at once, so a short line costs a comparison more.
  std::size_t start = text.lineStart(from);
  // Looked for only up to these lines' end: another thread may count the lines after them.
  const std::string_view scanned = bytes.substr(0, to < lines ? text.lineStart(to) : bytes.size());
  std::size_t exceptional = 0;
  bool looked = false;
  for (std::size_t line = from; line < to; ++line) {
    const std::size_t next = line + 1 < lines ? text.lineStart(line + 1) : bytes.size();
    std::size_t end = next;  // where the line's bytes end, before its line break
    if (end > start && (bytes[end - 1] == '\n' || bytes[end - 1] == '\r'))
      end -= end - 1 > start && bytes[end - 1] == '\n' && bytes[end - 2] == '\r' ? 2 : 1;
    bool measure = true;
    if (end - start <= alwaysFits) {
      if (!looked || exceptional < start) {
        exceptional = byte_scan::nextExceptional(scanned, start, true);
        looked = true;
      }
      measure = exceptional < end;
    }
    if (!onCount(measure ? wrap.displayLines(bytes.substr(start, end - start)) : 1))
      return false;
    start = next;
  }
  return true;
}

}  // namespace

void WrapCache::reset(const QFont& font, int width) {
  font_ = font;
  width_ = width;
  wrap_ = std::make_unique<WordWrap>(font, width);
  // A line of ASCII without tabs whose bytes, each as wide as the widest, stay within the width
  // takes one display line whatever its bytes are.
  std::int32_t widest = 1;
  for (int byte = 0; byte < 0x80; ++byte) {
    if (byte != '\t')
      widest = std::max(widest, wrap_->advances().ofAscii(static_cast<unsigned char>(byte)));
  }
  alwaysFits_ = static_cast<std::size_t>(wrap_->widthFixed() / widest);
  displayLines_.forgetFrom(0);
  layouts_.clear();
}

void WrapCache::forgetFrom(std::size_t from) {
  displayLines_.forgetFrom(from);
  std::erase_if(layouts_, [from](const auto& entry) { return entry.first >= from; });
}

bool WrapCache::countRest(const text::LogText& text, int limit) {
  const auto most = static_cast<std::uint64_t>(limit);
  const std::size_t lines = text.lineCount();
  const std::size_t from = displayLines_.lines();
  if (from >= lines)
    return true;
  const auto add = [&](int count) {
    return displayLines_.add(static_cast<std::uint64_t>(count), most);
  };
  if (threads_ < 2 || text.bytes().size() - text.lineStart(from) < parallelFrom_)
    return countLines(text, from, lines, *wrap_, alwaysFits_, add);
  return countSpread(text, from, add);
}

template <typename Add>
bool WrapCache::countSpread(const text::LogText& text, std::size_t from, Add add) {
  // The first slice here: the words it shapes are the ones the workers start with.
  const std::size_t lines = text.lineCount();
  const std::size_t warm = std::min(lines, from + sliceLines_);
  if (!countLines(text, from, warm, *wrap_, alwaysFits_, add))
    return false;
  from = warm;
  if (from == lines)
    return true;

  // Many lines: worker threads count slices of them in turn, each with a word wrap of its own
  // (the same font and width give the same breaks), and this thread adds the counts in order as
  // slices come in. The text is only read meanwhile. A worker stays at most a few slices ahead.
  const std::size_t sliceCount = (lines - from + sliceLines_ - 1) / sliceLines_;
  const unsigned workerCount = static_cast<unsigned>(std::min<std::size_t>(threads_, sliceCount));
  constexpr std::size_t Failed = SIZE_MAX - 1;
  // Each on cache lines of its own, so that a worker filling one doesn't slow the others.
  struct alignas(64) Slot {
    std::vector<int> counts;
    std::atomic<std::size_t> filled{SIZE_MAX};  // which slice the counts are of; or Failed
  };
  std::vector<Slot> ring(2 * workerCount);
  std::atomic<std::size_t> added{0};  // slices added so far
  std::atomic<bool> stop{false};
  // Qt fills a font's caches as it is used, so each worker gets a font that shares nothing.
  std::vector<QFont> fonts;
  for (unsigned worker = 0; worker < workerCount; ++worker)
    fonts.push_back(unsharedCopy(font_));
  std::exception_ptr failure;  // what a worker threw, if one did
  std::mutex failureMutex;
  const auto work = [&](unsigned worker) {
    std::size_t slice = worker;
    try {
      WordWrap wrap(fonts[worker], width_);
      wrap.takeMeasuresOf(*wrap_);  // only read meanwhile: this thread just adds counts
      std::vector<int> counts;
      for (; slice < sliceCount && !stop; slice += workerCount) {
        Slot& slot = ring[slice % ring.size()];
        // The slot is free once the slice it held before has been added.
        for (std::size_t done = added; done + ring.size() <= slice && !stop; done = added)
          added.wait(done);
        if (stop)
          return;
        counts.clear();
        const std::size_t begin = from + slice * sliceLines_;
        countLines(text, begin, std::min(lines, begin + sliceLines_), wrap, alwaysFits_,
                   [&](int count) {
                     counts.push_back(count);
                     return true;
                   });
        slot.counts.swap(counts);
        slot.filled = slice;
        slot.filled.notify_all();
      }
    } catch (...) {
      // Out of memory, most likely: the count fails as a whole, in the calling thread.
      const std::lock_guard lock(failureMutex);
      failure = std::current_exception();
      stop = true;
      added.notify_all();
      // Wakes the calling thread, whichever slice it waits for.
      for (Slot& slot : ring) {
        slot.filled = Failed;
        slot.filled.notify_all();
      }
    }
  };
  bool complete = true;
  {
    std::vector<std::jthread> workers;
    const auto stopWorkers = [&] {
      stop = true;
      added.notify_all();
      workers.clear();  // joins them
    };
    for (unsigned worker = 0; worker < workerCount; ++worker)
      workers.emplace_back(work, worker);
    try {
      for (std::size_t slice = 0; slice < sliceCount && complete && !stop; ++slice) {
        Slot& slot = ring[slice % ring.size()];
        for (std::size_t filled = slot.filled; filled != slice && !stop; filled = slot.filled)
          slot.filled.wait(filled);
        if (stop)
          break;
        for (const int count : slot.counts) {
          if (!add(count)) {
            complete = false;
            break;
          }
        }
        added = slice + 1;
        added.notify_all();
      }
    } catch (...) {
      stopWorkers();
      throw;
    }
    stopWorkers();
  }
  if (failure)
    std::rethrow_exception(failure);
  return complete;
}

const LineLayout& WrapCache::layout(const text::LogText& text, std::size_t line) {
  const auto known = layouts_.find(line);
  if (known != layouts_.end())
    return known->second;
  if (layouts_.size() >= MaxLayouts) {
    // Laying out a huge line again costs its whole length, a screenful of others next to nothing:
    // only the others start over.
    std::erase_if(layouts_, [](const auto& entry) { return entry.second.windowStarts.empty(); });
    if (layouts_.size() >= MaxLayouts)
      layouts_.clear();
  }
  // A huge line decodes its characters when they are asked for, from where its bytes are then.
  return layouts_
      .emplace(line, wrap_->layOut(text.line(line), [&text, line] { return text.line(line); }))
      .first->second;
}
