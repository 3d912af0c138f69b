#include "shell/text_area/spread_count.h"

#include <atomic>
#include <climits>
#include <exception>
#include <mutex>
#include <system_error>

// The workers and the calling thread meet through two kinds of atomics: each slot of a small ring
// says which slice it holds, and one counter says how many slices were added, which tells a worker
// whether the slot for its next slice is free. A wait on an atomic ends only when its value
// changes; a notify that leaves the value as it was wakes nobody for good. So every stop writes a
// value that no running count ever gives, and nothing writes over it: the counter becomes Stopped,
// and a failing worker marks every slot Failed. Whoever waits sees the change, whenever the stop
// comes.

namespace spread_count {
namespace {

/// In `added`: the count is over, whatever was added.
constexpr std::size_t Stopped = SIZE_MAX;
/// In a slot: not filled yet, or a worker failed.
constexpr std::size_t Empty = SIZE_MAX;
constexpr std::size_t Failed = SIZE_MAX - 1;

// Each on cache lines of its own, so that a worker filling one doesn't slow the others.
struct alignas(64) Slot {
  std::vector<int> counts;
  std::atomic<std::size_t> filled{Empty};  // which slice the counts are of
};

}  // namespace

std::jthread startThread(std::function<void()> body) {
  return std::jthread(std::move(body));
}

Outcome run(std::size_t sliceCount, unsigned workerCount, const MakeSliceCounter& makeCounter,
            const AddCounts& add, const StartThread& start) {
  // A worker stays at most a ring's length of slices ahead of what was added.
  std::vector<Slot> ring(2 * static_cast<std::size_t>(workerCount));
  std::atomic<std::size_t> added{0};  // slices added so far, or Stopped
  std::exception_ptr failure;         // what a worker threw first, if one did
  std::mutex failureMutex;
  const auto stopWorkers = [&added] {
    added = Stopped;
    added.notify_all();
  };

  const auto work = [&](unsigned worker) {
    try {
      const SliceCounter count = makeCounter(worker);
      std::vector<int> counts;
      for (std::size_t slice = worker; slice < sliceCount; slice += workerCount) {
        // The slot is free once the slice it held before has been added.
        std::size_t done = added;
        for (; done != Stopped && done + ring.size() <= slice; done = added)
          added.wait(done);
        if (done == Stopped)
          return;
        counts.clear();
        count(slice, counts);
        Slot& slot = ring[slice % ring.size()];
        slot.counts.swap(counts);
        // A slot marked Failed stays so, or the calling thread could wait on it for good.
        std::size_t before = slot.filled;
        if (before == Failed || !slot.filled.compare_exchange_strong(before, slice))
          return;
        slot.filled.notify_all();
      }
    } catch (...) {
      // Out of memory, most likely: the count fails as a whole, in the calling thread.
      {
        const std::lock_guard lock(failureMutex);
        if (!failure)
          failure = std::current_exception();
      }
      stopWorkers();
      for (Slot& slot : ring) {
        slot.filled = Failed;
        slot.filled.notify_all();
      }
    }
  };

  // Declared last: leaving the function joins the threads before what they use goes away.
  std::vector<std::jthread> workers;
  const auto joinWorkers = [&] {
    stopWorkers();
    workers.clear();
  };
  Outcome outcome = Outcome::Counted;
  try {
    try {
      for (unsigned worker = 0; worker < workerCount; ++worker)
        workers.push_back(start([&work, worker] { work(worker); }));
    } catch (...) {
      // The machine has no thread to spare (std::system_error), or not even the memory to say
      // what a thread is to run (std::bad_alloc): the caller counts on its own.
      joinWorkers();
      return Outcome::NoThreads;
    }
    for (std::size_t slice = 0; slice < sliceCount; ++slice) {
      Slot& slot = ring[slice % ring.size()];
      std::size_t filled = slot.filled;
      for (; filled != slice && filled != Failed; filled = slot.filled)
        slot.filled.wait(filled);
      if (filled == Failed)
        break;
      if (!add(slot.counts)) {
        outcome = Outcome::StoppedByAdd;
        break;
      }
      // Never undoes a stop a failing worker wrote meanwhile.
      std::size_t expected = slice;
      added.compare_exchange_strong(expected, slice + 1);
      added.notify_all();
    }
  } catch (...) {
    joinWorkers();
    throw;
  }
  joinWorkers();
  if (failure)
    std::rethrow_exception(failure);
  return outcome;
}

}  // namespace spread_count
