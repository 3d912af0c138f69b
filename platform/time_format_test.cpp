/*
 * Checks that a strftime-like pattern is reduced to a TimeFormat and that formatTimeOfDay renders
 * a time from it. The table-driven test covers patterns given directly; later tests vary the
 * designators and the locale's own twelve-hour pattern. The last two go through the environment
 * instead: a LocaleEnvironment sets LC_ALL before TimeFormat::fromUserLocale is called, and its
 * destructor puts the old value back so that the tests don't affect each other.
 */
#include "platform/time_format.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace platform {
namespace {

DateTime at(int hour, int minute, int second) {
  return encodeDateTime({2026, 12, 14, hour, minute, second, 0});
}

struct PatternCase {
  const char* pattern;
  DateTime time;
  const char* expected;
};

TEST(TimeFormatTest, FormatsTheTimeOfDayAsThePatternSays) {
  // A pattern decides the clock, the hour's zero, the separators and the designator's place; the
  // output has hours, minutes and seconds in every row, even for %R, which has no seconds, and for
  // an empty pattern. Padding flags override the conversion's own: %-H and %_H drop the zero of
  // 09, %0k adds it to 9, and the blank that strftime would pad with never appears. Date parts
  // such as %Y-%m-%d leave no trace.
  const PatternCase cases[] = {
      {"%H:%M:%S", at(14, 3, 27), "14:03:27"},
      {"%H:%M:%S", at(9, 5, 7), "09:05:07"},
      {"%T", at(0, 0, 0), "00:00:00"},
      {"%R", at(23, 59, 59), "23:59:59"},
      {"%k:%M:%S", at(9, 5, 7), "9:05:07"},
      {"%-H:%M:%S", at(9, 5, 7), "9:05:07"},
      {"%_H:%M:%S", at(9, 5, 7), "9:05:07"},
      {"%0k:%M:%S", at(9, 5, 7), "09:05:07"},
      {"%H.%M.%S", at(9, 5, 7), "09.05.07"},
      {"%Hh%Mm%Ss", at(9, 5, 7), "09h05h07"},
      {"%H%M%S", at(9, 5, 7), "090507"},
      {"%OH:%M", at(9, 5, 7), "09:05:07"},
      {"%I:%M:%S %p", at(14, 3, 27), "02:03:27 PM"},
      {"%I:%M:%S %p", at(0, 15, 0), "12:15:00 AM"},
      {"%I:%M:%S %p", at(12, 0, 0), "12:00:00 PM"},
      {"%I:%M:%S %p", at(11, 59, 59), "11:59:59 AM"},
      {"%l:%M:%S %p", at(9, 5, 7), "9:05:07 AM"},
      {"%-I:%M:%S %p", at(21, 5, 7), "9:05:07 PM"},
      {"%l:%M:%S %P", at(21, 5, 7), "9:05:07 pm"},
      {"%p %I:%M:%S", at(21, 5, 7), "PM 09:05:07"},
      {"%p %l.%M.%S", at(0, 5, 7), "AM 12.05.07"},
      {"%r", at(13, 0, 0), "01:00:00 PM"},
      {"%I:%M:%S", at(13, 0, 0), "01:00:00 PM"},  // the 12-hour clock always says AM or PM
      {"%H:%M:%S %p", at(13, 0, 0), "13:00:00"},  // ... and the 24-hour clock never does
      {"%Y-%m-%d %H:%M:%S", at(13, 0, 0), "13:00:00"},
      {"%%%H:%M:%S", at(13, 0, 0), "13:00:00"},
      {"", at(13, 0, 0), "13:00:00"},
  };
  for (const PatternCase& example : cases) {
    SCOPED_TRACE(example.pattern);
    const TimeFormat format = TimeFormat::fromPattern(example.pattern, "AM", "PM");
    EXPECT_EQ(formatTimeOfDay(example.time, format), example.expected);
  }
}

TEST(TimeFormatTest, ExpandsTwelveHourTimeWithTheLocalesPattern) {
  // The fourth argument is what %r stands for, so the designator's place and the dots come from
  // it: 15:04:05 becomes 3.04.05 with the PM text in front.
  const TimeFormat format = TimeFormat::fromPattern("%r", "오전", "오후", "%p %l.%M.%S");
  EXPECT_EQ(formatTimeOfDay(at(15, 4, 5), format), "오후 3.04.05");
  EXPECT_EQ(formatTimeOfDay(at(0, 4, 5), format), "오전 12.04.05");

  // A locale whose twelve-hour pattern names itself must not send us round in circles.
  EXPECT_FALSE(TimeFormat::fromPattern("%r", "AM", "PM", "%r").twelveHourClock);
}

TEST(TimeFormatTest, TwelveHourClockWithoutDesignatorsKeepsTheDesignatorsSpace) {
  // With both texts empty, 01:00 and 13:00 read the same, and the space stays at whichever end the
  // designator would have been.
  const TimeFormat after = TimeFormat::fromPattern("%I:%M:%S %p", "", "");
  EXPECT_EQ(formatTimeOfDay(at(13, 0, 0), after), "01:00:00 ");
  EXPECT_EQ(formatTimeOfDay(at(1, 0, 0), after), "01:00:00 ");
  const TimeFormat before = TimeFormat::fromPattern("%p %l.%M.%S", "", "");
  EXPECT_EQ(formatTimeOfDay(at(13, 0, 0), before), " 1.00.00");
  // Only one side empty: the other designator shows as usual.
  const TimeFormat onlyPm = TimeFormat::fromPattern("%I:%M:%S %p", "", "nachm.");
  EXPECT_EQ(formatTimeOfDay(at(9, 0, 0), onlyPm), "09:00:00 ");
  EXPECT_EQ(formatTimeOfDay(at(21, 0, 0), onlyPm), "09:00:00 nachm.");
}

TEST(TimeFormatTest, IgnoresTheMillisecondsOfTheTime) {
  const TimeFormat format = TimeFormat::fromPattern("%T", "", "");
  // The 999 ms are cut off, not rounded up, which would turn 23:59:59 into 00:00:00.
  EXPECT_EQ(formatTimeOfDay(encodeDateTime({2026, 12, 14, 23, 59, 59, 999}), format), "23:59:59");
}

// Points LC_ALL at one locale for a test and restores the environment afterwards.
class LocaleEnvironment {
 public:
  explicit LocaleEnvironment(const char* locale) {
    // Copied into a string because the setenv below may invalidate what getenv returned.
    if (const char* previous = std::getenv("LC_ALL"))
      previous_ = previous;
    setenv("LC_ALL", locale, 1);
  }
  ~LocaleEnvironment() {
    // An LC_ALL that was set but empty is restored as empty; one that was unset is removed again.
    if (previous_) {
      setenv("LC_ALL", previous_->c_str(), 1);
    } else {
      unsetenv("LC_ALL");
    }
  }

 private:
  std::optional<std::string> previous_;
};

bool isInstalled(const char* locale) {
  // Tries to load the locale without making it current; a null handle means it can't be loaded.
  const locale_t handle = newlocale(LC_TIME_MASK, locale, static_cast<locale_t>(nullptr));
  if (handle == static_cast<locale_t>(nullptr))
    return false;
  freelocale(handle);
  return true;
}

TEST(TimeFormatTest, ReadsTheUserLocale) {
  const std::vector<const char*> wanted = {"de_DE.UTF-8", "en_US.UTF-8"};
  for (const char* locale : wanted) {
    if (!isInstalled(locale))
      GTEST_SKIP() << locale << " is not installed";
  }
  {
    // The block's end restores LC_ALL before the next locale is set.
    const LocaleEnvironment german("de_DE.UTF-8");
    const TimeFormat format = TimeFormat::fromUserLocale();
    EXPECT_FALSE(format.twelveHourClock);
    EXPECT_TRUE(format.leadingZeroOnHours);
    EXPECT_EQ(formatTimeOfDay(at(9, 3, 27), format), "09:03:27");
  }
  {
    const LocaleEnvironment american("en_US.UTF-8");
    const TimeFormat format = TimeFormat::fromUserLocale();
    EXPECT_TRUE(format.twelveHourClock);
    EXPECT_FALSE(format.designatorBeforeTime);
    EXPECT_EQ(formatTimeOfDay(at(14, 3, 27), format), "02:03:27 PM");
    EXPECT_EQ(formatTimeOfDay(at(0, 3, 27), format), "12:03:27 AM");
  }
}

TEST(TimeFormatTest, FallsBackToTheCLocaleWhenTheUsersIsMissing) {
  const LocaleEnvironment missing("xx_NOWHERE.UTF-8");
  const TimeFormat format = TimeFormat::fromUserLocale();
  EXPECT_FALSE(format.twelveHourClock);
  EXPECT_EQ(formatTimeOfDay(at(14, 3, 27), format), "14:03:27");
  EXPECT_EQ(formatTimeOfDay(at(7, 3, 27), format), "07:03:27");
}

}  // namespace
}  // namespace platform
