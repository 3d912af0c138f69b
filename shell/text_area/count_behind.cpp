/*
 * Runs the twin's count on another thread and gives the twin back with the outcome once that
 * thread is done.
 */
#include "shell/text_area/count_behind.h"

#include <utility>

CountBehind::CountBehind(const text::LogText& text, std::size_t end,
                         std::unique_ptr<DisplayLineCounter> twin, int limit,
                         const spread_count::StartThread& start)
    : result_{std::move(twin), false, false, nullptr},
      work_(
          [this, &text, end, limit](const std::atomic<bool>& stop) {
            result_.counted->stopWhenSet(&stop);
            try {
              const bool withinCapacity = result_.counted->countRest(text, limit, end);
              // countRest returns false when stopped as well as past the limit, so this flag tells
              // the two apart.
              const bool stopped = stop.load(std::memory_order_relaxed);
              result_.complete = withinCapacity && !stopped;
              result_.beyondCapacity = !withinCapacity && !stopped;
            } catch (...) {
              result_.failure = std::current_exception();
            }
            // The twin is handed on in the result and must not keep this run's flag.
            result_.counted->stopWhenSet(nullptr);
          },
          start) {}

CountBehind::Result CountBehind::stop() {
  // The thread may write result_ until this returns.
  work_.stop();
  return std::move(result_);
}
