#pragma once

#include <QColor>

/// The window's colours: white text on navy, the credit line in silver.
namespace colours {

inline const QColor Navy(0, 0, 128);
inline const QColor White(255, 255, 255);
inline const QColor Silver(192, 192, 192);

}  // namespace colours
