#include "shell/text_area/wrap/line_geometry.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QString>
#include <QTextLayout>

#include <gtest/gtest.h>

#include "shell/text_area/wrap/word_wrap.h"

namespace {

// Shaping joins letters and stacks marks, so a line set as a whole never takes more room than its
// characters set one by one; for joining scripts it takes other glyphs than the isolated ones.
TEST(LineGeometryTest, ShapedLinesAreNoWiderThanTheirCharactersOneByOne) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(13);
  WordWrap wrap(font, 4000);
  GlyphAdvances advances(font);
  struct Sample {
    const char* name;
    const char* bytes;
    bool joins;
  };
  for (const Sample& sample : {
           Sample{"Arabic",
                  "\xd8\xa8\xd8\xa8\xd8\xa8 \xd9\x84\xd8\xa7 \xd8\xb3\xd9\x84\xd8\xa7\xd9\x85",
                  true},
           Sample{"Hebrew", "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d 42", false},
           Sample{"Devanagari",
                  "\xe0\xa4\xa8\xe0\xa4\xae\xe0\xa4\xb8\xe0\xa5\x8d\xe0\xa4\xa4\xe0\xa5\x87",
                  false},
           Sample{"combining marks", "x\xcc\xa3\xcc\x81 e\xcc\x81", false},
           Sample{"emoji sequence", "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb", false},
       }) {
    const WrappedLine layout = wrap.layOut(sample.bytes);
    ASSERT_TRUE(layout.shaped) << sample.name;
    ASSERT_EQ(layout.partCount(), 1) << sample.name;
    std::int64_t oneByOne = 0;
    const QList<uint> codePoints = layout.text.toUcs4();
    for (const uint c : codePoints)
      oneByOne += advances.of(c);
    EXPECT_LE(wrap.geometry().shapedPart(layout, 0).lineAt(0).naturalTextWidth() * 64,
              oneByOne + 64)
        << sample.name;
    if (!sample.joins)
      continue;
    // The joined forms are other glyphs than the letters' own.
    const auto glyphsOf = [](const QTextLayout& shaped) {
      QList<quint32> glyphs;
      for (const QGlyphRun& run : shaped.glyphRuns())
        glyphs += run.glyphIndexes();
      return glyphs;
    };
    QList<quint32> isolated;
    for (const uint c : codePoints) {
      QTextLayout alone(QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1), font);
      alone.beginLayout();
      alone.createLine();
      alone.endLayout();
      isolated += glyphsOf(alone);
    }
    QList<quint32> shaped = glyphsOf(wrap.geometry().shapedPart(layout, 0));
    std::sort(shaped.begin(), shaped.end());
    std::sort(isolated.begin(), isolated.end());
    EXPECT_NE(shaped, isolated) << sample.name << ": the letters are not joined";
  }
}

// Where runs of both directions meet, one pen position stands for several places, and Qt's own hit
// testing can answer with a place drawn far from it. Clicking where the caret of any place is drawn
// must give a place drawn there too; at a display line's start, that start, though the end of a
// number that begins it, or the blanks that end it, may be drawn at the same spot. Right-to-left
// lines whose display lines begin with neutral characters before a left-to-right letter, with a
// number, or are blanks alone.
TEST(LineGeometryTest, HitTestingWhereRunsOfBothDirectionsMeetGivesAPlaceDrawnThere) {
  QFont font(QStringLiteral("DejaVu Sans Mono"));
  font.setPixelSize(9);
  const std::string pounds(5, '\xa3');  // Windows-1252 pound signs, neutral in either direction
  const std::string lines[] = {
      "\xd9\x84\xd8\xa3" + pounds + pounds + pounds + pounds + "H" + pounds + "\x84\xd8\xa3" +
          pounds + "M \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d " + pounds + "abc " + pounds +
          "12 \xd7\xa9 41 (3) \xd7\xa9\xd7\x9c 42 (3)",
      "\t\t\t\t\t\t\t\t\t\t \xd8\xae\xd8\xb7\xd8\xa3: \t\t\t\t\t\t\t\t\t\t abc"};
  for (const std::string& line : lines) {
    for (int width = 20; width < 400; width += 3) {
      WordWrap wrap(font, width);
      const WrappedLine layout = wrap.layOut(line);
      ASSERT_TRUE(layout.rightToLeft);
      for (int part = 0; part < layout.partCount(); ++part) {
        const int begin = layout.partBegin(part);
        EXPECT_EQ(wrap.geometry().columnAt(layout, part, wrap.geometry().xOf(layout, part, begin)),
                  begin)
            << "width " << width << ", display line " << part;
        for (int column = begin; column < layout.partEnd(part);
             column = layout.nextColumn(column, 1)) {
          const std::int64_t x = wrap.geometry().xOf(layout, part, column);
          EXPECT_EQ(wrap.geometry().xOf(layout, part, wrap.geometry().columnAt(layout, part, x)), x)
              << "width " << width << ", display line " << part << ", column " << column;
        }
      }
    }
  }
}

// Characters that take no room (soft hyphens) are drawn at the same spot as the character after
// them; hit testing there takes the first of those places, so a display line that begins with them
// is found at its start. Every pen position gives a place drawn nearest to it, never one between
// the halves of a surrogate pair (an ideograph beyond 16 bits).
TEST(LineGeometryTest, HitTestingTakesTheFirstOfPlacesDrawnAtOneSpot) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(13);
  const std::string line = "Fehler: \xc2\xad\xc2\xad\xc2\xad" + std::string(30, 'W') +
                           " \xad\xad\xf0\xa0\x80\x80\xf0\xa0\x80\x80 ab\xc2\xad\xc2\xad" + "cd";
  for (int width = 20; width < 400; width += 7) {
    WordWrap wrap(font, width);
    const WrappedLine layout = wrap.layOut(line);
    ASSERT_FALSE(layout.shaped);
    for (int part = 0; part < layout.partCount(); ++part) {
      const int begin = layout.partBegin(part);
      EXPECT_EQ(wrap.geometry().columnAt(layout, part, wrap.geometry().xOf(layout, part, begin)),
                begin)
          << "width " << width << ", display line " << part;
      const std::int64_t end = wrap.geometry().xOf(layout, part, layout.partEnd(part));
      for (std::int64_t x = -64; x < end + 64; x += 16) {
        const int column = wrap.geometry().columnAt(layout, part, x);
        // The line's end has no character to look at.
        if (column < layout.partEnd(layout.partCount() - 1)) {
          EXPECT_FALSE(layout.at(column).isLowSurrogate())
              << "width " << width << ", display line " << part << ", x " << x;
        }
        // No place of the display line is drawn nearer to x.
        const std::int64_t distance = std::abs(wrap.geometry().xOf(layout, part, column) - x);
        for (int other = begin; other < layout.partEnd(part); other = layout.nextColumn(other, 1))
          EXPECT_LE(distance, std::abs(wrap.geometry().xOf(layout, part, other) - x) + 1)
              << "width " << width << ", display line " << part << ", x " << x;
      }
    }
  }
}

}  // namespace
