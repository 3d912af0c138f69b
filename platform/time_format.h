#pragma once

#include <string>

#include "platform/date_time.h"

namespace platform {

/// How the user's locale writes a time of day: hours, ":mm:ss", an optional AM/PM designator.
struct TimeFormat {
  bool leadingZeroOnHours = true;
  bool twelveHourClock = false;
  bool designatorBeforeTime = false;
  std::string amDesignator;
  std::string pmDesignator;
  std::string separator = ":";

  /// Derives the format from a strftime pattern such as "%H:%M:%S" or "%I:%M:%S %p".
  static TimeFormat fromPattern(const std::string& pattern, const std::string& am,
                                const std::string& pm);

  /// The format of the LC_TIME locale in the environment (LC_ALL, LC_TIME, LANG).
  static TimeFormat fromUserLocale();
};

/// The time of day of `time` in `format`, e.g. "14:03:27" or "02:03:27 PM"; no date.
std::string formatTimeOfDay(DateTime time, const TimeFormat& format);

}  // namespace platform
