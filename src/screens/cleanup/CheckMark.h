#pragma once

#include <QRectF>

class QPainter;
class QPalette;

namespace spanwell {

// The side of the list screens' check boxes.
inline constexpr int checkMarkSize = 14;

// A check box of the list screens in `box`: a rounded square, filled with
// the accent colour and ticked when on, else an empty outline.
void paintCheckMark(QPainter& painter, const QRectF& box, bool on, const QPalette& palette);

}  // namespace spanwell
