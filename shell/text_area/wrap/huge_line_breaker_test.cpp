#include "shell/text_area/wrap/huge_line_breaker.h"

#include <random>
#include <string>
#include <vector>

#include <QFont>
#include <QString>
#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

#include "shell/text_area/wrap/word_wrap.h"

namespace {

// A huge line is broken a piece of its bytes at a time and keeps only where its display lines
// begin, decoding a window of them when they are asked for. It must break, measure, hit and step
// exactly as the same line held whole: across the pieces' edges (here a four-byte character
// straddles the first edge at each of its bytes), with tabs, controls, CJK, characters beyond 16
// bits and bytes that aren't UTF-8; and a shaped line, cut into small pieces so that many edges
// fall after a right-to-left word whose digits are measured after its last letter. A shaped line
// with no space to cut it at is held whole.
TEST(HugeLineBreakerTest, HugeLinesDecodedAWindowAtATimeWrapAsWhole) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(13);
  const std::vector<std::string> common = {"a",
                                           "e",
                                           "W",
                                           "5",
                                           ".",
                                           " ",
                                           " ",
                                           " ",
                                           "\t",
                                           "\x01",
                                           "\xc3\xa4",
                                           "\xe2\x82\xac",
                                           "\xe6\x97\xa5",
                                           "\xe3\x80\x82",
                                           "\xf0\xa0\x80\x80",
                                           "\xe4",
                                           "\x80"};
  // No emoji sequences: after a Devanagari conjunct, Qt finds clusters inside them.
  const std::vector<std::string> words = {
      "مرحبا",  "بالعالم", "خطأ:", "שלום",       "नमस्ते",   "दुनिया", "สวัสดี",    "😀", "Cafe\xcc\x81",
      "Fehler", "42",      "(3)",  "2024-05-01", "日本語", "\t",    "\x1b[0m", "  "};
  constexpr std::size_t PieceEdge = std::size_t{1} << 18;
  std::mt19937 random(5);
  const auto randomText = [&](const std::vector<std::string>& alphabet, std::size_t bytes,
                              const char* separator) {
    std::string text;
    while (text.size() < bytes)
      text += alphabet[random() % alphabet.size()] + separator;
    return text;
  };
  struct HugeLine {
    std::string name;
    std::string bytes;
    std::size_t pieceBytes;
  };
  std::vector<HugeLine> lines;
  for (std::size_t before : {1, 2, 3})
    lines.push_back(
        {"4-byte character straddling the edge after " + std::to_string(before),
         std::string(PieceEdge - before, 'x') + "\xf0\xa0\x80\x80 " + randomText(common, 5000, ""),
         PieceEdge});
  lines.push_back({"common characters", randomText(common, 600000, ""), PieceEdge});
  lines.push_back({"shaped words in small pieces", randomText(words, 30000, " "), 97});
  lines.push_back({"shaped, a right-to-left line", "שלום " + randomText(words, 30000, " "), 61});
  lines.push_back({"shaped, emoji and no strong character in the first piece, then right to left",
                   "😀 42 (3) 😀 - שלום " + randomText(words, 30000, " "), 16});
  lines.push_back(
      {"shaped without a space", randomText({"مرحبا", "42", "नमस्ते", "Fehler"}, 70000, ""), 97});

  for (const int width : {40, 613}) {
    WordWrap whole(font, width);
    for (const auto& [name, line, pieceBytes] : lines) {
      SCOPED_TRACE(name + ", width " + std::to_string(width));
      WordWrap windowed(font, width);
      windowed.setHugeLine(1000, pieceBytes);
      const WrappedLine expected = whole.layOut(line);
      const WrappedLine layout = windowed.layOut(line);
      ASSERT_EQ(layout.starts, expected.starts);
      ASSERT_EQ(layout.length, expected.length);
      EXPECT_EQ(layout.shaped, expected.shaped);
      EXPECT_EQ(layout.rightToLeft, expected.rightToLeft);
      EXPECT_EQ(windowed.displayLines(line), expected.partCount());
      EXPECT_EQ(layout.windowStarts.empty(), name == "shaped without a space");
      for (int part = 0; part < layout.partCount(); ++part)
        ASSERT_EQ(
            layout.partText(part),
            QStringView(expected.text)
                .mid(expected.partBegin(part), expected.partEnd(part) - expected.partBegin(part)))
            << "display line " << part;
      QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, expected.text);
      for (int sample = 0; sample < 200; ++sample) {
        const int column = static_cast<int>(random() % (expected.length + 1));
        const int part = layout.partOf(column);
        EXPECT_EQ(part, expected.partOf(column));
        EXPECT_EQ(windowed.geometry().xOf(layout, part, column),
                  whole.geometry().xOf(expected, part, column));
        const std::int64_t x = static_cast<std::int64_t>(random() % (width * 64 + 640));
        EXPECT_EQ(windowed.geometry().columnAt(layout, part, x),
                  whole.geometry().columnAt(expected, part, x));
        // The caret only ever stands between clusters.
        boundaries.setPosition(column);
        if (!boundaries.isAtBoundary())
          continue;
        for (const int direction : {-1, 1})
          EXPECT_EQ(layout.nextColumn(column, direction), expected.nextColumn(column, direction))
              << "from " << column;
      }
    }
  }
}

}  // namespace
