#include "shell/text_area/work_behind.h"

#include <utility>

WorkBehind::WorkBehind(Work work, const spread_count::StartThread& start) {
  thread_ = start([this, work = std::move(work)] {
    // Told however the work ends, also when it throws past its own catch.
    struct Ending {
      std::atomic<bool>& flag;
      ~Ending() { flag.store(true, std::memory_order_release); }
    } ending{ended_};
    work(stop_);
  });
}

void WorkBehind::stop() {
  stop_.store(true, std::memory_order_relaxed);
  if (thread_.joinable())
    thread_.join();
}
