#include "shell/text_area/work_behind.h"

#include <utility>

WorkBehind::WorkBehind(Work work, std::function<void()> ended,
                       const spread_count::StartThread& start) {
  thread_ = start([this, work = std::move(work), ended = std::move(ended)] {
    // Told however the work ends, also when it throws past its own catch.
    struct Ending {
      std::atomic<bool>& flag;
      const std::function<void()>& ended;
      ~Ending() {
        flag.store(true, std::memory_order_release);
        if (ended)
          ended();
      }
    } ending{ended_, ended};
    work(stop_);
  });
}

void WorkBehind::stop() {
  stop_.store(true, std::memory_order_relaxed);
  if (thread_.joinable())
    thread_.join();
}
