#include "shell/text_area/wrap/common_line_breaker.h"

#include <random>
#include <string>
#include <vector>

#include <QFont>
#include <QString>

#include <gtest/gtest.h>

#include "shell/text_area/wrap/word_wrap.h"

namespace {

// Counting takes a fast path over the bytes; laying out for painting decodes and wraps the
// characters. Both must find the same display lines for any line at any width, in a proportional
// font, with runs of spaces and tabs, words longer than the width and characters that take no
// room.
TEST(CommonLineBreakerTest, CountingAgreesWithLayingOut) {
  QFont font(QStringLiteral("Verdana"));
  font.setPixelSize(13);
  // ASCII with blanks, tabs and controls (shown as boxes); then the UTF-8 characters counted
  // from the bytes too: C1 controls, an a-umlaut, a dash, the euro sign, an arrow, CJK ideographs
  // (one beyond the 16 bits of UTF-16), kana with a small one and the prolonged sound mark, CJK
  // punctuation that closes and opens, a Hangul syllable, a fullwidth letter; then what only
  // decoding handles: a byte that isn't UTF-8 (a Windows-1252 letter, drawn without shaping like
  // the above), and what is shaped: a combining accent, a kana voicing mark, an emoji, an Arabic
  // letter.
  std::vector<std::string> alphabet;
  for (const char c : std::string("aaeilmWW.05   \t\x01\x1b\x7f"))
    alphabet.emplace_back(1, c);
  const std::size_t ascii = alphabet.size();
  for (const char* c :
       {"\xc2\x85", "\xc2\x9b", "\xc3\xa4", "\xe2\x80\x94", "\xe2\x82\xac", "\xe2\x86\x92",
        "\xe6\x97\xa5", "\xe4\xb8\xad", "\xe6\x96\x87", "\xf0\xa0\x80\x80", "\xe3\x81\x82",
        "\xe3\x81\x81", "\xe3\x83\xbc", "\xe3\x80\x82", "\xe3\x80\x8c", "\xe3\x80\x8d",
        "\xed\x95\x9c", "\xef\xbc\xa1"})
    alphabet.emplace_back(c);
  const std::size_t common = alphabet.size();
  for (const char* c : {"\xe4", "\xcc\x81", "\xe3\x82\x99", "\xf0\x9f\x98\x80", "\xd8\xa8"})
    alphabet.emplace_back(c);
  std::mt19937 random(11);
  for (int width : {1, 7, 30, 95, 200, 777}) {
    WordWrap wrap(font, width);
    for (int sample = 0; sample < 600; ++sample) {
      std::string line;
      const std::size_t length = random() % 300;
      // Lines of ASCII, lines that also hold the characters counted without decoding, and lines
      // that hold any of them.
      const std::size_t kinds =
          std::vector<std::size_t>{ascii, common, alphabet.size()}[random() % 3];
      for (std::size_t i = 0; i < length; ++i)
        line += alphabet[random() % kinds];
      const WrappedLine layout = wrap.layOut(line);
      EXPECT_EQ(wrap.displayLines(line), layout.partCount())
          << "width " << width << ": " << testing::PrintToString(line);
      if (kinds <= common) {
        EXPECT_FALSE(layout.shaped) << testing::PrintToString(line);
        EXPECT_GT(wrap.countCommonLine(line), 0) << testing::PrintToString(line);
      }
    }
  }
}

}  // namespace
