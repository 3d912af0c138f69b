#include "shell/text_area/wrap/display_line_breaker.h"

#include <QFont>
#include <QString>

#include <gtest/gtest.h>

#include "shell/text_area/wrap/word_wrap.h"

namespace {

// A line may break between any two CJK characters, but a mark (a tone or voicing mark, an accent)
// stands on the character before it: no display line begins with one, however narrow the lines.
// Nor, where the lines are wide enough for the word, with a joiner after a blank.
TEST(DisplayLineBreakerTest, NoDisplayLineBeginsWithAMarkAfterACjkCharacter) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(13);
  for (const char* line : {"\xe3\x83\x88\xe3\x80\xad\xe3\x83\x88\xe3\x80\xad\xe3\x83\x88",
                           "\xe3\x82\xa2\xe3\x82\x99\xe3\x82\xa4\xe3\x82\x9a\xe3\x82\xa6",
                           "\xe6\x97\xa5\xcc\x81\xe6\x9c\xac\xef\xb8\x80\xe8\xaa\x9e"}) {
    for (int width = 1; width < 60; width += 3) {
      WordWrap wrap(font, width);
      const WrappedLine layout = wrap.layOut(line);
      for (int part = 1; part < layout.partCount(); ++part)
        EXPECT_FALSE(layout.at(layout.partBegin(part)).isMark())
            << testing::PrintToString(line) << " at width " << width << ", display line " << part;
    }
  }
  // Where the word is wider than the line too: the line breaks before the blank a joiner or mark
  // stands on, unless that blank begins the display line.
  for (const char* line : {"Fehler: \xd8\xa8 \xe2\x80\x8d\xf0\x9f\x92\xbb ok",
                           "mmmmmmmmmmmmmmmmmmmmmmmmmmmmmm\xc2\xbb \xe2\x80\x8d\xf0\x9f\x92\xbb"
                           "0\xc3\xb5",
                           "Wort \xcc\x81x \xd8\xa8\xd8\xa8 \xe2\x80\x8c\xd8\xa8"}) {
    for (int width = 24; width < 400; width += 3) {
      WordWrap wrap(font, width);
      const WrappedLine layout = wrap.layOut(line);
      for (int part = 1; part < layout.partCount(); ++part) {
        const QChar first = layout.at(layout.partBegin(part));
        EXPECT_FALSE(first == QChar(0x200d) || first == QChar(0x200c) || first.isMark())
            << testing::PrintToString(line) << " at width " << width << ", display line " << part;
      }
      EXPECT_EQ(wrap.displayLines(line), layout.partCount())
          << testing::PrintToString(line) << " at width " << width;
    }
  }
}

}  // namespace
