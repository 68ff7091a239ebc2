/*
 * Maps each TextStyle to a fixed pixel size and weight, then applies them to a base font, the
 * application font unless one is given, so the desktop's family is kept while size and weight
 * follow the scale.
 */
#include "app/style/Typography.h"

#include <QApplication>
#include <algorithm>
#include <cmath>

namespace spanwell {

TextStyleSpec textStyleSpec(TextStyle style) {
    switch (style) {
    case TextStyle::largeTitle: return {26, QFont::Normal};
    case TextStyle::title: return {22, QFont::Normal};
    case TextStyle::title2: return {17, QFont::Normal};
    case TextStyle::title3: return {15, QFont::Normal};
    case TextStyle::headline: return {13, QFont::Bold};
    case TextStyle::body: return {13, QFont::Normal};
    case TextStyle::callout: return {12, QFont::Normal};
    case TextStyle::subheadline: return {11, QFont::Normal};
    case TextStyle::footnote: return {11, QFont::Normal};
    case TextStyle::caption: return {11, QFont::Normal};
    case TextStyle::caption2: return {10, QFont::Normal};
    }
    // Reached only for a value outside the listed enumerators; such a value gets the body style.
    return {13, QFont::Normal};
}

QFont textFont(TextStyle style, const QFont& base) {
    TextStyleSpec spec = textStyleSpec(style);
    QFont font = base;
    font.setPixelSize(spec.pixelSize);
    font.setWeight(spec.weight);
    return font;
}

QFont textFont(TextStyle style) { return textFont(style, QApplication::font()); }

// The given weight replaces the style's own, so a headline can be drawn at normal weight.
QFont textFont(TextStyle style, QFont::Weight weight) {
    QFont font = textFont(style);
    font.setWeight(weight);
    return font;
}

QFont sizedFont(qreal pixelSize, QFont::Weight weight) {
    QFont font = QApplication::font();
    // Rounded and kept at least 1, since a pixel size must be positive: 12.5 gives 13, 0.3 gives
    // 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    font.setWeight(weight);
    return font;
}

}  // namespace spanwell
