#pragma once

#include <exception>
#include <functional>
#include <mutex>
#include <optional>

#include "shell/find/search_progress.h"
#include "shell/find/text_search.h"
#include "shell/text_area/work_behind.h"

/// A search of a text on a thread of its own, while the window goes on: the window's thread looks
/// at what it found so far whenever it likes (a timer), and ends it at once when it is no longer
/// wanted, another letter typed, say. The text is only read meanwhile: whoever changes it stops
/// the search first, and starts a new one on the new text.
class SearchBehind {
 public:
  /// Called on the search's thread when there is news the window wants at once: the match is
  /// known, or the search has ended on its own (complete or failed). It must only hand the news
  /// over (post an event, say): the window looks at the tally itself.
  using Wake = std::function<void()>;

  /// Starts searching `text`, which must outlive the search or see it stopped first. Throws
  /// std::system_error when no thread can be started.
  /// Goes on from `progress` when a search of the same bytes, query, place and way made it.
  SearchBehind(const text::LogText& text, const FindQuery& query, FindPosition from,
               FindDirection direction, bool fromIncluded = false, SearchProgress progress = {},
               Wake wake = {}, const spread_count::StartThread& start = spread_count::startThread);

  /// Counts `query` in `text` beside the window as countFrom does, keeping `kept`'s counts of the
  /// chunks before line `firstLine`. Throws std::system_error when no thread can be started.
  SearchBehind(const text::LogText& text, const FindQuery& query, ChunkCounts kept,
               std::size_t firstLine, Wake wake = {},
               const spread_count::StartThread& start = spread_count::startThread);

  /// What the search found so far; complete once it has ended looking through the whole text.
  SearchTally tally() const;
  /// Whether the search has ended: complete, stopped or failed.
  bool ended() const { return work_.ended(); }
  /// What the search threw (text::FileChanged: the file no longer holds the bytes), once ended.
  std::exception_ptr failure() const;
  /// Stops the search and waits for its thread, at the latest after the chunk it is in.
  void stop() { work_.stop(); }
  /// How far the search went, once stopped (a count from a line on keeps none).
  const SearchProgress& progress() {
    stop();
    return progress_;
  }

 private:
  class Listener : public SearchListener {
   public:
    explicit Listener(SearchBehind& owner) : owner_(owner) {}
    void tallied(const SearchTally& tally) override;

   private:
    SearchBehind& owner_;
  };

  /// What a count keeps from the count before: its chunks before line `firstLine`.
  struct Kept {
    ChunkCounts counts;
    std::size_t firstLine = 0;
  };

  void search(const std::atomic<bool>& stop);
  void wakeUp() const {
    if (wake_)
      wake_();
  }

  const text::LogText& text_;
  const FindQuery query_;
  const FindPosition from_;
  const FindDirection direction_;
  const bool fromIncluded_;
  /// Only counting, from the chunk that holds its first line on.
  const std::optional<Kept> kept_;
  /// Written by the search's thread alone, read once it has ended.
  SearchProgress progress_;
  mutable std::mutex mutex_;
  SearchTally tally_;
  std::exception_ptr failure_;
  const Wake wake_;
  Listener listener_{*this};
  /// Last, so that its thread ends before anything it uses goes.
  WorkBehind work_;
};
