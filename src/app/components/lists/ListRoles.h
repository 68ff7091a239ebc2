#pragma once

#include <Qt>

namespace spanwell {

// The roles by which the list screens' table models hand their cells to the
// sort proxy and the cell painter, beside Qt's display, font, alignment and
// check-state roles.

// The raw value a column sorts by: a number (qint64 or double) or a text.
inline constexpr int sortValueRole = Qt::UserRole + 100;
// A second line under the cell's text (caption, tertiary), as a QString.
inline constexpr int subtitleRole = Qt::UserRole + 101;
// The text's tone (spanwell::Tone as int); primary when absent.
inline constexpr int toneRole = Qt::UserRole + 102;
// A tint that replaces the tone (spanwell::NamedColor as int); none when absent.
inline constexpr int tintRole = Qt::UserRole + 103;

}  // namespace spanwell
