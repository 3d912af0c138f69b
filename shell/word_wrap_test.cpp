#include "shell/word_wrap.h"

#include <random>
#include <string>

#include <QFont>

#include <gtest/gtest.h>

namespace {

// Counting takes a fast path over the bytes; laying out for painting decodes and wraps the
// characters. Both must find the same display lines for any line at any width, in a proportional
// font, with runs of spaces and tabs, words longer than the width and characters that take no
// room.
TEST(WordWrapTest, CountingAgreesWithLayingOut) {
  QFont font(QStringLiteral("Verdana"));
  font.setPixelSize(13);
  // ASCII with blanks, tabs and a control character; then the UTF-8 characters counted from the
  // bytes too: an a-umlaut, a combining accent (no advance), a dash, the euro sign; then what only
  // decoding handles: a CJK character, an emoji, a broken sequence.
  std::vector<std::string> alphabet;
  for (const char c : std::string("aaeilmWW.05   \t\x01"))
    alphabet.emplace_back(1, c);
  const std::size_t ascii = alphabet.size();
  for (const char* c : {"\xc3\xa4", "\xcc\x81", "\xe2\x80\x94", "\xe2\x82\xac"})
    alphabet.emplace_back(c);
  const std::size_t common = alphabet.size();
  for (const char* c : {"\xe6\x97\xa5", "\xf0\x9f\x98\x80", "\xc3"})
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
      const LineLayout layout = wrap.layOut(line);
      EXPECT_EQ(wrap.displayLines(line), layout.partCount())
          << "width " << width << ": " << testing::PrintToString(line);
    }
  }
}

TEST(WordWrapTest, NoDisplayLineIsWiderThanTheWidthUnlessOneCharacterIs) {
  QFont font(QStringLiteral("Verdana"));
  font.setPixelSize(13);
  WordWrap wrap(font, 120);
  const LineLayout layout = wrap.layOut(
      "Wolkenkratzerfensterputzerin \xc3\xa4rgert sich \xf0\x9f\x98\x80 gr\xc3\xb6\xc3\x9f"
      "er WWWWWWWWWWWWWWWWWWWWWWWWWWW x");
  ASSERT_GT(layout.partCount(), 3);
  for (int part = 0; part < layout.partCount(); ++part) {
    // Blanks at the end may hang past the edge; what is drawn may not.
    int end = layout.partEnd(part);
    while (end > layout.partBegin(part) && layout.text[end - 1] == u' ')
      --end;
    EXPECT_LE(wrap.xOf(layout, part, end), 120 * 64) << "display line " << part;
    EXPECT_GT(end, layout.partBegin(part)) << "display line " << part;
  }
}

}  // namespace
