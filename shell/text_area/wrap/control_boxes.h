#pragma once

#include <array>
#include <cstdint>

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringView>
#include <QTextLayout>

class QPainter;

// A control character in a log (a terminal's escape sequence, a bell, a backspace, a C1 control
// from UTF-8 or a byte Windows-1252 leaves undefined) shows as a small dim box with its short name
// in it, drawn by us: few fonts have the control pictures, and a font's missing glyph looks the
// same for all of them. The box's width is the control's advance wherever it stands, so counting,
// caret, selection and hit testing agree with what is painted.

/// Whether the view shows `c` as a box with its short name: the C0 controls other than TAB, LF
/// and CR, DEL, and the C1 controls U+0080 to U+009F. Tabs and line breaks do their own work.
inline bool isBoxedControl(char32_t c) {
  return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || (c >= 0x7F && c < 0xA0);
}

/// The short name of the control `c`, as the standards for control functions give it (NUL, BEL,
/// ESC, DEL, NEL, CSI, ...); empty for any other character.
QStringView controlName(char32_t c);

/// The boxes for the controls of text in one font: how wide each is, how Qt is made to leave that
/// room in a layout, and how a box is drawn.
class ControlBoxes {
 public:
  /// Boxes for text in `font`, their names in a smaller size of it.
  explicit ControlBoxes(const QFont& font);

  /// How far the boxed control `c` moves the pen, in 1/64 pixel: whole pixels, its name's width
  /// and the box's frame around it, a pixel apart from what stands beside it.
  std::int32_t advance(char32_t c) const { return advances_[slotOf(c)]; }
  /// Readies `text` to be laid out by Qt: each boxed control becomes a zero-width space followed
  /// by as much letter spacing as its box is wide, which Qt leaves exactly, whatever font the text
  /// around it takes. The format ranges returned carry the spacing and are to be set on the
  /// layout; none when `text` holds no control.
  QList<QTextLayout::FormatRange> standInsFor(QString& text) const;
  /// Draws the box of `c` in `colour` into the room its advance takes from `left`, on the row of
  /// `rowHeight` pixels from `top`. Leaves the painter as it was.
  void draw(QPainter& painter, qreal left, int top, int rowHeight, char32_t c,
            const QColor& colour) const;

 private:
  /// C0 at 0 to 31, DEL at 32, C1 at 33 to 64.
  static int slotOf(char32_t c) {
    return c < 0x20 ? static_cast<int>(c) : static_cast<int>(c) - 0x5F;
  }

  QFont nameFont_;
  qreal nameAscent_ = 0;
  qreal nameHeight_ = 0;
  std::array<std::int32_t, 65> advances_{};
};
