#pragma once

#include <QColor>

/// The window's colours: white text on navy, the credit line and the boxes of controls in silver.
namespace colours {

inline const QColor Navy(0, 0, 128);
inline const QColor White(255, 255, 255);
inline const QColor Silver(192, 192, 192);
/// Controls in the text show as boxes with their names, dimmer than the text, so they stand out
/// from it as not being part of what was written, yet read well on navy.
inline const QColor ControlBox = Silver;

}  // namespace colours
