#include "shell/find/search_behind.h"

SearchBehind::SearchBehind(const text::LogText& text, const FindQuery& query, FindPosition from,
                           FindDirection direction, bool fromIncluded,
                           const spread_count::StartThread& start)
    : text_(text),
      query_(query),
      from_(from),
      direction_(direction),
      fromIncluded_(fromIncluded),
      work_(
          [this](const std::atomic<bool>& stop) {
            try {
              searchText(text_, query_, from_, direction_,
                         {.listener = &listener_, .stop = &stop, .fromIncluded = fromIncluded_});
            } catch (...) {
              const std::lock_guard lock(mutex_);
              failure_ = std::current_exception();
            }
          },
          start) {}

SearchTally SearchBehind::tally() const {
  const std::lock_guard lock(mutex_);
  return tally_;
}

std::exception_ptr SearchBehind::failure() const {
  const std::lock_guard lock(mutex_);
  return failure_;
}

void SearchBehind::Listener::tallied(const SearchTally& tally) {
  const std::lock_guard lock(owner_.mutex_);
  owner_.tally_ = tally;
}
