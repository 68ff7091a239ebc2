#pragma once

#include <QFont>

namespace spanwell {

// The type scale: the desktop's font at fixed sizes, in logical pixels.
enum class TextStyle { largeTitle, title, title2, title3, headline, body, callout, subheadline, footnote, caption, caption2 };

struct TextStyleSpec {
    int pixelSize;
    QFont::Weight weight;
};

TextStyleSpec textStyleSpec(TextStyle style);

// `base` (the application's font unless given) at the style's size and weight.
QFont textFont(TextStyle style);
QFont textFont(TextStyle style, const QFont& base);
QFont textFont(TextStyle style, QFont::Weight weight);

// A font of `pixelSize` logical pixels and `weight` in the desktop's family.
QFont sizedFont(qreal pixelSize, QFont::Weight weight);

}  // namespace spanwell
