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

  /// Derives the format from a strftime pattern such as "%H:%M:%S" or "%I:%M:%S %p": the first
  /// hour directive decides leading zero and 12-hour clock, %p/%P before or after it the
  /// designator's place, the text up to the next %M the separator (":" without one). %T and %R
  /// stand for "%H:%M:%S" and "%H:%M", %r for `twelveHourPattern` (the locale's T_FMT_AMPM).
  static TimeFormat fromPattern(const std::string& pattern, const std::string& am,
                                const std::string& pm,
                                const std::string& twelveHourPattern = "%I:%M:%S %p");

  /// The format of the LC_TIME locale in the environment (LC_ALL, LC_TIME, LANG); the C locale's
  /// when that one isn't installed. Touches no global locale state.
  static TimeFormat fromUserLocale();
};

/// The time of day of `time` in `format`, e.g. "14:03:27" or "02:03:27 PM"; no date. On the
/// 12-hour clock hour 0 shows as 12 and the designator stands before the hour or after the seconds,
/// one space between, which stays when the locale's designator is empty.
std::string formatTimeOfDay(DateTime time, const TimeFormat& format);

}  // namespace platform
