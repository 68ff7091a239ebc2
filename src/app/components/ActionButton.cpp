/*
 * Paints a fixed-size push button in one of three looks: prominent fills with the accent colour,
 * bordered draws a card with a separator outline, and plain shows a fill only while hovered or
 * pressed. sizeHint and paintEvent measure the same label and optional symbol, so the hint matches
 * what is drawn; setHorizontalPadding also redoes layout.
 */
#include "app/components/ActionButton.h"

#include <QPainter>
#include <QStyleOptionButton>

#include "app/style/Appearance.h"
#include "app/style/Icons.h"
#include "app/style/Typography.h"

namespace spanwell {

namespace {
constexpr int symbolSize = 14;
constexpr int symbolGap = 6;
constexpr int buttonHeight = 28;
constexpr qreal radius = 6;
}  // namespace

ActionButton::ActionButton(const QString& text, Look look, std::string symbol, QWidget* parent)
    : QPushButton(text, parent), look_(look), symbol_(std::move(symbol)) {
    setFont(textFont(TextStyle::body, look == Look::prominent ? QFont::DemiBold : QFont::Normal));
    setCursor(Qt::PointingHandCursor);
    // WA_Hover makes entering and leaving repaint, which the underMouse tint in paintEvent needs.
    setAttribute(Qt::WA_Hover);
    // Fixed policy keeps the button at sizeHint, which is sized to its label.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ActionButton::setHorizontalPadding(int padding) {
    padding_ = padding;
    updateGeometry();
    update();
}

QSize ActionButton::sizeHint() const {
    // The label as shown: a "&&" in the text is one ampersand.
    QString label = text();
    label.replace(QStringLiteral("&&"), QStringLiteral("&"));
    // Two more for the rounding between measuring and drawing the label.
    int width = fontMetrics().horizontalAdvance(label) + 2 * padding_ + 2;
    if (!symbol_.empty()) width += symbolSize + symbolGap;
    return {width, buttonHeight};
}

QSize ActionButton::minimumSizeHint() const { return sizeHint(); }

void ActionButton::setDestructive(bool destructive) {
    destructive_ = destructive;
    update();
}

QColor ActionButton::labelColor() const {
    const ThemeColors& colors = themeColors(schemeOf(*this));
    if (!isEnabled()) return colors.textTertiary;
    if (destructive_) return namedColor(NamedColor::red, schemeOf(*this));
    return look_ == Look::prominent ? QColor(Qt::white) : colors.textPrimary;
}

void ActionButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = schemeOf(*this);
    const ThemeColors& colors = themeColors(scheme);
    const bool dark = scheme == ColorScheme::dark;
    const bool hovered = underMouse() && isEnabled();
    const bool pressed = isDown();
    // Inset by half a pixel so the 1-pixel border falls on whole pixels.
    QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);

    QColor fill = Qt::transparent;
    QColor border = Qt::transparent;
    switch (look_) {
    case Look::prominent:
        fill = isEnabled() ? colors.accent : colors.track;
        // Pressed darkens and hover lightens the base fill, with pressed taking precedence; in
        // light mode the hover step is smaller, 108 against 115.
        if (pressed) fill = fill.darker(115);
        else if (hovered) fill = fill.lighter(dark ? 115 : 108);
        break;
    case Look::bordered:
        fill = colors.card;
        border = colors.separator;
        if (pressed) fill = colors.track;
        else if (hovered) fill = dark ? colors.card.lighter(120) : colors.window;
        break;
    case Look::plain:
        if (pressed) fill = colors.track;
        else if (hovered) fill = colors.track.lighter(dark ? 100 : 104);
        break;
    }
    // A transparent border means no pen, so only the bordered look draws an outline.
    painter.setPen(border.alpha() ? QPen(border, 1) : Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(frame, radius, radius);
    if (hasFocus() && focusPolicy() != Qt::NoFocus) paintFocusRing(painter, QRectF(rect()), radius, scheme);

    const QColor color = labelColor();
    QString label = text();
    label.replace(QStringLiteral("&&"), QStringLiteral("&"));
    int contentWidth = fontMetrics().horizontalAdvance(label) + (symbol_.empty() ? 0 : symbolSize + symbolGap);
    // Content is centred but never starts inside the padding: a 100-wide button with 80 of content
    // gives max(padding, 10), so padding 12 starts it at 12.
    int x = std::max(padding_, (width() - contentWidth) / 2);
    if (!symbol_.empty()) {
        QPixmap icon = tintedSymbol(symbol_, symbolSize, color, devicePixelRatioF());
        painter.drawPixmap(QPointF(x, (height() - symbolSize) / 2.0), icon);
        x += symbolSize + symbolGap;
    }
    painter.setPen(color);
    painter.setFont(font());
    QRect textArea(x, 0, width() - x, height());
    // Text that still does not fit after the symbol is cut with an ellipsis rather than drawn past
    // the edge.
    painter.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     fontMetrics().elidedText(label, Qt::ElideRight, textArea.width()));
}

}  // namespace spanwell
