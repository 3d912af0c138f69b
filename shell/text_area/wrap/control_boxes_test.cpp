/*
 * Checks that the choice of boxed controls, their names and their widths agree with one another
 * and with Qt's layout. The first two tests call the free functions alone; the last builds the
 * boxes for a font, has the controls of a text replaced, and measures the room a layout in that
 * same font leaves for them.
 */
#include "shell/text_area/wrap/control_boxes.h"

#include <cmath>
#include <set>

#include <QFont>

#include <gtest/gtest.h>

namespace {

TEST(ControlBoxesTest, BoxesTheControlsButNotTabsAndLineBreaks) {
  for (char32_t c = 0; c < 0x100; ++c) {
    SCOPED_TRACE(static_cast<int>(c));
    // Tab, LF and CR count here because they have names, though they get no box.
    const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0);
    EXPECT_EQ(isBoxedControl(c), control && c != '\t' && c != '\n' && c != '\r');
    EXPECT_EQ(controlName(c).isEmpty(), !control);
  }
  for (const char32_t c : {0x2400u, 0xFFFDu, 0x200Bu, 0x1F600u})
    EXPECT_FALSE(isBoxedControl(c)) << static_cast<int>(c);
}

TEST(ControlBoxesTest, NamesEachControlByItsShortName) {
  const std::pair<char32_t, const char16_t*> names[] = {
      {0x00, u"NUL"}, {0x01, u"SOH"}, {0x07, u"BEL"}, {0x08, u"BS"},  {0x0B, u"VT"},
      {0x0C, u"FF"},  {0x1A, u"SUB"}, {0x1B, u"ESC"}, {0x1F, u"US"},  {0x7F, u"DEL"},
      {0x80, u"PAD"}, {0x81, u"HOP"}, {0x84, u"IND"}, {0x85, u"NEL"}, {0x8D, u"RI"},
      {0x8E, u"SS2"}, {0x8F, u"SS3"}, {0x90, u"DCS"}, {0x9B, u"CSI"}, {0x9C, u"ST"},
      {0x9D, u"OSC"}, {0x9F, u"APC"}};
  for (const auto& [c, name] : names)
    EXPECT_EQ(controlName(c), QStringView(name)) << static_cast<int>(c);
  // No two controls share a name, so each can be told apart.
  std::set<QString> distinct;
  int controls = 0;
  for (char32_t c = 0; c < 0xA0; ++c) {
    if (!controlName(c).isEmpty()) {
      distinct.insert(controlName(c).toString());
      ++controls;
    }
  }
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(controls));
}

// A box takes whole pixels, its name's room and the frame's; in Qt's layout the stand-in leaves
// exactly that room, between Latin letters, at the end, and between Arabic ones.
TEST(ControlBoxesTest, AStandInLeavesExactlyTheBoxesRoomInQtsLayout) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(13);
  font.setKerning(false);
  const ControlBoxes boxes(font);
  // Samples from each range of the advance table: 0x1B keeps slot 27, 0x7F takes 32 and 0x9B takes
  // 60.
  for (const char32_t c : {0x07u, 0x1Bu, 0x7Fu, 0x85u, 0x9Bu}) {
    // Drawing divides the advance by 64 as an integer, so a fraction of a pixel would be lost.
    EXPECT_EQ(boxes.advance(c) % 64, 0) << static_cast<int>(c);
    // Padding, frame and gap on both sides make 6 pixels; anything beyond is the name's.
    EXPECT_GT(boxes.advance(c), 64 * 6) << static_cast<int>(c);
  }
  EXPECT_LT(boxes.advance(0x08), boxes.advance(0x1B)) << "BS is shorter than ESC";

  // The literal is split after the escape because c and d are hex digits and would be read into
  // it.
  for (const QString& original : {QStringLiteral("ab\x1b"
                                                 "cd\u009b"),
                                  QStringLiteral("\u0628\x07\u0628\u0085\u0628")}) {
    // The controls are overwritten in place, one unit for one, so the original still tells which
    // control stood at each range's start.
    QString shown = original;
    const QList<QTextLayout::FormatRange> standIns = boxes.standInsFor(shown);
    ASSERT_EQ(standIns.size(), 2);
    QTextLayout layout(shown, font);
    layout.setFormats(standIns);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    for (const QTextLayout::FormatRange& range : standIns) {
      const char32_t c = original[range.start].unicode();
      // In a right-to-left run the trailing edge lies left of the leading one, hence the absolute
      // value.
      const qreal room = std::abs(line.cursorToX(range.start, QTextLine::Trailing) -
                                  line.cursorToX(range.start, QTextLine::Leading));
      EXPECT_EQ(std::lround(room * 64), boxes.advance(c)) << static_cast<int>(c);
    }
  }
}

}  // namespace
