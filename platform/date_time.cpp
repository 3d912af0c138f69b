// Date-times are kept as the classic "days since 1899-12-30" double. All arithmetic goes through
// a plain signed millisecond count on the same scale, which is linear, so only the two conversions
// at the edges need to know that negative date-times count whole days down but the time of day up.

#include "platform/date_time.h"

#include <cmath>
#include <limits>

namespace platform {
namespace {

// Days between 1970-01-01 (where the civil-day arithmetic below counts from) and 1899-12-30.
constexpr std::int64_t UnixEpochInDays = 25'569;
constexpr std::int64_t MillisecondsPerSecond = 1'000;
constexpr std::int64_t SecondsPerDay = 86'400;

std::int64_t floorDivide(std::int64_t numerator, std::int64_t denominator) {
  std::int64_t quotient = numerator / denominator;
  if ((numerator % denominator != 0) && ((numerator < 0) != (denominator < 0)))
    --quotient;
  return quotient;
}

// Days since 1970-01-01 in the proleptic Gregorian calendar (H. Hinnant's days_from_civil).
std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = floorDivide(year, 400);
  const std::int64_t yearOfEra = year - era * 400;
  const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146'097 + dayOfEra - 719'468;
}

struct CivilDate {
  std::int64_t year;
  int month, day;
};

CivilDate civilFromDays(std::int64_t days) {
  days += 719'468;
  const std::int64_t era = floorDivide(days, 146'097);
  const std::int64_t dayOfEra = days - era * 146'097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1'460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  const int month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// The millisecond scale (an int64_t) reaches about 292 million years either side; this many days
// and a time of day always fit on it.
constexpr std::int64_t DaysOnTheMillisecondScale =
    std::numeric_limits<std::int64_t>::max() / MillisecondsPerDay - 1;

// Days since 1899-12-30 and a time of day as a date-time. A file time may lie far beyond the
// millisecond scale (tmpfs and btrfs keep any 64-bit time a program sets), so such days go
// straight into the double, which can only round them anyway.
DateTime fromDaysAndTimeOfDay(std::int64_t days, std::int64_t millisecondOfDay) {
  if (days >= -DaysOnTheMillisecondScale && days <= DaysOnTheMillisecondScale)
    return fromMilliseconds(days * MillisecondsPerDay + millisecondOfDay);
  const double timeOfDay =
      static_cast<double>(millisecondOfDay) / static_cast<double>(MillisecondsPerDay);
  // Before 1899-12-30 the whole days count down and the time of day up.
  return days >= 0 ? static_cast<double>(days) + timeOfDay : static_cast<double>(days) - timeOfDay;
}

}  // namespace

DateTime encodeDateTime(const CivilTime& time) {
  const std::int64_t days = daysFromCivil(time.year, time.month, time.day) + UnixEpochInDays;
  const std::int64_t millisecondOfDay =
      ((time.hour * 60LL + time.minute) * 60 + time.second) * MillisecondsPerSecond +
      time.millisecond;
  return fromMilliseconds(days * MillisecondsPerDay + millisecondOfDay);
}

CivilTime decodeDateTime(DateTime time) {
  const std::int64_t milliseconds = toMilliseconds(time);
  const std::int64_t days = floorDivide(milliseconds, MillisecondsPerDay);
  std::int64_t rest = milliseconds - days * MillisecondsPerDay;
  const CivilDate date = civilFromDays(days - UnixEpochInDays);

  CivilTime civil;
  civil.year = static_cast<int>(date.year);
  civil.month = date.month;
  civil.day = date.day;
  civil.millisecond = static_cast<int>(rest % MillisecondsPerSecond);
  rest /= MillisecondsPerSecond;
  civil.second = static_cast<int>(rest % 60);
  rest /= 60;
  civil.minute = static_cast<int>(rest % 60);
  civil.hour = static_cast<int>(rest / 60);
  return civil;
}

DateTime localDateTimeFromUnix(std::time_t seconds, long nanoseconds) {
  // Tolerate a nanosecond part outside [0, 1e9) by carrying it into the seconds.
  seconds += static_cast<std::time_t>(floorDivide(nanoseconds, 1'000'000'000));
  nanoseconds -= static_cast<long>(floorDivide(nanoseconds, 1'000'000'000) * 1'000'000'000);
  const std::int64_t millisecond = nanoseconds / 1'000'000;

  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) {
    // Only a year beyond the range of int gets here; without a zone rule for it, count as UTC.
    // Days and seconds apart, as seconds * 1000 would not fit.
    const std::int64_t days = floorDivide(seconds, SecondsPerDay);
    // The remainder, not seconds - days * 86400: at the lowest time_t that product overflows.
    std::int64_t secondOfDay = seconds % SecondsPerDay;
    if (secondOfDay < 0)
      secondOfDay += SecondsPerDay;
    return fromDaysAndTimeOfDay(days + UnixEpochInDays,
                                secondOfDay * MillisecondsPerSecond + millisecond);
  }
  const std::int64_t days =
      daysFromCivil(local.tm_year + 1900LL, local.tm_mon + 1, local.tm_mday) + UnixEpochInDays;
  // A leap second (tm_sec 60) simply runs into the next minute.
  const std::int64_t secondOfDay = (local.tm_hour * 60LL + local.tm_min) * 60 + local.tm_sec;
  return fromDaysAndTimeOfDay(days, secondOfDay * MillisecondsPerSecond + millisecond);
}

std::int64_t toMilliseconds(long double time) {
  // Beyond the scale the count stops at its last whole day, rather than overflow.
  constexpr long double LastDay = DaysOnTheMillisecondScale;
  if (time > LastDay)
    return DaysOnTheMillisecondScale * MillisecondsPerDay;
  if (time < -LastDay)
    return -DaysOnTheMillisecondScale * MillisecondsPerDay;
  if (time >= 0)
    return std::llround(time * MillisecondsPerDay);
  // -1.25 means one day back, then 06:00 forward: split off the whole days first.
  const long double wholeDays = std::trunc(time);
  const long double timeOfDay = wholeDays - time;
  return static_cast<std::int64_t>(wholeDays) * MillisecondsPerDay +
         std::llround(timeOfDay * MillisecondsPerDay);
}

DateTime fromMilliseconds(std::int64_t milliseconds) {
  if (milliseconds >= 0) {
    return static_cast<double>(milliseconds) / static_cast<double>(MillisecondsPerDay);
  }
  const std::int64_t days = floorDivide(milliseconds, MillisecondsPerDay);
  const std::int64_t millisecondOfDay = milliseconds - days * MillisecondsPerDay;
  // Mirror the time of day: the magnitude is whole days plus the fraction, then negated.
  const std::int64_t mirrored = -days * MillisecondsPerDay + millisecondOfDay;
  return -(static_cast<double>(mirrored) / static_cast<double>(MillisecondsPerDay));
}

}  // namespace platform
