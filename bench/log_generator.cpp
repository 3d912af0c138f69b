#include "bench/log_generator.h"

#include <cstdio>
#include <random>

#include "platform/testing/string_file.h"
#include "text/log_text.h"

namespace bench {
namespace {

// Our own small mappings from the generator's output, so the text is the same on every library.
std::uint32_t below(std::mt19937& random, std::uint32_t bound) {
  return random() % bound;
}

void appendWord(std::mt19937& random, std::string& out) {
  const std::uint32_t length = 2 + below(random, 9) + (below(random, 3) == 0 ? 1 : 0);
  for (std::uint32_t i = 0; i < length; ++i)
    out += static_cast<char>('a' + below(random, 26));
}

/// Appends the UTF-8 bytes of a character of three bytes (U+0800 to U+FFFF).
void appendThreeByteUtf8(char32_t c, std::string& out) {
  out += static_cast<char>(0xe0 | (c >> 12));
  out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
  out += static_cast<char>(0x80 | (c & 0x3f));
}

void appendChineseWord(std::mt19937& random, std::string& out) {
  const std::uint32_t length = 1 + below(random, 4);
  // From 3,000 ideographs, about as many as everyday Chinese uses.
  for (std::uint32_t i = 0; i < length; ++i)
    appendThreeByteUtf8(0x4e00 + below(random, 3000), out);
}

/// Appends line `line`'s time (a line every 37 ms from midnight on) and a level drawn at random.
void appendStampAndLevel(std::size_t line, std::mt19937& random, std::string& text) {
  static const char* const levels[] = {"INFO ", "INFO ", "INFO ", "DEBUG", "WARN ", "ERROR"};
  const std::size_t millis = line * 37;
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "2024-05-01 %02zu:%02zu:%02zu.%03zu ", millis / 3600000 % 24,
                millis / 60000 % 60, millis / 1000 % 60, millis % 1000);
  text += stamp;
  text += levels[below(random, 6)];
}

}  // namespace

std::string makeChineseLogLines(std::size_t lines, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::string text;
  text.reserve(lines * 100);
  for (std::size_t line = 0; line < lines; ++line) {
    appendStampAndLevel(line, random, text);
    text += ' ';
    const std::uint32_t words = 3 + below(random, 28);
    for (std::uint32_t word = 0; word < words; ++word) {
      appendChineseWord(random, text);
      if (below(random, 5) == 0)
        appendThreeByteUtf8(0xff0c, text);  // a fullwidth comma
    }
    appendThreeByteUtf8(0x3002, text);  // an ideographic full stop
    text += '\n';
  }
  return text;
}

std::string makeLogLines(std::size_t lines, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::string text;
  text.reserve(lines * 152);
  for (std::size_t line = 0; line < lines; ++line) {
    appendStampAndLevel(line, random, text);
    const std::uint32_t words = 3 + below(random, 28);
    for (std::uint32_t word = 0; word < words; ++word) {
      text += ' ';
      appendWord(random, text);
    }
    text += '\n';
  }
  return text;
}

std::string makeLongLines(std::size_t lines, std::size_t width, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::string text;
  text.reserve(lines * (width + 2));
  for (std::size_t line = 0; line < lines; ++line) {
    const std::size_t begin = text.size();
    while (text.size() - begin < width) {
      appendWord(random, text);
      text += ' ';
    }
    text.resize(begin + width);
    text += "\r\n";
  }
  return text;
}

std::string withCrLf(const std::string& text) {
  platform::testing::StringFile file(text, std::size_t{1} << 20);
  text::LogText lines;
  lines.readLines(file, {});
  return lines.readBack();
}

}  // namespace bench
