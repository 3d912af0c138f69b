#include "shell/text_area/count_behind.h"

#include <utility>

CountBehind::CountBehind(const text::LogText& text, std::unique_ptr<WrapCache> twin, int limit,
                         std::function<void()> ended, const spread_count::StartThread& start) {
  result_.counted = std::move(twin);
  result_.counted->stopWhenSet(&stop_);
  thread_ = start([this, &text, limit, ended = std::move(ended)] {
    // Told however the count ends, also when the body throws past its catch.
    struct Ending {
      CountBehind& count;
      const std::function<void()>& ended;
      ~Ending() {
        count.ended_.store(true, std::memory_order_release);
        if (ended)
          ended();
      }
    } ending{*this, ended};
    try {
      const bool withinCapacity = result_.counted->countRest(text, limit);
      const bool stopped = stop_.load(std::memory_order_relaxed);
      result_.complete = withinCapacity && !stopped;
      result_.beyondCapacity = !withinCapacity && !stopped;
    } catch (...) {
      result_.failure = std::current_exception();
    }
  });
}

CountBehind::~CountBehind() {
  stop_.store(true, std::memory_order_relaxed);
}

CountBehind::Result CountBehind::stop() {
  stop_.store(true, std::memory_order_relaxed);
  if (thread_.joinable())
    thread_.join();
  result_.counted->stopWhenSet(nullptr);
  return std::move(result_);
}
