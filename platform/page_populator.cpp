#include "platform/page_populator.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <system_error>

// On virtual machines, the first write to a page the process never had costs far more than the
// copy that fills it: the kernel clears it, and the host may have to back it first. Reading a log
// of many GB into fresh memory spent two thirds of its time there, on the one thread that reads.
// A second thread that takes the pages just ahead of the reader halves that wait.

namespace platform {
namespace {

/// Pages are taken this many bytes at a time.
constexpr std::size_t Step = std::size_t{32} << 20;

}  // namespace

PagePopulator::PagePopulator(char* data, std::size_t from, std::size_t to, std::size_t written,
                             const StartThread& start)
    : written_(written), populatedTo_(from) {
#ifdef MADV_POPULATE_WRITE
  try {
    thread_ = start([this, data, from, to] { run(data, from, to); });
  } catch (...) {
    // Only a help: a read that can't have it goes on without, whether the thread couldn't be
    // started (std::system_error) or memory ran out before (std::bad_alloc).
  }
#else
  (void)data;
  (void)from;
  (void)to;
  (void)start;
#endif
}

void PagePopulator::stop() {
  stop_.store(true);
  // Wakes the thread if it waits for the writer: it waits for another value.
  written(SIZE_MAX);
  if (thread_.joinable())
    thread_.join();
}

void PagePopulator::run(char* data, std::size_t from, std::size_t to) {
#ifdef MADV_POPULATE_WRITE
  for (std::size_t at = from; at < to && !stop_.load();) {
    const std::size_t written = written_.load(std::memory_order_relaxed);
    if (at > Lead && at - Lead > written) {
      written_.wait(written);
      continue;
    }
    const std::size_t length = std::min(Step, to - at);
    // Pages already there are left as they are, so the writer may be filling them meanwhile.
    if (::madvise(data + at, length, MADV_POPULATE_WRITE) != 0)
      return;  // not supported, or no memory for it: the writer takes its pages itself
    at += length;
    populatedTo_.store(at);
  }
#else
  (void)data;
  (void)from;
  (void)to;
#endif
}

}  // namespace platform
