#include "shell/text_area/spread_count.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <new>
#include <random>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using spread_count::Outcome;

// A hung count can't be joined or cancelled: the test binary ends with a message instead.
template <typename Body>
auto finishing(Body body) {
  auto result = std::async(std::launch::async, std::move(body));
  if (result.wait_for(60s) != std::future_status::ready) {
    std::fprintf(stderr, "The count hangs.\n");
    std::abort();
  }
  return result.get();
}

// Slice s holds lines 3s, 3s + 1 and 3s + 2, each counting its own number.
spread_count::MakeSliceCounter numbering() {
  return [](unsigned) {
    return [](std::size_t slice, std::vector<int>& counts) {
      for (int line = 0; line < 3; ++line)
        counts.push_back(static_cast<int>(3 * slice) + line);
    };
  };
}

/// Waits until `flag` is set, then a little longer, so that the workers come to their waits.
void settleAfter(const std::atomic<bool>& flag) {
  while (!flag)
    std::this_thread::yield();
  std::this_thread::sleep_for(20ms);
}

TEST(SpreadCountThreadsTest, AddsEverySlicesCountsInOrderWhateverTheWorkers) {
  for (const unsigned workers : {1u, 2u, 3u, 4u}) {
    for (const std::size_t slices :
         {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{500}}) {
      SCOPED_TRACE(testing::Message() << workers << " workers, " << slices << " slices");
      std::vector<int> added;
      const Outcome outcome = finishing([&] {
        return spread_count::run(slices, workers, numbering(), [&](const std::vector<int>& counts) {
          added.insert(added.end(), counts.begin(), counts.end());
          return true;
        });
      });
      EXPECT_EQ(outcome, Outcome::Counted);
      ASSERT_EQ(added.size(), 3 * slices);
      for (std::size_t line = 0; line < added.size(); ++line)
        ASSERT_EQ(added[line], static_cast<int>(line));
    }
  }
}

// Two workers fill the ring of four slots while the first slice's add waits, and then wait for
// room. Whatever stops the count then, each wait must end.
TEST(SpreadCountThreadsTest, AStopWhileWorkersWaitForRoomEndsEveryWait) {
  struct Case {
    const char* name;
    bool addStops;
    bool addThrows;
  };
  for (const Case stop :
       {Case{"the add stops the count", true, false}, Case{"the add throws", false, true}}) {
    SCOPED_TRACE(stop.name);
    std::atomic<bool> ringFull{false};
    const auto counting = [&](unsigned) {
      return [&](std::size_t slice, std::vector<int>& counts) {
        counts.push_back(1);
        if (slice == 3)
          ringFull = true;
      };
    };
    std::size_t addedSlices = 0;
    const auto run = [&] {
      return spread_count::run(100, 2, counting, [&](const std::vector<int>&) {
        settleAfter(ringFull);
        if (stop.addThrows)
          throw std::bad_alloc();
        return ++addedSlices < 1;
      });
    };
    if (stop.addThrows) {
      EXPECT_THROW(finishing(run), std::bad_alloc);
    } else {
      EXPECT_EQ(finishing(run), Outcome::StoppedByAdd);
      EXPECT_EQ(addedSlices, 1u);
    }
  }
}

// The first slice fails once the other worker has filled its slots and waits for room: nothing
// was added, so only the stop can end its wait.
TEST(SpreadCountThreadsTest, AWorkerThatThrowsEndsTheCountWithItsErrorWhileTheOtherWaitsForRoom) {
  std::atomic<bool> otherWaits{false};
  const auto counting = [&](unsigned) {
    return [&](std::size_t slice, std::vector<int>& counts) {
      if (slice == 3)
        otherWaits = true;  // worker 1 has slices 1 and 3 and waits for room for 5
      if (slice == 0) {
        settleAfter(otherWaits);
        throw std::runtime_error("Zu wenig Arbeitsspeicher");
      }
      counts.push_back(1);
    };
  };
  bool anyAdded = false;
  const auto run = [&] {
    return spread_count::run(100, 2, counting, [&](const std::vector<int>&) {
      anyAdded = true;
      return true;
    });
  };
  EXPECT_THROW(finishing(run), std::runtime_error);
  EXPECT_FALSE(anyAdded);
}

// No thread to spare, or no memory even to say what a thread is to run.
TEST(SpreadCountThreadsTest, AThreadThatCantStartLeavesTheCountToTheCaller) {
  const std::vector<std::pair<const char*, std::function<void()>>> failures = {
      {"no thread",
       [] {
         throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
       }},
      {"no memory", [] { throw std::bad_alloc(); }},
  };
  for (const auto& [name, fail] : failures) {
    SCOPED_TRACE(name);
    unsigned started = 0;
    const auto secondFails = [&](std::function<void()> body) {
      if (++started == 2)
        fail();
      return std::jthread(std::move(body));
    };
    bool anyAdded = false;
    const Outcome outcome = finishing([&] {
      return spread_count::run(
          100, 3, numbering(),
          [&](const std::vector<int>&) {
            anyAdded = true;
            return true;
          },
          secondFails);
    });
    EXPECT_EQ(outcome, Outcome::NoThreads);
    EXPECT_FALSE(anyAdded);
  }
}

// The stops above again, without pauses: every interleaving the scheduler picks must end.
TEST(SpreadCountThreadsTest, StopsAtRandomPointsAlwaysEnd) {
  std::mt19937 random(26);
  for (int round = 0; round < 400; ++round) {
    const unsigned workers = 2 + random() % 3;
    const std::size_t stopAt = random() % 40;
    const int how =
        static_cast<int>(random() % 3);  // the add stops, the add throws, a worker throws
    SCOPED_TRACE(testing::Message() << "round " << round);
    const auto counting = [&](unsigned) {
      return [&](std::size_t slice, std::vector<int>& counts) {
        if (how == 2 && slice == stopAt)
          throw std::bad_alloc();
        counts.push_back(1);
      };
    };
    std::size_t added = 0;
    const auto run = [&] {
      return spread_count::run(40, workers, counting, [&](const std::vector<int>&) {
        if (added == stopAt && how == 1)
          throw std::bad_alloc();
        return ++added <= stopAt || how != 0;
      });
    };
    if (how == 0)
      EXPECT_EQ(finishing(run), Outcome::StoppedByAdd);
    else
      EXPECT_THROW(finishing(run), std::bad_alloc);
  }
}

}  // namespace
