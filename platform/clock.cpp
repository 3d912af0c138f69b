/*
 * Reads the system's real-time clock and converts it to local time, cut to whole milliseconds.
 */
#include "platform/clock.h"

#include <time.h>

namespace platform {

DateTime RealClock::now() const {
  timespec current{};
  clock_gettime(CLOCK_REALTIME, &current);
  return localDateTimeFromUnix(current.tv_sec, current.tv_nsec);
}

}  // namespace platform
