#pragma once

#include <QColor>
#include <QPalette>
#include <optional>

#include "model/AppearancePreference.h"
#include "model/NamedColor.h"

class QApplication;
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

// The Fusion style for the whole application; palettes are set per window.
void installStyle(QApplication& app);
// Gives a window and its children a scheme.
void applyScheme(QWidget& window, ColorScheme scheme);
// Gives the application a scheme: every window without a palette of its own
// (menus, context menus, dialogs, message boxes) and the tooltips.
void applyToApplication(ColorScheme scheme);

}  // namespace spanwell
