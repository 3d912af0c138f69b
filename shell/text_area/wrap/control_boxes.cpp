#include "shell/text_area/wrap/control_boxes.h"

#include <algorithm>
#include <cmath>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

namespace {

// The short names of ISO 6429 (ECMA-48) and ASCII, as Unicode lists them among its name aliases.
constexpr const char16_t* C0Names[32] = {
    u"NUL", u"SOH", u"STX", u"ETX", u"EOT", u"ENQ", u"ACK", u"BEL", u"BS",  u"HT",  u"LF",
    u"VT",  u"FF",  u"CR",  u"SO",  u"SI",  u"DLE", u"DC1", u"DC2", u"DC3", u"DC4", u"NAK",
    u"SYN", u"ETB", u"CAN", u"EM",  u"SUB", u"ESC", u"FS",  u"GS",  u"RS",  u"US"};
constexpr const char16_t* C1Names[32] = {
    u"PAD", u"HOP", u"BPH", u"NBH", u"IND", u"NEL", u"SSA", u"ESA", u"HTS", u"HTJ", u"VTS",
    u"PLD", u"PLU", u"RI",  u"SS2", u"SS3", u"DCS", u"PU1", u"PU2", u"STS", u"CCH", u"MW",
    u"SPA", u"EPA", u"SOS", u"SGC", u"SCI", u"CSI", u"ST",  u"OSC", u"PM",  u"APC"};

/// What stands in for a control in text Qt lays out: no glyph, no room of its own, and no joining
/// with the letters beside it, as the control itself has none.
constexpr char16_t StandIn = 0x200B;

/// Around the name, on each side: a pixel of room inside the frame, the frame, and a pixel apart
/// from the next character, so that boxes side by side stay apart.
constexpr int Padding = 1;
constexpr int Frame = 1;
constexpr int Gap = 1;
constexpr int AroundName = 2 * (Padding + Frame + Gap);

}  // namespace

QStringView controlName(char32_t c) {
  if (c < 0x20)
    return C0Names[c];
  if (c == 0x7F)
    return u"DEL";
  if (c >= 0x80 && c < 0xA0)
    return C1Names[c - 0x80];
  return {};
}

ControlBoxes::ControlBoxes(const QFont& font) : nameFont_(font) {
  // Small enough to fit a box into the row, large enough to read: about the height of a
  // lowercase letter of the text.
  nameFont_.setPixelSize(
      std::max(5, static_cast<int>(std::lround(QFontInfo(font).pixelSize() * 0.62))));
  nameFont_.setKerning(false);
  const QFontMetricsF metrics(nameFont_);
  nameAscent_ = metrics.ascent();
  nameHeight_ = metrics.ascent() + metrics.descent();
  for (char32_t c = 0; c < 0xA0; ++c) {
    if (c >= 0x20 && c < 0x7F)
      continue;
    const QStringView name = controlName(c);
    const auto pixels =
        static_cast<std::int32_t>(std::ceil(metrics.horizontalAdvance(name.toString()))) +
        AroundName;
    advances_[slotOf(c)] = pixels * 64;
  }
}

QList<QTextLayout::FormatRange> ControlBoxes::standInsFor(QString& text) const {
  QList<QTextLayout::FormatRange> standIns;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (!isBoxedControl(c))
      continue;
    text[i] = QChar(StandIn);
    QTextLayout::FormatRange range{static_cast<int>(i), 1, {}};
    range.format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    range.format.setFontLetterSpacing(static_cast<qreal>(advance(c)) / 64);
    standIns.push_back(range);
  }
  return standIns;
}

void ControlBoxes::draw(QPainter& painter, qreal left, int top, int rowHeight, char32_t c,
                        const QColor& colour) const {
  const int width = advance(c) / 64;
  const int x = static_cast<int>(std::lround(left));
  const int height =
      std::min(rowHeight, static_cast<int>(std::ceil(nameHeight_)) + 2 * (Padding + Frame));
  const int y = top + (rowHeight - height) / 2;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(colour, Frame));
  painter.setBrush(Qt::NoBrush);
  // A rectangle drawn with a pen of one pixel covers one more pixel than its width and height.
  painter.drawRect(QRect(x + Gap, y, width - 2 * Gap - 1, height - 1));
  painter.setFont(nameFont_);
  painter.drawText(QPointF(x + Gap + Frame + Padding, y + (height - nameHeight_) / 2 + nameAscent_),
                   controlName(c).toString());
  painter.restore();
}
