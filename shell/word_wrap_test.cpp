#include "shell/word_wrap.h"

#include <random>
#include <string>

#include <QFont>

#include <gtest/gtest.h>

namespace {

// Counting takes a fast path over ASCII bytes; laying out for painting decodes and wraps the
// characters. Both must find the same display lines for any line at any width, in a proportional
// font, with runs of spaces and tabs, words longer than the width and characters that take no
// room.
TEST(WordWrapTest, CountingAgreesWithLayingOut) {
  QFont font(QStringLiteral("Verdana"));
  font.setPixelSize(13);
  const std::string alphabet = "aaaaeeeiilmnoWW.,:-0123456789      \t\x01";
  std::mt19937 random(11);
  for (int width : {1, 7, 30, 95, 200, 777}) {
    WordWrap wrap(font, width);
    for (int sample = 0; sample < 400; ++sample) {
      std::string line(random() % 300, ' ');
      for (char& c : line)
        c = alphabet[random() % alphabet.size()];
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
