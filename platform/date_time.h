#pragma once

#include <cstdint>
#include <ctime>

namespace platform {

/// A point in local time as days since 1899-12-30 00:00; the fraction is the time of day.
/// Millisecond resolution. Before 1899-12-30 the whole days count down while the fraction still
/// counts the time of day forward (-1.25 is 1899-12-29 06:00).
using DateTime = double;

inline constexpr std::int64_t MillisecondsPerDay = 86'400'000;

struct CivilTime {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0, millisecond = 0;

  friend bool operator==(const CivilTime&, const CivilTime&) = default;
};

/// Encodes a local calendar time; fields must be in range (no normalisation).
DateTime encodeDateTime(const CivilTime& time);

/// Decodes to calendar fields, rounding to the nearest millisecond.
CivilTime decodeDateTime(DateTime time);

/// The moment given as seconds + nanoseconds since the Unix epoch, in the local time zone,
/// truncated to the millisecond. Any `seconds` gives a date-time; beyond the years the C library
/// can convert, the moment counts as UTC.
DateTime localDateTimeFromUnix(std::time_t seconds, long nanoseconds);

/// Milliseconds since 1899-12-30 00:00 (the same scale, as an exact integer), rounded to nearest;
/// about 292 million years either side, where it stops.
std::int64_t toMilliseconds(long double time);

/// The date-time nearest to `milliseconds` since 1899-12-30 00:00; the inverse of toMilliseconds.
DateTime fromMilliseconds(std::int64_t milliseconds);

}  // namespace platform
