// The window caption shows the time of day the way the user's locale writes it, but only in the
// simple shape hours, minutes, seconds with one separator and an optional AM/PM designator. So a
// locale's strftime pattern is not printed as such; we read from it the few choices that shape
// allows and print with those.

#include "platform/time_format.h"

#include <langinfo.h>

#include <cctype>
#include <string_view>
#include <vector>

#include "platform/locale_handle.h"

namespace platform {
namespace {

// One piece of a strftime pattern: either literal text or one conversion with its flags.
struct PatternToken {
  char conversion = 0;  // 0 for literal text
  char flag = 0;        // the last of the flags "_-0^#", 0 for none
  std::string literal;
};

constexpr int MaximumExpansionDepth = 3;  // %r may name %T; a locale naming %r in %r stops here

void tokenize(std::string_view pattern, std::string_view twelveHourPattern, int depth,
              std::vector<PatternToken>& tokens) {
  auto appendLiteral = [&tokens](std::string_view text) {
    if (tokens.empty() || tokens.back().conversion != 0)
      tokens.emplace_back();
    tokens.back().literal.append(text);
  };
  std::size_t position = 0;
  while (position < pattern.size()) {
    if (pattern[position] != '%' || position + 1 == pattern.size()) {
      appendLiteral(pattern.substr(position, 1));
      ++position;
      continue;
    }
    ++position;
    char flag = 0;
    while (position < pattern.size() &&
           std::string_view("_-0^#").find(pattern[position]) != std::string_view::npos) {
      flag = pattern[position++];
    }
    while (position < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[position])))
      ++position;
    if (position < pattern.size() && (pattern[position] == 'E' || pattern[position] == 'O'))
      ++position;
    if (position == pattern.size())
      break;
    const char conversion = pattern[position++];
    const bool canExpand = depth < MaximumExpansionDepth;
    switch (conversion) {
      case '%':
        appendLiteral("%");
        break;
      case 'n':
        appendLiteral("\n");
        break;
      case 't':
        appendLiteral("\t");
        break;
      case 'T':
        if (canExpand)
          tokenize("%H:%M:%S", twelveHourPattern, depth + 1, tokens);
        break;
      case 'R':
        if (canExpand)
          tokenize("%H:%M", twelveHourPattern, depth + 1, tokens);
        break;
      case 'r':
        if (canExpand)
          tokenize(twelveHourPattern, twelveHourPattern, depth + 1, tokens);
        break;
      default:
        tokens.push_back({conversion, flag, {}});
    }
  }
}

bool isHour(char conversion) {
  return conversion == 'H' || conversion == 'I' || conversion == 'k' || conversion == 'l';
}

std::string toLowerAscii(std::string text) {
  for (char& character : text) {
    if (character >= 'A' && character <= 'Z')
      character = static_cast<char>(character - 'A' + 'a');
  }
  return text;
}

std::string twoDigits(int value) {
  return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

TimeFormat formatOfLocale(locale_t locale) {
  std::string twelveHourPattern = nl_langinfo_l(T_FMT_AMPM, locale);
  if (twelveHourPattern.empty())
    twelveHourPattern = "%I:%M:%S %p";
  return TimeFormat::fromPattern(nl_langinfo_l(T_FMT, locale), nl_langinfo_l(AM_STR, locale),
                                 nl_langinfo_l(PM_STR, locale), twelveHourPattern);
}

}  // namespace

TimeFormat TimeFormat::fromPattern(const std::string& pattern, const std::string& am,
                                   const std::string& pm, const std::string& twelveHourPattern) {
  std::vector<PatternToken> tokens;
  tokenize(pattern, twelveHourPattern, 0, tokens);

  TimeFormat format;
  format.amDesignator = am;
  format.pmDesignator = pm;

  std::size_t hourIndex = 0;
  while (hourIndex < tokens.size() && !isHour(tokens[hourIndex].conversion))
    ++hourIndex;
  if (hourIndex < tokens.size()) {
    const PatternToken& hour = tokens[hourIndex];
    format.twelveHourClock = hour.conversion == 'I' || hour.conversion == 'l';
    // %H and %I pad with zeros unless "-" or "_" says otherwise; %k and %l only with "0".
    if (hour.conversion == 'H' || hour.conversion == 'I') {
      format.leadingZeroOnHours = hour.flag != '-' && hour.flag != '_';
    } else {
      format.leadingZeroOnHours = hour.flag == '0';
    }

    std::string between;
    std::size_t index = hourIndex + 1;
    for (; index < tokens.size() && tokens[index].conversion != 'M'; ++index) {
      between += tokens[index].literal;
    }
    if (index < tokens.size())
      format.separator = between;
  }

  for (std::size_t index = 0; index < tokens.size(); ++index) {
    const char conversion = tokens[index].conversion;
    if (conversion != 'p' && conversion != 'P')
      continue;
    format.designatorBeforeTime = index < hourIndex;
    if (conversion == 'P') {
      format.amDesignator = toLowerAscii(am);
      format.pmDesignator = toLowerAscii(pm);
    }
    break;
  }
  return format;
}

TimeFormat TimeFormat::fromUserLocale() {
  if (const LocaleHandle user(LC_TIME_MASK, ""); user)
    return formatOfLocale(user.get());
  if (const LocaleHandle standard(LC_TIME_MASK, "C"); standard)
    return formatOfLocale(standard.get());
  return fromPattern("%H:%M:%S", "AM", "PM");
}

std::string formatTimeOfDay(DateTime time, const TimeFormat& format) {
  const CivilTime civil = decodeDateTime(time);
  int hour = civil.hour;
  if (format.twelveHourClock) {
    hour %= 12;
    if (hour == 0)
      hour = 12;
  }

  std::string text = format.leadingZeroOnHours ? twoDigits(hour) : std::to_string(hour);
  text += format.separator;
  text += twoDigits(civil.minute);
  text += format.separator;
  text += twoDigits(civil.second);
  if (!format.twelveHourClock)
    return text;

  // The space belongs to the format, not to the designator: a locale with a 12-hour clock but no
  // designators still gets it, so the time stands where it always stands in the caption.
  const std::string& designator = civil.hour < 12 ? format.amDesignator : format.pmDesignator;
  return format.designatorBeforeTime ? designator + " " + text : text + " " + designator;
}

}  // namespace platform
