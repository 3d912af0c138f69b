/*
 * Checks the yes-or-no rule for granting memory on both sides of its boundaries, and of the
 * estimate for lines only that it is above zero and which way it grows, so its exact figures may
 * change freely.
 */
#include "text/read_limits.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace text {
namespace {

constexpr std::uint64_t MiB = std::uint64_t{1} << 20;

TEST(ReadLimitsTest, MemoryIsGrantedWhenSmallOrWhenTheReserveStaysFree) {
  struct Case {
    const char* what;
    std::uint64_t needed;
    std::uint64_t available;
    bool granted;
  };
  // Rows two to five sit one byte either side of a limit: of 16 MiB, 1 MiB is granted and one byte
  // more refused. In the last row, an unsigned available minus needed would wrap to a huge
  // remainder.
  for (const Case& c : {
           Case{"nothing", 0, 0, true},
           Case{"a small share, the reserve long gone", MiB, 16 * MiB, true},
           Case{"just past the small share, no reserve", MiB + 1, 16 * MiB, false},
           Case{"much, the reserve kept", 100 * MiB, MemoryReserve + 100 * MiB, true},
           Case{"much, the reserve touched", 100 * MiB + 1, MemoryReserve + 100 * MiB, false},
           Case{"more than there is", 200 * MiB, 100 * MiB, false},
       }) {
    EXPECT_EQ(memoryGrants(c.needed, c.available), c.granted) << c.what;
  }
}

TEST(ReadLimitsTest, LinesCostMoreWhenTheyMayWrap) {
  EXPECT_GT(memoryForLines(1'000'000, 60), 0u);
  // Lines long enough to wrap take a display-line count of their own per line.
  EXPECT_GT(memoryForLines(1'000'000, 500), memoryForLines(1'000'000, 60));
  // The second argument stays at 60, so only the doubled line count can raise the result.
  EXPECT_GT(memoryForLines(2'000'000, 60), memoryForLines(1'000'000, 60));
}

}  // namespace
}  // namespace text
