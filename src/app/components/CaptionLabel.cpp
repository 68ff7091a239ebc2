/*
 * Builds the small capitalised caption, uppercased by the current locale's rules, while the
 * unchanged text serves as its accessible name.
 */
#include "app/components/CaptionLabel.h"

#include <QLocale>

namespace spanwell {

QString captionText(const QString& text) { return QLocale().toUpper(text); }

CaptionLabel::CaptionLabel(const QString& text, QWidget* parent)
    : ToneLabel(captionText(text), TextStyle::caption2, Tone::secondary, parent) {
    QFont f = font();
    f.setWeight(QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    setFont(f);
    setAccessibleName(text);
}

}  // namespace spanwell
