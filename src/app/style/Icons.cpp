/*
 * Maps the symbol names the views use to freedesktop icon names, takes the first that the current
 * icon theme provides, and paints it as a pixmap in a single colour. installIconTheme adds the
 * search paths and the breeze theme that the lookups use. symbolIcon finds the themed icon;
 * tintedSymbol draws it at a requested size and recolours it; tintedSymbolIcon gathers several
 * such pixmaps into one icon. applicationIcon loads an SVG from this library's own resources after
 * registering them.
 */
#include "app/style/Icons.h"

#include <QDir>
#include <QPainter>
#include <QStandardPaths>
#include <utility>

// The resources of a static library are registered by hand (at global scope).
static void initResources() { Q_INIT_RESOURCE(app); }

namespace spanwell {

namespace {

// The names are tried in order, and the first one the theme has is used.
struct SymbolNames {
    std::string_view symbol;
    std::initializer_list<const char*> names;
};

// Symbol names of the views → freedesktop names (Breeze ships each first or second).
const SymbolNames table[] = {
    {"gauge.with.dots.needle.bottom.50percent", {"speedometer"}},
    {"chart.bar.xaxis", {"office-chart-bar"}},
    {"chart.xyaxis.line", {"office-chart-line"}},
    {"folder", {"folder-symbolic", "folder"}},
    {"clock.arrow.circlepath", {"view-history"}},
    {"doc.on.doc", {"edit-copy-symbolic", "edit-copy"}},
    {"trash", {"user-trash-symbolic", "user-trash"}},
    {"square.grid.2x2", {"view-grid-symbolic", "view-grid"}},
    {"clock.badge.checkmark", {"document-open-recent-symbolic", "document-open-recent"}},
    {"internaldrive", {"drive-harddisk-symbolic", "drive-harddisk"}},
    {"gearshape", {"configure", "preferences-system"}},
    {"arrow.clockwise", {"view-refresh-symbolic", "view-refresh"}},
    {"stop.fill", {"media-playback-stop-symbolic", "media-playback-stop"}},
    {"stop.circle", {"process-stop-symbolic", "process-stop"}},
    {"exclamationmark.triangle", {"dialog-warning-symbolic", "dialog-warning"}},
    {"exclamationmark.triangle.fill", {"dialog-warning-symbolic", "dialog-warning"}},
    {"exclamationmark.circle.fill", {"dialog-error-symbolic", "dialog-error"}},
    {"checkmark.circle", {"emblem-ok-symbolic", "dialog-ok-apply"}},
    {"checkmark.circle.fill", {"emblem-ok-symbolic", "dialog-ok-apply"}},
    {"info.circle", {"help-about-symbolic", "help-about"}},
    {"chevron.right", {"go-next-symbolic", "go-next"}},
    {"plus", {"list-add-symbolic", "list-add"}},
    {"minus", {"list-remove-symbolic", "list-remove"}},
    {"sidebar.trailing", {"sidebar-show-symbolic", "view-right-new"}},
    {"square.dashed", {"draw-rectangle"}},
    {"hand.raised", {"action-unavailable-symbolic", "dialog-cancel"}},
    {"person.crop.circle", {"im-user", "user-identity"}},
    {"lock.shield", {"system-lock-screen-symbolic", "security-high"}},
    {"wand.and.sparkles", {"tools-wizard"}},
    {"menubar.rectangle", {"show-menu"}},
    {"circle.fill", {"media-record-symbolic", "media-record"}},
    {"magnifyingglass", {"system-search-symbolic", "edit-find"}},
};

}  // namespace

QStringList themeIconNames(std::string_view symbol) {
    for (const auto& entry : table) {
        // A linear search over the table. An unknown symbol yields an empty list, so symbolIcon
        // returns a null icon.
        if (entry.symbol != symbol) continue;
        QStringList names;
        for (const char* name : entry.names) names << QString::fromLatin1(name);
        return names;
    }
    return {};
}

QStringList knownSymbols() {
    QStringList symbols;
    for (const auto& entry : table)
        symbols << QString::fromLatin1(entry.symbol.data(), static_cast<qsizetype>(entry.symbol.size()));
    return symbols;
}

void installIconTheme() {
    // Some platforms (offscreen among them) search only Qt's resources: add
    // the freedesktop places, ~/.icons first, then icons/ of each data folder.
    QStringList paths = QIcon::themeSearchPaths();
    QStringList places{QDir::homePath() + QStringLiteral("/.icons")};
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        places << data + QStringLiteral("/icons");
    for (const QString& place : places)
        if (!paths.contains(place)) paths << place;
    QIcon::setThemeSearchPaths(paths);
    QIcon::setFallbackThemeName(QStringLiteral("breeze"));
    // The theme is replaced only when none is set or only hicolor is, so a theme the desktop chose
    // stays.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("breeze"));
}

QIcon symbolIcon(std::string_view symbol) {
    for (const QString& name : themeIconNames(symbol))
        if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
    return {};
}

QPixmap tintedSymbol(std::string_view symbol, int size, const QColor& color, qreal devicePixelRatio) {
    // The pixmap works in device pixels: size 22 at ratio 2 gives 44. At least one pixel is kept,
    // so a zero size still yields a valid pixmap.
    int pixels = qMax(1, qRound(size * devicePixelRatio));
    QPixmap tinted(pixels, pixels);
    tinted.fill(Qt::transparent);
    QIcon icon = symbolIcon(symbol);
    if (!icon.isNull()) {
        QPainter painter(&tinted);
        // A theme that ships the icon only smaller than asked (16 and 22 for
        // many actions) would have it drawn small in the middle: it is drawn
        // at the size asked instead, rendered afresh where the icon is a
        // drawing and scaled smoothly where it is a picture.
        const QSize actual = icon.actualSize(QSize(pixels, pixels));
        if (actual.isValid() && !actual.isEmpty() && actual.width() < pixels) {
            // If a theme ships 22 pixels but 44 are asked, the icon is requested at 22 with ratio
            // 2, so a drawing renders at 44 pixels. Resetting the ratio to 1 makes drawPixmap
            // scale by actual pixels, smoothly when a picture is still only 22 pixels.
            QPixmap source = icon.pixmap(actual, static_cast<qreal>(pixels) / actual.width());
            source.setDevicePixelRatio(1.0);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawPixmap(QRect(0, 0, pixels, pixels), source);
        } else {
            icon.paint(&painter, QRect(0, 0, pixels, pixels));
        }
        // SourceIn keeps the icon's alpha and replaces its colours, so every painted pixel becomes
        // the given colour and transparent pixels stay transparent.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(tinted.rect(), color);
    }
    // The ratio is set only after painting, so the painting above worked in whole device pixels.
    // An icon the theme lacks yields a fully transparent pixmap of the same size.
    tinted.setDevicePixelRatio(devicePixelRatio);
    return tinted;
}

QIcon tintedSymbolIcon(std::string_view symbol, const QColor& color) {
    QIcon icon;
    // Three sizes, each at ratio 1 and 2, give six pixmaps; size 16 adds pixmaps of 16 and 32
    // device pixels.
    for (int size : {16, 22, 32}) {
        icon.addPixmap(tintedSymbol(symbol, size, color, 1.0), QIcon::Normal);
        icon.addPixmap(tintedSymbol(symbol, size, color, 2.0), QIcon::Normal);
    }
    return icon;
}

QIcon applicationIcon() {
    // The resources are registered before the path is read, because a static library's resources
    // are not available until then.
    initResources();
    return QIcon(QStringLiteral(":/spanwell/spanwell.svg"));
}

}  // namespace spanwell
