/*
 * Defines the application's light and dark colour sets and turns them into palettes, focus rings,
 * scroll bar colours and named model colours. It also installs a Fusion-based proxy style that
 * paints focus frames, menu frames, check boxes, radio buttons and scroll bars from those colours.
 * Helpers that take a palette read its scheme back from the window colour's lightness, so they
 * follow whichever palette applyScheme or applyToApplication has set. RowFocusPainter decides in
 * its constructor whether its cell is in the focused current row and paints in its destructor.
 * installStyle sets the style once for the application, while palettes are applied separately.
 */
#include "app/style/Appearance.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolTip>
#include <QWidget>

namespace spanwell {

namespace {

// The nine colours follow ThemeColors' field order: window, card, separator, primary, secondary
// and tertiary text, track, accent, sidebar.
const ThemeColors lightColors{
    QColor(0xF4, 0xF4, 0xF6), QColor(0xFF, 0xFF, 0xFF), QColor(0xD9, 0xD9, 0xDE),
    QColor(0x1C, 0x1C, 0x21), QColor(0x67, 0x67, 0x70), QColor(0x9C, 0x9C, 0xA4),
    QColor(0xE3, 0xE3, 0xE8), QColor(0x1F, 0x6F, 0xE5), QColor(0xEA, 0xEA, 0xEE),
};

// Same field order as the light set, so each field names the same role in both schemes.
const ThemeColors darkColors{
    QColor(0x1D, 0x1E, 0x22), QColor(0x28, 0x29, 0x2E), QColor(0x3B, 0x3C, 0x43),
    QColor(0xEE, 0xEE, 0xF1), QColor(0xA5, 0xA6, 0xAE), QColor(0x70, 0x71, 0x79),
    QColor(0x3A, 0x3B, 0x42), QColor(0x4A, 0x8D, 0xF8), QColor(0x25, 0x26, 0x2B),
};

}  // namespace

const ThemeColors& themeColors(ColorScheme scheme) {
    // Returns a reference to a namespace-level constant, so the reference stays valid for the life
    // of the program.
    return scheme == ColorScheme::dark ? darkColors : lightColors;
}

FocusRingColors focusRingColors(ColorScheme scheme) {
    const ThemeColors& colors = themeColors(scheme);
    // The gap takes the window colour, so a thin window-coloured line separates the accent ring
    // from a control that is itself filled with the accent.
    return {colors.accent, colors.window};
}

QColor controlOutline(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? QColor(0x85, 0x86, 0x8F) : QColor(0x7A, 0x7A, 0x83);
}

ScrollBarColors scrollBarColors(const QPalette& palette) {
    const QColor button = palette.color(QPalette::Button);
    const bool dark = schemeOf(palette) == ColorScheme::dark;
    // QColor::darker divides the HSV value by factor/100. For the light button (value 252),
    // darker(105) gives about 240, a groove just below the button; the dark scheme uses the
    // stronger 110.
    const QColor groove = button.darker(dark ? 110 : 105);
    // The handle is the base colour in light mode but a lightened button in dark mode. The active
    // edge is the highlight colour.
    return {groove, palette.color(QPalette::Window).darker(dark ? 140 : 125),
            dark ? button.lighter(135) : palette.color(QPalette::Base), palette.color(QPalette::Highlight)};
}

// The 2-pixel ring pen is centred 1 pixel inside the bounds, so it covers the outer 2 pixels. The
// 1-pixel gap pen is centred 2.5 pixels in, so it covers the next pixel and touches the ring
// without overlapping it.
void paintFocusRing(QPainter& painter, const QRectF& bounds, qreal radius, ColorScheme scheme) {
    const FocusRingColors colors = focusRingColors(scheme);
    // save and restore keep the caller's pen, brush and render hints as they were.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colors.gap, 1));
    // Inner corners shrink by 2 so they stay concentric with the ring; radius 5 gives 3, and any
    // radius under 2 gives square corners.
    painter.drawRoundedRect(bounds.adjusted(2.5, 2.5, -2.5, -2.5), std::max<qreal>(0, radius - 2),
                            std::max<qreal>(0, radius - 2));
    painter.setPen(QPen(colors.ring, 2));
    painter.drawRoundedRect(bounds.adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}

void paintRowFocus(QPainter& painter, const QRectF& cell, bool firstCell, bool lastCell, ColorScheme scheme) {
    const QColor ring = focusRingColors(scheme).ring;
    painter.save();
    // Antialiasing is off so the 2-pixel bands fill whole pixels, and neighbouring cells join
    // without soft seams.
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Only the row's end cells are inset by 2, so the ring's ends sit inside the row while the
    // inner cells run edge to edge and the bands look continuous.
    const QRectF area = cell.adjusted(firstCell ? 2 : 0, 0, lastCell ? -2 : 0, 0);
    painter.fillRect(QRectF(area.left(), area.top(), area.width(), 2), ring);
    painter.fillRect(QRectF(area.left(), area.bottom() - 1, area.width(), 2), ring);
    if (firstCell) painter.fillRect(QRectF(area.left(), area.top(), 2, area.height()), ring);
    if (lastCell) painter.fillRect(QRectF(area.right() - 1, area.top(), 2, area.height()), ring);
    painter.restore();
}

QColor namedColor(NamedColor name, ColorScheme scheme) {
    bool dark = scheme == ColorScheme::dark;
    const ThemeColors& colors = themeColors(scheme);
    switch (name) {
    case NamedColor::accent:
    // accent and blue give the same colour, the scheme's accent, in both schemes.
    case NamedColor::blue: return colors.accent;
    case NamedColor::secondary: return colors.textSecondary;
    case NamedColor::indigo: return dark ? QColor(0x7B, 0x78, 0xF0) : QColor(0x55, 0x50, 0xD0);
    case NamedColor::purple: return dark ? QColor(0xC0, 0x6E, 0xEE) : QColor(0x9B, 0x45, 0xC8);
    case NamedColor::teal: return dark ? QColor(0x3C, 0xC4, 0xD6) : QColor(0x18, 0x93, 0xA8);
    case NamedColor::orange: return dark ? QColor(0xFF, 0xA2, 0x2E) : QColor(0xE2, 0x7B, 0x00);
    case NamedColor::gray: return dark ? QColor(0x95, 0x96, 0x9E) : QColor(0x82, 0x83, 0x8B);
    case NamedColor::pink: return dark ? QColor(0xFF, 0x5C, 0x86) : QColor(0xE0, 0x2F, 0x62);
    case NamedColor::yellow: return dark ? QColor(0xF5, 0xCC, 0x2E) : QColor(0xB8, 0x8A, 0x00);
    case NamedColor::green: return dark ? QColor(0x3D, 0xCC, 0x6B) : QColor(0x23, 0x9A, 0x4A);
    case NamedColor::red: return dark ? QColor(0xFF, 0x5A, 0x4F) : QColor(0xD8, 0x33, 0x28);
    }
    // Any name the switch does not return for gets the primary text colour.
    return colors.textPrimary;
}

QPalette palette(ColorScheme scheme) {
    const ThemeColors& c = themeColors(scheme);
    bool dark = scheme == ColorScheme::dark;
    QPalette p;
    // Active and Inactive get the same colour, so a window looks the same whether or not it has
    // focus. The only exception is Highlight, which is overridden below.
    auto both = [&p](QPalette::ColorRole role, const QColor& color) {
        p.setColor(QPalette::Active, role, color);
        p.setColor(QPalette::Inactive, role, color);
    };
    QColor base = dark ? QColor(0x24, 0x25, 0x2A) : QColor(0xFF, 0xFF, 0xFF);
    QColor button = dark ? QColor(0x34, 0x35, 0x3B) : QColor(0xFB, 0xFB, 0xFC);
    both(QPalette::Window, c.window);
    both(QPalette::WindowText, c.textPrimary);
    both(QPalette::Base, base);
    both(QPalette::AlternateBase, dark ? QColor(0x2A, 0x2B, 0x30) : QColor(0xF6, 0xF6, 0xF8));
    both(QPalette::Text, c.textPrimary);
    both(QPalette::Button, button);
    both(QPalette::ButtonText, c.textPrimary);
    both(QPalette::BrightText, Qt::white);
    both(QPalette::Highlight, c.accent);
    both(QPalette::HighlightedText, Qt::white);
    both(QPalette::Link, c.accent);
    both(QPalette::LinkVisited, c.accent.darker(115));
    both(QPalette::PlaceholderText, c.textTertiary);
    both(QPalette::ToolTipBase, c.card);
    both(QPalette::ToolTipText, c.textPrimary);
    // Fusion draws its bevels and frames from these.
    both(QPalette::Light, dark ? button.lighter(130) : QColor(0xFF, 0xFF, 0xFF));
    both(QPalette::Midlight, dark ? button.lighter(115) : QColor(0xEE, 0xEE, 0xF1));
    both(QPalette::Mid, c.separator);
    both(QPalette::Dark, dark ? QColor(0x15, 0x15, 0x18) : QColor(0xB8, 0xB8, 0xBF));
    both(QPalette::Shadow, dark ? QColor(0x0B, 0x0B, 0x0D) : QColor(0x9A, 0x9A, 0xA2));
    // lighter() with a factor under 100 darkens. Dark mode gets the accent at 80% of its value (a
    // dimmer selection), and light mode gets 125% (a paler one).
    p.setColor(QPalette::Inactive, QPalette::Highlight, c.accent.lighter(dark ? 80 : 125));

    // Disabled: every text fades to the tertiary colour, fills stay.
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        auto r = static_cast<QPalette::ColorRole>(role);
        // This copy must come after every Active role is set: disabled widgets then keep the same
        // fills, and only the roles changed below differ.
        p.setColor(QPalette::Disabled, r, p.color(QPalette::Active, r));
    }
    for (auto r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
        p.setColor(QPalette::Disabled, r, c.textTertiary);
    // A disabled selection shows in the separator colour instead of the accent.
    p.setColor(QPalette::Disabled, QPalette::Highlight, c.separator);
    return p;
}

ColorScheme schemeOf(const QPalette& palette) {
    // HSL lightness runs from 0 to 255. The light window (F4F4F6) has lightness 245 and counts as
    // light; the dark window (1D1E22) has about 31 and counts as dark.
    return palette.color(QPalette::Window).lightness() < 128 ? ColorScheme::dark : ColorScheme::light;
}

ColorScheme schemeOf(const QWidget& widget) { return schemeOf(widget.palette()); }

ColorScheme resolveScheme(AppearancePreference preference, std::optional<ColorScheme> desktopPreference,
                          const QPalette& platformPalette) {
    // An explicit light or dark choice wins outright. Only system falls through to the desktop's
    // stated preference, and after that to the platform palette.
    switch (preference) {
    case AppearancePreference::light: return ColorScheme::light;
    case AppearancePreference::dark: return ColorScheme::dark;
    case AppearancePreference::system: break;
    }
    if (desktopPreference) return *desktopPreference;
    return schemeOf(platformPalette);
}

RowFocusPainter::RowFocusPainter(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index)
    : painter_(painter), cell_(option.rect) {
    // When option.widget is null or not an item view, qobject_cast yields null and nothing is
    // painted.
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    if (!view || !view->hasFocus() || !index.isValid()) return;
    const QModelIndex current = view->currentIndex();
    // Comparing the row and the parent, not the whole index, marks every cell of the current row,
    // not just the current cell. In a tree, the parent check keeps rows with the same number under
    // other parents unmarked.
    if (!current.isValid() || current.row() != index.row() || current.parent() != index.parent()) return;
    shown_ = true;
    first_ = index.column() == 0;
    // A cell is last when its column is the final one under its parent; with four columns, column
    // 3.
    last_ = index.column() == index.model()->columnCount(index.parent()) - 1;
    scheme_ = schemeOf(option.palette);
}

RowFocusPainter::~RowFocusPainter() {
    // Painting happens here so the ring lands on top of everything the delegate painted while this
    // object was alive.
    if (shown_) paintRowFocus(painter_, cell_, first_, last_, scheme_);
}

namespace {

// Fusion, with check boxes and radio buttons whose edge shows on both
// palettes and a focus ring that is plain to see.
class SpanwellStyle final : public QProxyStyle {
public:
    // QProxyStyle takes ownership of the base style it is given.
    explicit SpanwellStyle(QStyle* base) : QProxyStyle(base) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        switch (element) {
        case PE_FrameFocusRect:
            // Round the label, a little outside the rectangle the style gives, so that the text keeps clear of it.
            paintFocusRing(*painter, QRectF(option->rect).adjusted(-2, -2, 2, 2), 5, schemeOf(option->palette));
            return;
        case PE_FrameMenu: {
            // An edge that keeps a menu apart from the window under it in either palette.
            const ColorScheme scheme = schemeOf(option->palette);
            const QColor separator = themeColors(scheme).separator;
            painter->save();
            // In the dark scheme the separator is lightened and in the light scheme darkened, so
            // the edge contrasts with the menu either way.
            painter->setPen(scheme == ColorScheme::dark ? separator.lighter(135) : separator.darker(110));
            painter->setBrush(Qt::NoBrush);
            // Insetting by half a pixel centres the 1-pixel pen on the outermost pixels, so the
            // line stays crisp and inside the rect.
            painter->drawRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
            painter->restore();
            return;
        }
        case PE_IndicatorCheckBox:
        case PE_IndicatorRadioButton:
            drawIndicator(element == PE_IndicatorRadioButton, *option, *painter);
            return;
        default: QProxyStyle::drawPrimitive(element, option, painter, widget);
        }
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        // Only scroll bars whose option really is a slider option are drawn here; every other
        // control, or a mismatched option, goes to Fusion.
        if (control == CC_ScrollBar && bar) return drawScrollBar(*bar, *painter, widget);
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }

private:
    // Fusion's scroll bar in flat, opaque fills: its own fills are gradients,
    // which the raster engine spreads over a pool of threads for every fill
    // taller than a few dozen lines, and the first one starts the threads;
    // the first paint of a screen with a scroll bar waited for them. Opaque
    // rectangles are written straight into the picture. Fusion's part
    // rectangles and arrows stay.
    void drawScrollBar(const QStyleOptionSlider& bar, QPainter& painter, const QWidget* widget) const {
        const ScrollBarColors colors = scrollBarColors(bar.palette);
        const bool horizontal = bar.orientation == Qt::Horizontal;
        // A line along the side toward the content; one around a part.
        const auto edge = [&](const QRect& r, const QColor& color) {
            // A horizontal bar gets its line along the top and a vertical bar along its left side.
            painter.fillRect(horizontal ? QRect(r.left(), r.top(), r.width(), 1) : QRect(r.left(), r.top(), 1, r.height()),
                             color);
        };
        const auto outline = [&](const QRect& r, const QColor& color) {
            // QRect's right() and bottom() are the last pixels inside, so all four lines fall
            // inside r.
            painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), color);
            painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), color);
            painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), color);
            painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), color);
        };
        // A part counts as pressed only when it is the active subcontrol and the bar is sunken.
        const auto pressed = [&](SubControl part) { return (bar.activeSubControls & part) && (bar.state & State_Sunken); };
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        // The groove and its edge are painted first so the handle and the buttons paint over them.
        painter.fillRect(bar.rect, colors.groove);
        edge(bar.rect, colors.edge);
        if (bar.subControls & SC_ScrollBarSlider) {
            const QRect handle = proxy()->subControlRect(CC_ScrollBar, &bar, SC_ScrollBarSlider, widget);
            if (handle.isValid()) {
                const bool active = (bar.activeSubControls & SC_ScrollBarSlider) && (bar.state & (State_MouseOver | State_Sunken));
                // A pressed handle takes the groove colour, so it appears sunk into the track
                // while being dragged.
                painter.fillRect(handle, pressed(SC_ScrollBarSlider) ? colors.groove : colors.handle);
                outline(handle, active ? colors.activeEdge : colors.edge);
            }
        }
        const struct {
            SubControl part;
            PrimitiveElement arrow;
        } buttons[] = {
            {SC_ScrollBarSubLine, horizontal ? (bar.direction == Qt::RightToLeft ? PE_IndicatorArrowRight : PE_IndicatorArrowLeft)
                                             : PE_IndicatorArrowUp},
            {SC_ScrollBarAddLine, horizontal ? (bar.direction == Qt::RightToLeft ? PE_IndicatorArrowLeft : PE_IndicatorArrowRight)
                                             : PE_IndicatorArrowDown},
        };
        for (const auto& button : buttons) {
            if (!(bar.subControls & button.part)) continue;
            const QRect place = proxy()->subControlRect(CC_ScrollBar, &bar, button.part, widget);
            if (!place.isValid()) continue;
            if (pressed(button.part)) painter.fillRect(place, colors.handle);
            outline(place, colors.edge);
            QStyleOption arrow(bar);
            // The arrow is inset by one pixel to stay inside the outline. It is drawn through
            // proxy() so any style layered over this one paints it.
            arrow.rect = place.adjusted(1, 1, -1, -1);
            proxy()->drawPrimitive(button.arrow, &arrow, &painter, widget);
        }
        painter.restore();
    }

    static void drawIndicator(bool radio, const QStyleOption& option, QPainter& painter) {
        const ColorScheme scheme = schemeOf(option.palette);
        const ThemeColors& colors = themeColors(scheme);
        const bool enabled = option.state & State_Enabled;
        // The partial state counts as on, so a partially checked box gets the accent fill and
        // edge.
        const bool on = option.state & (State_On | State_NoChange);
        QColor edge = on ? colors.accent : controlOutline(scheme);
        // Hovering brightens the edge only of an unticked, enabled control; a ticked one is
        // already accent-edged.
        if (!on && enabled && (option.state & State_MouseOver)) edge = colors.accent;
        QColor fill = on ? colors.accent : option.palette.color(QPalette::Base);
        // Disabled controls use the separator for the edge, and for the fill when on, so a
        // disabled checked box shows no accent.
        if (!enabled) {
            edge = colors.separator;
            if (on) fill = colors.separator;
        }
        const qreal side = std::min(option.rect.width(), option.rect.height());
        // The largest square that fits is centred in the rect: a 20×16 rect gives side 16 and an x
        // offset of 2. The half-pixel inset puts the 1-pixel edge on whole pixels.
        const QRectF box = QRectF(option.rect.x() + (option.rect.width() - side) / 2.0,
                                  option.rect.y() + (option.rect.height() - side) / 2.0, side, side)
                               .adjusted(0.5, 0.5, -0.5, -0.5);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(edge, 1));
        painter.setBrush(fill);
        if (radio) painter.drawEllipse(box);
        else painter.drawRoundedRect(box, 3, 3);
        const QColor mark = enabled ? QColor(Qt::white) : colors.textTertiary;
        if (radio && on) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(mark);
            // The dot's diameter is 36% of the side; for side 16 that is 5.76, a radius of 2.88.
            const qreal dot = side * 0.36;
            painter.drawEllipse(box.center(), dot / 2, dot / 2);
        } else if (!radio && (option.state & State_NoChange)) {
            painter.setPen(QPen(mark, 1.8, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(box.left() + side * 0.28, box.center().y()),
                             QPointF(box.right() - side * 0.28, box.center().y()));
        } else if (!radio && on) {
            QPainterPath tick;
            // The tick's three points are fractions of the side, so the mark scales with the
            // indicator.
            tick.moveTo(box.left() + side * 0.24, box.top() + side * 0.52);
            tick.lineTo(box.left() + side * 0.43, box.top() + side * 0.70);
            tick.lineTo(box.left() + side * 0.76, box.top() + side * 0.30);
            painter.setPen(QPen(mark, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(tick);
        }
        painter.restore();
    }
};

}  // namespace

void installStyle(QApplication& app) {
    // When the Fusion style cannot be created, the application's style is left unchanged.
    // QApplication takes ownership of the proxy style.
    if (auto* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(new SpanwellStyle(fusion));
}

void applyScheme(QWidget& window, ColorScheme scheme) { window.setPalette(palette(scheme)); }

void applyToApplication(ColorScheme scheme) {
    const QPalette shown = palette(scheme);
    // Each palette is set only when it differs, so an equal palette is not applied again to the
    // application or the tooltips.
    if (QApplication::palette() != shown) QApplication::setPalette(shown);
    if (QToolTip::palette() != shown) QToolTip::setPalette(shown);
}

}  // namespace spanwell
