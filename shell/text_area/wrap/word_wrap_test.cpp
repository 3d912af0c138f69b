/*
 * Wraps one line of long words, non-ASCII letters and an emoji at 120 pixels, then measures each
 * display line that comes out.
 */
#include "shell/text_area/wrap/word_wrap.h"

#include <QFont>
#include <QString>

#include <gtest/gtest.h>

namespace {

TEST(WordWrapTest, NoDisplayLineIsWiderThanTheWidthUnlessOneCharacterIs) {
  QFont font(QStringLiteral("Verdana"));
  font.setPixelSize(13);
  WordWrap wrap(font, 120);
  const WrappedLine layout = wrap.layOut(
      "Wolkenkratzerfensterputzerin \xc3\xa4rgert sich \xf0\x9f\x98\x80 gr\xc3\xb6\xc3\x9f"
      "er WWWWWWWWWWWWWWWWWWWWWWWWWWW x");
  ASSERT_GT(layout.partCount(), 3);
  for (int part = 0; part < layout.partCount(); ++part) {
    // Blanks at the end may hang past the edge; what is drawn may not.
    int end = layout.partEnd(part);
    while (end > layout.partBegin(part) && layout.text[end - 1] == u' ')
      --end;
    // Positions are in 64ths of a pixel, so the limit is 7680.
    EXPECT_LE(wrap.geometry().xOf(layout, part, end), 120 * 64) << "display line " << part;
    // A display line of blanks alone is trimmed back to its beginning and fails here.
    EXPECT_GT(end, layout.partBegin(part)) << "display line " << part;
  }
}

}  // namespace
