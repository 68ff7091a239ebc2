#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QStringList>
#include <string_view>

namespace spanwell {

// The views name their icons by symbol ("folder", "arrow.clockwise"); one
// table turns each into freedesktop icon names, best first (monochrome
// "-symbolic" variants lead, so that tinting keeps their shapes).
// Empty for a symbol the table does not know.
QStringList themeIconNames(std::string_view symbol);
// Every symbol of the table, for tests and the gallery.
QStringList knownSymbols();

// Breeze as the fallback theme, so icons look the same on any desktop; also
// the theme itself where the platform names none.
void installIconTheme();

// The symbol's icon from the theme; a null icon when no name of it exists.
QIcon symbolIcon(std::string_view symbol);
// The symbol drawn in one colour at `size` logical pixels: the icon's shape
// filled with `color`, so that it suits either palette. A transparent pixmap
// when the theme has no icon for it.
QPixmap tintedSymbol(std::string_view symbol, int size, const QColor& color, qreal devicePixelRatio = 1.0);
// An icon made of tinted pixmaps, for buttons and actions.
QIcon tintedSymbolIcon(std::string_view symbol, const QColor& color);

// The application's own icon (bundled with the program).
QIcon applicationIcon();

}  // namespace spanwell
