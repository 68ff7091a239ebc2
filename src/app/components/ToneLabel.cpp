#include "app/components/ToneLabel.h"

#include <QEvent>
#include <QPainter>

#include "app/style/Appearance.h"

namespace spanwell {

QColor toneColor(Tone tone, const QPalette& palette) {
    const ThemeColors& colors = themeColors(schemeOf(palette));
    switch (tone) {
    case Tone::primary: return colors.textPrimary;
    case Tone::secondary: return colors.textSecondary;
    case Tone::tertiary: return colors.textTertiary;
    }
    return colors.textPrimary;
}

ToneLabel::ToneLabel(const QString& text, TextStyle style, Tone tone, QWidget* parent)
    : QLabel(text, parent), tone_(tone) {
    setFont(textFont(style));
    setTextFormat(Qt::PlainText);
    // Our colour, whatever background role a parent hands down (a highlighted
    // row would otherwise turn the text into the highlight's text colour).
    setForegroundRole(QPalette::WindowText);
    applyColor();
}

void ToneLabel::setTone(Tone tone) {
    tone_ = tone;
    applyColor();
}

void ToneLabel::setTint(std::optional<QColor> tint) {
    tint_ = std::move(tint);
    applyColor();
}

void ToneLabel::setElideMode(Qt::TextElideMode mode) {
    elide_ = mode;
    if (mode != Qt::ElideNone) setWordWrap(false);
    updateGeometry();
    update();
}

QColor ToneLabel::textColor() const { return palette().color(QPalette::WindowText); }

QSize ToneLabel::minimumSizeHint() const {
    if (elide_ == Qt::ElideNone) return QLabel::minimumSizeHint();
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")), QLabel::minimumSizeHint().height()};
}

void ToneLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // The window's scheme changed: the tone is looked up again. Setting the
    // same colour again changes nothing, so this does not repeat.
    if (event->type() == QEvent::PaletteChange) applyColor();
}

void ToneLabel::applyColor() {
    QColor color = tint_ ? *tint_ : toneColor(tone_, palette());
    if (palette().color(QPalette::WindowText) == color) return;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

void ToneLabel::paintEvent(QPaintEvent* event) {
    if (elide_ == Qt::ElideNone) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QRect area = contentsRect();
    painter.setPen(textColor());
    painter.setFont(font());
    painter.drawText(area, static_cast<int>(alignment()) | Qt::TextSingleLine,
                     fontMetrics().elidedText(text(), elide_, area.width()));
}

}  // namespace spanwell
