/*
 * Runs one search or one count on a worker thread and keeps its latest tally, or what it threw,
 * under a mutex for the window's thread to read. The constructor used decides which: kept_ is set
 * only for a count, and search() branches on it. Results come in through the listener, which
 * stores each tally and wakes the window only for some.
 */
#include "shell/find/search_behind.h"

// work_ is initialised last, so its thread finds the other members already built.
SearchBehind::SearchBehind(const text::LogText& text, const FindQuery& query, FindPosition from,
                           FindDirection direction, bool fromIncluded, SearchProgress progress,
                           Wake wake, const spread_count::StartThread& start)
    : text_(text),
      query_(query),
      from_(from),
      direction_(direction),
      fromIncluded_(fromIncluded),
      progress_(std::move(progress)),
      wake_(std::move(wake)),
      work_([this](const std::atomic<bool>& stop) { search(stop); }, start) {}

SearchBehind::SearchBehind(const text::LogText& text, const FindQuery& query, ChunkCounts kept,
                           std::size_t firstLine, Wake wake, const spread_count::StartThread& start)
    : text_(text),
      query_(query),
      direction_(FindDirection::Older),
      fromIncluded_(false),
      kept_(Kept{std::move(kept), firstLine}),
      wake_(std::move(wake)),
      work_([this](const std::atomic<bool>& stop) { search(stop); }, start) {}

void SearchBehind::search(const std::atomic<bool>& stop) {
  try {
    const SearchOptions options{.listener = &listener_,
                                .stop = &stop,
                                .fromIncluded = fromIncluded_,
                                .progress = kept_ ? nullptr : &progress_};
    if (kept_)
      countFrom(text_, query_, kept_->counts, kept_->firstLine, options);
    else
      searchText(text_, query_, from_, direction_, options);
  } catch (...) {
    {
      // The lock ends before the wake, because a wake that called tally() or failure() would
      // otherwise wait for a mutex its own thread holds.
      const std::lock_guard lock(mutex_);
      failure_ = std::current_exception();
    }
    wakeUp();
  }
}

SearchTally SearchBehind::tally() const {
  const std::lock_guard lock(mutex_);
  return tally_;
}

std::exception_ptr SearchBehind::failure() const {
  const std::lock_guard lock(mutex_);
  return failure_;
}

void SearchBehind::Listener::tallied(const SearchTally& tally) {
  bool news = false;
  {
    const std::lock_guard lock(owner_.mutex_);
    // Compared with the tally before it is replaced, so a match wakes the window once, when it
    // first appears. A match known in one chunk and completion in a later one give two wakes; both
    // in the same tally give one.
    news = tally.complete || (tally.match && !owner_.tally_.match);
    owner_.tally_ = tally;
  }
  if (news)
    owner_.wakeUp();
}
