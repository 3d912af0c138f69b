// How the caption writes a time of day, from the locale's strftime pattern, against a reference
// formatter that works from what a pattern is made of. The input describes a pattern in the shape
// the caption takes (the hour with its flags, a separator of literal text, %n, %t, %% and
// directives that add nothing, minutes and seconds, AM/PM before or after) and dresses it with
// other directives and text around it, or names it through %T, %R or %r; the formatted time must
// be what the description gives. Patterns of any bytes must give hours, minutes and seconds too.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/date_time.h"
#include "platform/time_format.h"

namespace {

/// A pattern in the caption's shape, and how the caption writes a time by it.
struct Shape {
  char hour = 'H';  // H, I, k or l
  char flag = 0;    // the last flag given, 0 for none
  std::string separator = ":";
  bool hasMinutes = true;
  char designator = 0;  // p, P or 0 for none
  bool designatorFirst = false;
};

std::string twoDigits(int value) {
  return {char('0' + value / 10), char('0' + value % 10)};
}

std::string lowered(std::string text) {
  for (char& character : text)
    if (character >= 'A' && character <= 'Z')
      character = static_cast<char>(character + ('a' - 'A'));
  return text;
}

/// The reference: the time as the shape says, written out plainly.
std::string formatted(const Shape& shape, const platform::CivilTime& time, const std::string& am,
                      const std::string& pm) {
  const bool twelve = shape.hour == 'I' || shape.hour == 'l';
  const bool zero = shape.hour == 'H' || shape.hour == 'I' ? shape.flag != '-' && shape.flag != '_'
                                                           : shape.flag == '0';
  int hour = time.hour;
  if (twelve)
    hour = hour % 12 == 0 ? 12 : hour % 12;
  const std::string separator = shape.hasMinutes ? shape.separator : ":";
  const std::string clock = (zero ? twoDigits(hour) : std::to_string(hour)) + separator +
                            twoDigits(time.minute) + separator + twoDigits(time.second);
  if (!twelve)
    return clock;
  std::string designator = time.hour < 12 ? am : pm;
  if (shape.designator == 'P')
    designator = lowered(designator);
  return shape.designatorFirst ? designator + " " + clock : clock + " " + designator;
}

/// Text that adds nothing to the shape: literal bytes but '%', and directives that don't shape it.
std::string noise(FuzzedDataProvider& input) {
  std::string text;
  const std::size_t pieces = input.ConsumeIntegralInRange<std::size_t>(0, 3);
  for (std::size_t i = 0; i < pieces; ++i) {
    if (input.ConsumeBool()) {
      for (const char character : input.ConsumeRandomLengthString(4))
        if (character != '%')
          text += character;
    } else {
      static constexpr std::string_view Harmless = "YmdZjaAbBcxXDFyCeGgUuVwWszn%t";
      text += '%';
      text += Harmless[input.ConsumeIntegralInRange<std::size_t>(0, Harmless.size() - 1)];
    }
  }
  return text;
}

/// The separator's text in the pattern, and in `separator` what it writes.
std::string separatorText(FuzzedDataProvider& input, std::string& separator) {
  std::string text;
  separator.clear();
  const std::size_t pieces = input.ConsumeIntegralInRange<std::size_t>(0, 3);
  for (std::size_t i = 0; i < pieces; ++i) {
    switch (input.ConsumeIntegralInRange(0, 5)) {
      case 0:
        text += "%%";
        separator += '%';
        break;
      case 1:
        text += "%n";
        separator += '\n';
        break;
      case 2:
        text += "%t";
        separator += '\t';
        break;
      case 3:
        text += "%d";
        break;
      default:
        for (const char character : input.ConsumeRandomLengthString(3)) {
          if (character != '%') {
            text += character;
            separator += character;
          }
        }
    }
  }
  return text;
}

/// A hour directive with flags, a width and a modifier, as strftime allows.
std::string hourText(FuzzedDataProvider& input, Shape& shape) {
  static constexpr std::string_view Hours = "HIkl";
  static constexpr std::string_view Flags = "_-0^#";
  shape.hour = Hours[input.ConsumeIntegralInRange<std::size_t>(0, 3)];
  std::string text = "%";
  shape.flag = 0;
  for (std::size_t flags = input.ConsumeIntegralInRange<std::size_t>(0, 2); flags > 0; --flags) {
    shape.flag = Flags[input.ConsumeIntegralInRange<std::size_t>(0, Flags.size() - 1)];
    text += shape.flag;
  }
  if (input.ConsumeBool())
    text += std::to_string(input.ConsumeIntegralInRange(1, 12));  // a leading 0 is a flag
  if (input.ConsumeBool())
    text += input.ConsumeBool() ? 'E' : 'O';
  return text + shape.hour;
}

/// A pattern in the shape, its AM/PM before or after, all of it described in `shape`.
std::string shapedPattern(FuzzedDataProvider& input, Shape& shape) {
  std::string hour = hourText(input, shape);
  std::string middle;
  shape.hasMinutes = input.ConsumeIntegralInRange(0, 7) != 0;
  if (shape.hasMinutes) {
    middle = separatorText(input, shape.separator) + "%M" + noise(input);
    if (input.ConsumeBool())
      middle += "%S";
  }
  shape.designator = input.ConsumeIntegralInRange(0, 2) == 0 ? 0 : input.ConsumeBool() ? 'p' : 'P';
  shape.designatorFirst = shape.designator != 0 && input.ConsumeBool();
  const std::string designator = shape.designator != 0 ? std::string("%") + shape.designator : "";
  return noise(input) + (shape.designatorFirst ? designator + noise(input) : "") + hour + middle +
         noise(input) + (shape.designatorFirst ? "" : designator) + noise(input);
}

void check(bool holds, const char* what, const std::string& pattern, const std::string& got,
           const std::string& expected) {
  if (!holds) {
    std::fprintf(stderr, "%s: pattern \"%s\" gave \"%s\", not \"%s\"\n", what, pattern.c_str(),
                 got.c_str(), expected.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  platform::CivilTime time;
  time.year = input.ConsumeIntegralInRange(1900, 2200);
  time.month = input.ConsumeIntegralInRange(1, 12);
  time.day = input.ConsumeIntegralInRange(1, 28);
  time.hour = input.ConsumeIntegralInRange(0, 23);
  time.minute = input.ConsumeIntegralInRange(0, 59);
  time.second = input.ConsumeIntegralInRange(0, 59);
  time.millisecond = input.ConsumeIntegralInRange(0, 999);
  const platform::DateTime at = platform::encodeDateTime(time);
  const std::string am = input.ConsumeRandomLengthString(6);
  const std::string pm = input.ConsumeRandomLengthString(6);

  Shape shape;
  std::string pattern;
  std::string twelveHourPattern = "%I:%M:%S %p";
  switch (input.ConsumeIntegralInRange(0, 5)) {
    case 0:  // the locale's 12-hour pattern, through %r
      twelveHourPattern = shapedPattern(input, shape);
      pattern = noise(input) + "%r" + noise(input);
      break;
    case 1:  // %T or %R: hours with zeros, ":", and AM/PM of no account
      pattern = noise(input) + (input.ConsumeBool() ? "%T" : "%R") + noise(input);
      if (input.ConsumeBool())
        pattern += input.ConsumeBool() ? "%p" : "%P";
      break;
    case 2: {  // no hour at all: the 24-hour clock with zeros and ":"
      pattern = noise(input);
      break;
    }
    default:
      pattern = shapedPattern(input, shape);
      break;
  }
  const platform::TimeFormat format =
      platform::TimeFormat::fromPattern(pattern, am, pm, twelveHourPattern);
  const std::string got = platform::formatTimeOfDay(at, format);
  const std::string expected = formatted(shape, time, am, pm);
  check(got == expected, "written otherwise than its shape", pattern, got, expected);

  // Any pattern at all, the locale's 12-hour one too: minutes and seconds as the time has them.
  const std::string anyTwelve = input.ConsumeRandomLengthString(24);
  const std::string anyPattern = input.ConsumeRemainingBytesAsString();
  const platform::TimeFormat anyFormat =
      platform::TimeFormat::fromPattern(anyPattern, am, pm, anyTwelve);
  const std::string anyGot = platform::formatTimeOfDay(at, anyFormat);
  const std::string tail =
      anyFormat.separator + twoDigits(time.minute) + anyFormat.separator + twoDigits(time.second);
  check(anyGot.find(tail) != std::string::npos, "minutes and seconds are missing", anyPattern,
        anyGot, tail);
  return 0;
}
