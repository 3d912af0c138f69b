#pragma once

#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

/// Counts slices of a long list on worker threads and hands the counts to the calling thread in
/// order, one slice after another. Knows nothing of what is counted.
namespace spread_count {

/// Appends the counts of one slice, by its number, to a list.
using SliceCounter = std::function<void(std::size_t slice, std::vector<int>& counts)>;
/// Makes what worker `worker` counts its slices with; called on that worker's thread.
using MakeSliceCounter = std::function<SliceCounter(unsigned worker)>;
/// Takes the next slice's counts, in order; false stops the count.
using AddCounts = std::function<bool(const std::vector<int>& counts)>;
/// Starts a thread running `body`; throws (std::system_error, std::bad_alloc) when it can't.
using StartThread = std::function<std::jthread(std::function<void()> body)>;

enum class Outcome {
  Counted,       ///< every slice's counts were added
  StoppedByAdd,  ///< `add` returned false
  NoThreads,     ///< a worker thread couldn't be started, whatever it threw: nothing was added
};

/// Starts a thread the usual way.
std::jthread startThread(std::function<void()> body);

/// Counts `sliceCount` slices on `workerCount` threads, worker w taking slices w, w + workerCount…,
/// and adds their counts in order on the calling thread. Returns once every thread is joined.
/// Rethrows what a worker or `add` threw, after stopping and joining every worker.
Outcome run(std::size_t sliceCount, unsigned workerCount, const MakeSliceCounter& makeCounter,
            const AddCounts& add, const StartThread& start = startThread);

}  // namespace spread_count
