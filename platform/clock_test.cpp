/*
 * Checks the real clock against direct readings of the system clock, so no fixed time is needed.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>
#include <time.h>

namespace platform {
namespace {

DateTime localNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return localDateTimeFromUnix(now.tv_sec, now.tv_nsec);
}

TEST(RealClockTest, TellsTheLocalTimeNow) {
  const RealClock clock;
  const DateTime before = localNow();
  const DateTime now = clock.now();
  const DateTime after = localNow();
  // Equality must pass, as readings within the same millisecond give the same value.
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);
  // Whole milliseconds only.
  EXPECT_EQ(fromMilliseconds(toMilliseconds(now)), now);
}

}  // namespace
}  // namespace platform
