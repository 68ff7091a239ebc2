#pragma once

#include <QColor>
#include <QPalette>
#include <optional>

#include "model/AppearancePreference.h"
#include "model/NamedColor.h"

class QApplication;
class QModelIndex;
class QPainter;
class QStyleOptionViewItem;
class QWidget;

namespace spanwell {

enum class ColorScheme { light, dark };

// The colours our own painting uses beside the palette's roles.
struct ThemeColors {
    QColor window;         // behind everything
    QColor card;           // the fill of cards (one level above the window)
    QColor separator;      // card borders and dividers
    QColor textPrimary;
    QColor textSecondary;  // captions, readouts, subtitles
    QColor textTertiary;   // the quietest notes
    QColor track;          // the unfilled part of meters
    QColor accent;
    QColor sidebar;        // the navigation column, a step away from the window
};

const ThemeColors& themeColors(ColorScheme scheme);

// The focus indicator: a ring in `ring`, kept apart from a control's own fill
// by a line of `gap` inside it, so that it shows on the accent fill as well.
struct FocusRingColors {
    QColor ring;
    QColor gap;
};
FocusRingColors focusRingColors(ColorScheme scheme);
// The edge of an unticked check box or radio button.
QColor controlOutline(ColorScheme scheme);
// A scroll bar's colours, all opaque: the groove, the lines along its side
// toward the content and around its handle and buttons, the handle, and the
// line around the handle while the pointer is on it or drags it.
struct ScrollBarColors {
    QColor groove;
    QColor edge;
    QColor handle;
    QColor activeEdge;
};
ScrollBarColors scrollBarColors(const QPalette& palette);
QPalette palette(ColorScheme scheme);
// A model colour in a scheme: each has a lighter and a deeper variant so that
// text and fills keep their contrast on both backgrounds.
QColor namedColor(NamedColor name, ColorScheme scheme);

// Which of our schemes a palette is: dark when its window colour is dark.
ColorScheme schemeOf(const QPalette& palette);
ColorScheme schemeOf(const QWidget& widget);

// The scheme a window shows: light or dark as chosen, else the desktop's
// preference when it states one, else the lightness of the platform palette.
ColorScheme resolveScheme(AppearancePreference preference, std::optional<ColorScheme> desktopPreference,
                          const QPalette& platformPalette);

// Paints the focus ring along the inside of `bounds`, its corners of `radius`.
void paintFocusRing(QPainter& painter, const QRectF& bounds, qreal radius, ColorScheme scheme);
// Paints the part of a list row's focus ring that lies in `cell`: its top and
// bottom, and its ends in the first and the last cell.
void paintRowFocus(QPainter& painter, const QRectF& cell, bool firstCell, bool lastCell, ColorScheme scheme);

// Paints the focus ring over a list cell once the cell is painted, when the
// cell lies in the current row of a view that has the keyboard focus: made
// first in a delegate's paint, it paints as it goes.
class RowFocusPainter {
public:
    RowFocusPainter(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index);
    ~RowFocusPainter();
    RowFocusPainter(const RowFocusPainter&) = delete;
    RowFocusPainter& operator=(const RowFocusPainter&) = delete;

private:
    QPainter& painter_;
    QRectF cell_;
    bool shown_ = false;
    bool first_ = false;
    bool last_ = false;
    ColorScheme scheme_ = ColorScheme::light;
};

// The Fusion style for the whole application, with our check boxes, radio
// buttons and focus rings; palettes are set per window.
void installStyle(QApplication& app);
// Gives a window and its children a scheme.
void applyScheme(QWidget& window, ColorScheme scheme);
// Gives the application a scheme: every window without a palette of its own
// (menus, context menus, dialogs, message boxes) and the tooltips.
void applyToApplication(ColorScheme scheme);

}  // namespace spanwell
