/*
 * Checks selections against short texts: which characters a pair of places yields, how moving the
 * cursor changes them, and where selecting everything ends. The texts are made in two ways, read
 * as a file's lines or assigned as they stand, which decides whether the end lies after the last
 * line or on it.
 */
#include "shell/text_area/selection.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/testing/string_file.h"

namespace {

text::LogText linesOf(const std::string& file) {
  text::LogText text;
  platform::testing::StringFile reading(file);
  text.readLines(reading, {});
  return text;
}

TEST(SelectionTest, SelectedTextRunsFromTheFirstPlaceToTheLastWhicheverWayItWasMade) {
  // The literal is split because "e" is a hex digit: written together, \x9fe would be read as one
  // escape, too large for a char. Both \n and \r\n come out as a plain \n in the expected strings.
  const text::LogText text = linesOf(
      "alpha\nbeta gamma\r\n\nGr\xc3\xb6\xc3\x9f"
      "e\n");
  struct Case {
    TextPosition anchor;
    TextPosition cursor;
    const char16_t* selected;
  };
  const Case cases[] = {
      {{0, 1}, {0, 4}, u"lph"},
      {{0, 4}, {0, 1}, u"lph"},                // made backwards
      {{0, 3}, {1, 4}, u"ha\nbeta"},           // across a line break
      {{1, 5}, {3, 3}, u"gamma\n\nGr\u00f6"},  // an empty line, umlauts counted as one
      {{3, 0}, {4, 0}, u"Gr\u00f6\u00dfe\n"},  // takes in the final line break
      {{2, 0}, {2, 0}, u""},                   // nothing
      {{0, 99}, {1, 2}, u"\nbe"},              // a column past the end is the line's end
  };
  for (const Case& c : cases) {
    Selection selection;
    selection.select(c.anchor, c.cursor);
    EXPECT_EQ(selection.selectedText(text), QString::fromUtf16(c.selected))
        << c.anchor.line << ":" << c.anchor.column << " to " << c.cursor.line << ":"
        << c.cursor.column;
  }
}

TEST(SelectionTest, ExtendingKeepsTheAnchorAndCollapsingClears) {
  const text::LogText text = linesOf("one\ntwo\n");
  Selection selection;
  selection.collapseTo({1, 1});
  EXPECT_TRUE(selection.empty());
  // The cursor goes before the anchor, so the range runs from {0, 1} to {1, 1}: "ne", the break
  // and "t".
  selection.extendTo({0, 1});
  EXPECT_EQ(selection.anchor(), (TextPosition{1, 1}));
  EXPECT_EQ(selection.selectedText(text), QStringLiteral("ne\nt"));
  // Crossing to the anchor's other side leaves nothing of the earlier range: columns 1 to 3 of
  // "two" remain.
  selection.extendTo({1, 3});
  EXPECT_EQ(selection.selectedText(text), QStringLiteral("wo"));
  selection.collapseTo(selection.cursor());
  EXPECT_EQ(selection.selectedText(text), QString());
}

TEST(SelectionTest, AllOfATextEndsAfterItsLastLineBreakOrCharacter) {
  Selection selection;
  const text::LogText lines = linesOf("a\nb");  // a file's lines each end with a break
  selection.selectAll(lines);
  EXPECT_EQ(selection.cursor(), (TextPosition{2, 0}));
  EXPECT_EQ(selection.selectedText(lines), QStringLiteral("a\nb\n"));

  text::LogText verbatim;
  verbatim.assign("Fehler -> x\ny");
  selection.selectAll(verbatim);
  EXPECT_EQ(selection.cursor(), (TextPosition{1, 1}));
  EXPECT_EQ(selection.selectedText(verbatim), QStringLiteral("Fehler -> x\ny"));

  text::LogText empty;
  // Without lines endOf gives {0, 0}, the very place where selectAll puts the anchor.
  selection.selectAll(empty);
  EXPECT_TRUE(selection.empty());
}

}  // namespace
