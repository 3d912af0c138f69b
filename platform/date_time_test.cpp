#include "platform/date_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

namespace platform {
namespace {

struct CivilCase {
  CivilTime civil;
  DateTime encoded;
};

const CivilCase CivilCases[] = {
    {{1899, 12, 30, 0, 0, 0, 0}, 0.0},
    {{1899, 12, 31, 0, 0, 0, 0}, 1.0},
    {{1900, 1, 1, 0, 0, 0, 0}, 2.0},
    {{1970, 1, 1, 0, 0, 0, 0}, 25'569.0},
    {{2000, 2, 29, 18, 0, 0, 0}, 36'585.75},
    {{2026, 12, 14, 12, 0, 0, 0}, 46'370.5},
    {{1899, 12, 30, 6, 0, 0, 0}, 0.25},
    // Before the epoch the days count down but the time of day still counts forward.
    {{1899, 12, 29, 6, 0, 0, 0}, -1.25},
    {{1899, 12, 29, 18, 0, 0, 0}, -1.75},
    {{1899, 12, 29, 0, 0, 0, 0}, -1.0},
    {{1800, 1, 1, 12, 0, 0, 0}, -36'522.5},
    {{100, 1, 1, 0, 0, 0, 0}, -657'434.0},
    {{9999, 12, 31, 0, 0, 0, 0}, 2'958'465.0},
};

TEST(DateTimeTest, EncodesAndDecodesCivilTimes) {
  for (const CivilCase& example : CivilCases) {
    SCOPED_TRACE(example.encoded);
    EXPECT_EQ(encodeDateTime(example.civil), example.encoded);
    EXPECT_EQ(decodeDateTime(example.encoded), example.civil);
  }
}

TEST(DateTimeTest, MillisecondsSurviveTheRoundTrip) {
  const CivilTime times[] = {
      {2026, 12, 14, 23, 59, 59, 999}, {1970, 1, 1, 0, 0, 0, 1},     {2038, 1, 19, 3, 14, 7, 500},
      {1899, 12, 29, 23, 59, 59, 999}, {1899, 12, 29, 0, 0, 0, 1},   {1601, 3, 1, 12, 34, 56, 789},
      {9999, 12, 31, 23, 59, 59, 999}, {1899, 12, 30, 0, 0, 0, 999},
  };
  for (const CivilTime& time : times) {
    SCOPED_TRACE(std::to_string(time.year) + "-" + std::to_string(time.month) + "-" +
                 std::to_string(time.day) + " ." + std::to_string(time.millisecond));
    EXPECT_EQ(decodeDateTime(encodeDateTime(time)), time);
  }
}

TEST(DateTimeTest, DecodingRoundsToTheNearestMillisecond) {
  constexpr double Millisecond = 1.0 / MillisecondsPerDay;
  EXPECT_EQ(decodeDateTime(0.5 + 0.4 * Millisecond), (CivilTime{1899, 12, 30, 12, 0, 0, 0}));
  EXPECT_EQ(decodeDateTime(0.5 + 0.6 * Millisecond), (CivilTime{1899, 12, 30, 12, 0, 0, 1}));
  EXPECT_EQ(decodeDateTime(2.0 - 0.4 * Millisecond), (CivilTime{1900, 1, 1, 0, 0, 0, 0}));
  // Just short of the end of 1899-12-29 rounds up into 1899-12-30 00:00.
  EXPECT_EQ(decodeDateTime(-2.0 + 0.4 * Millisecond), (CivilTime{1899, 12, 30, 0, 0, 0, 0}));
}

TEST(DateTimeTest, ToMillisecondsCountsOnOneLinearScale) {
  EXPECT_EQ(toMilliseconds(0.0L), 0);
  EXPECT_EQ(toMilliseconds(2.0L), 2 * MillisecondsPerDay);
  EXPECT_EQ(toMilliseconds(46'370.5L), 46'370 * MillisecondsPerDay + MillisecondsPerDay / 2);
  EXPECT_EQ(toMilliseconds(-1.25L), -MillisecondsPerDay + MillisecondsPerDay / 4);
  EXPECT_EQ(toMilliseconds(-1.75L), -MillisecondsPerDay + 3 * MillisecondsPerDay / 4);
  // Between -1 and 0 the day is 1899-12-30 itself: -0.25 and 0.25 are both 06:00.
  EXPECT_EQ(toMilliseconds(-0.25L), MillisecondsPerDay / 4);
  // A limit computed in long double, like "last reload + 30 s", lands on the exact millisecond.
  const long double lastReload = encodeDateTime({2026, 12, 14, 12, 0, 0, 123});
  EXPECT_EQ(toMilliseconds(lastReload + 30.0L / 86'400.0L), toMilliseconds(lastReload) + 30'000);
}

TEST(DateTimeTest, FromMillisecondsInvertsToMilliseconds) {
  const std::int64_t values[] = {0,
                                 1,
                                 MillisecondsPerDay - 1,
                                 46'370 * MillisecondsPerDay + 43'200'123,
                                 -1,
                                 -MillisecondsPerDay,
                                 -MillisecondsPerDay - 1,
                                 -657'434 * MillisecondsPerDay + 1};
  for (const std::int64_t value : values) {
    SCOPED_TRACE(value);
    EXPECT_EQ(toMilliseconds(fromMilliseconds(value)), value);
  }
  EXPECT_EQ(fromMilliseconds(-MillisecondsPerDay + MillisecondsPerDay / 4), -1.25);
}

// Sets TZ for one test and puts the previous zone back afterwards.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    if (const char* previous = std::getenv("TZ"))
      previous_ = previous;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~TimeZone() {
    if (previous_) {
      setenv("TZ", previous_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> previous_;
};

TEST(LocalDateTimeFromUnixTest, AgreesWithLocaltimeAcrossDaylightSavingTime) {
  // Central European time with its summer time rule, spelled out so no zone database is needed.
  const TimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  const std::time_t instants[] = {
      0,                // 1970-01-01 01:00 local
      1'774'746'000,    // 2026-03-29 01:00 UTC: clocks jump from 02:00 to 03:00
      1'774'745'999,    // one second before
      1'792'890'000,    // 2026-10-25 01:00 UTC: clocks go back from 03:00 to 02:00
      1'792'889'999,    // one second before
      1'781'690'400,    // 2026-06-17, summer
      -1'000'000'000,   // 1938, before the Unix epoch
      -2'209'161'600,   // 1899-12-30 00:00 UTC
      -2'300'000'000,   // 1897, before 1899-12-30
      32'503'680'000,   // 3000-01-01
      253'402'300'799,  // 9999-12-31 23:59:59 UTC
  };
  for (const std::time_t instant : instants) {
    SCOPED_TRACE(instant);
    std::tm local{};
    ASSERT_NE(localtime_r(&instant, &local), nullptr);
    const CivilTime expected{local.tm_year + 1900,
                             local.tm_mon + 1,
                             local.tm_mday,
                             local.tm_hour,
                             local.tm_min,
                             local.tm_sec,
                             678};
    EXPECT_EQ(decodeDateTime(localDateTimeFromUnix(instant, 678'999'999)), expected);
  }
  EXPECT_EQ(localDateTimeFromUnix(0, 0), 25'569.0 + 1.0 / 24);
  EXPECT_EQ(decodeDateTime(localDateTimeFromUnix(1'781'690'400, 0)).hour, 12);  // 10:00 UTC + 2 h
}

TEST(LocalDateTimeFromUnixTest, TruncatesToTheMillisecondAndHandlesNegativeDates) {
  const TimeZone zone("UTC0");
  EXPECT_EQ(decodeDateTime(localDateTimeFromUnix(0, 999'999'999)),
            (CivilTime{1970, 1, 1, 0, 0, 0, 999}));
  // 1899-12-29 06:00 UTC.
  EXPECT_EQ(localDateTimeFromUnix(-2'209'161'600 - 18 * 3'600, 0), -1.25);
  EXPECT_EQ(decodeDateTime(localDateTimeFromUnix(-1, 500'000'000)),
            (CivilTime{1969, 12, 31, 23, 59, 59, 500}));
}

TEST(LocalDateTimeFromUnixTest, TimesFarBeyondAnyCalendarStillGiveTheirDay) {
  // A last-write time can be any 64-bit number on tmpfs or btrfs. Up to about 2^55 seconds the C
  // library converts it, yet its milliseconds don't fit 64 bits from about 2^53 on; beyond that it
  // counts as UTC.
  const TimeZone zone("UTC0");
  const std::time_t instants[] = {
      std::numeric_limits<std::time_t>::max(),
      std::numeric_limits<std::time_t>::min(),
      std::time_t{1} << 62,
      -(std::time_t{1} << 62),
      std::time_t{1} << 56,  // year about 2.3 billion: localtime_r gives up
      std::time_t{1} << 54,  // year about 570 million: converted, but 2^64 milliseconds
      -(std::time_t{1} << 54),
      9'223'372'036'854'775,  // the last second whose milliseconds still fit
      -9'223'372'036'854'775,
  };
  for (const std::time_t instant : instants) {
    SCOPED_TRACE(instant);
    // Whole days since 1899-12-30 and the time of day, which counts up also before that day.
    const long double days = std::floor(instant / 86'400.0L);
    const long double timeOfDay = instant / 86'400.0L - days;
    const long double expected =
        days + 25'569 >= 0 ? days + 25'569 + timeOfDay : days + 25'569 - timeOfDay;
    EXPECT_NEAR(localDateTimeFromUnix(instant, 999'999'999), expected,
                std::abs(expected) * 1e-15 + 1.0 / 86'400);
  }

  // Where the millisecond scale ends, the next second is still later.
  const std::time_t lastDay =
      (std::numeric_limits<std::int64_t>::max() / MillisecondsPerDay - 1 - 25'569) * 86'400;
  EXPECT_LT(localDateTimeFromUnix(lastDay, 0), localDateTimeFromUnix(lastDay + 86'400, 0));
}

TEST(DateTimeTest, TheMillisecondScaleStopsAtItsEnds) {
  const std::int64_t last = toMilliseconds(1e300L);
  EXPECT_GT(last, std::int64_t{9'000'000'000'000'000'000});
  EXPECT_EQ(toMilliseconds(-1e300L), -last);
  // Decoding the far ends gives a time of day, not an overflow.
  EXPECT_EQ(decodeDateTime(1e300).hour, 0);
  EXPECT_EQ(decodeDateTime(-1e300).hour, 0);
  EXPECT_EQ(toMilliseconds(fromMilliseconds(last)), last);
}

}  // namespace
}  // namespace platform
