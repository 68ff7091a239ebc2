/*
 * Gives the application a tray icon whose tooltip follows the scan, the live sample and two
 * menu-bar settings, and opens a popup panel when the icon is clicked. The panel is made lazily
 * the first time it is needed and has no parent, and WA_DeleteOnClose destroys it on close; panel_
 * is a QPointer, so it turns null then, and the next opening builds a fresh panel. panelPosition
 * places the panel from the icon's geometry, the pointer and the free area of the screen under the
 * pointer.
 */
#include "app/tray/TrayIcon.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QSystemTrayIcon>
#include <algorithm>

#include "app/style/Appearance.h"
#include "app/style/Icons.h"
#include "app/bridge/StoreBridge.h"
#include "app/style/Texts.h"
#include "app/desktop/SystemColorScheme.h"
#include "app/settings/SettingReports.h"
#include "app/tray/MenuBarPanel.h"
#include "app/tray/PanelLook.h"
#include "model/UserSettings.h"

namespace spanwell {

namespace {

// The drive in the theme's colours (a monochrome symbol could vanish on a
// panel of its own colour), else the application's icon.
QIcon driveIcon() {
    // Takes the first name that themeIconNames gives which is not a "-symbolic" variant and which
    // the current theme holds.
    for (const QString& name : themeIconNames("internaldrive"))
        if (!name.endsWith(QLatin1String("-symbolic")) && QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
    // This fallback is used when the theme has none of those names.
    return applicationIcon();
}

}  // namespace

// Example: a 300x400 panel, the icon at (100,0) and 22x22, the free area 1920x1080 at the origin.
// The icon's centre y of 10 is above 540, so the panel goes to (100,22), just below the icon. An
// icon at x 1800 would be pulled back to x 1620, so that the panel's right edge meets the area's
// edge.
QPoint panelPosition(QSize panel, QRect iconGeometry, QPoint pointer, QRect available) {
    QPoint at = pointer;
    if (iconGeometry.isValid()) {
        // An icon in the upper half opens the panel below itself, and one in the lower half opens
        // it above, its bottom touching the icon's top.
        const bool below = iconGeometry.center().y() < available.center().y();
        at = QPoint(iconGeometry.left(), below ? iconGeometry.bottom() + 1 : iconGeometry.top() - panel.height());
    }
    if (available.isValid()) {
        // The std::max keeps the upper bound at or above the lower one, so a panel wider or taller
        // than the area sits at its left or top edge.
        at.setX(std::clamp(at.x(), available.left(), std::max(available.left(), available.right() + 1 - panel.width())));
        at.setY(std::clamp(at.y(), available.top(), std::max(available.top(), available.bottom() + 1 - panel.height())));
    }
    return at;
}

TrayIcon::TrayIcon(const ViewContext& context, SystemColorScheme* desktopScheme, QPalette platformPalette,
                   QObject* parent)
    : QObject(parent),
      context_(context),
      desktopScheme_(desktopScheme),
      platformPalette_(std::move(platformPalette)),
      icon_(new QSystemTrayIcon(driveIcon(), this)) {
    // Only a single click or a double click opens the panel; context-menu and middle clicks are
    // ignored.
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) openPanel();
    });
    StoreBridge& bridge = context_.bridge;
    connect(&bridge, &StoreBridge::scanChanged, this, &TrayIcon::refreshLabel);
    connect(&bridge, &StoreBridge::sampleChanged, this, &TrayIcon::refreshLabel);
    // Only the free-space and rate keys rebuild the tooltip; other settings changes are ignored
    // here.
    new SettingsWatcher(
        context_.settings,
        [this](const std::string& key) {
            if (key == setting::menuBarFreeSpace.key || key == setting::menuBarRate.key) refreshLabel();
        },
        this);
    // Sets the tooltip right away, before any scan or sample signal arrives.
    refreshLabel();
}

// The panel has no parent object, so nothing else deletes it; data() is null once it has closed,
// and deleting null does nothing.
TrayIcon::~TrayIcon() { delete panel_.data(); }

MenuBarPanel* TrayIcon::panel() const { return panel_.data(); }

void TrayIcon::show() { icon_->show(); }

void TrayIcon::hide() {
    // Closing also deletes the panel through WA_DeleteOnClose, which leaves panel_ null.
    if (panel_) panel_->close();
    icon_->hide();
}

QString TrayIcon::toolTip() const { return icon_->toolTip(); }

void TrayIcon::openPanel() {
    if (!panel_) {
        panel_ = new MenuBarPanel(context_, nullptr);
        // As a Qt::Popup, the panel closes when the user clicks outside it, and that close
        // destroys it.
        panel_->setWindowFlags(Qt::Popup);
        panel_->setAttribute(Qt::WA_DeleteOnClose);
        // The desktop's scheme, whatever the person chose for the windows.
        const std::optional<ColorScheme> desktop = desktopScheme_ ? desktopScheme_->preference() : std::nullopt;
        // The panel follows the desktop's light or dark scheme with the system preference,
        // whatever appearance the main window uses.
        applyScheme(*panel_, resolveScheme(AppearancePreference::system, desktop, platformPalette_));
        panel_->refresh();
        // The panel's request is forwarded as this object's own signal.
        connect(panel_, &MenuBarPanel::openMainWindowRequested, this, &TrayIcon::openMainWindowRequested);
    }
    // Resized to fit its contents first, so that panelPosition works with the size it will show
    // at.
    panel_->adjustSize();
    const QPoint pointer = QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(pointer);
    // If no screen holds the pointer, the primary screen is used; if there is none at all, an
    // empty QRect switches clamping off.
    if (!screen) screen = QGuiApplication::primaryScreen();
    panel_->move(panelPosition(panel_->size(), icon_->geometry(), pointer,
                               screen ? screen->availableGeometry() : QRect()));
    panel_->show();
    // Gives the popup keyboard focus as well as showing it.
    panel_->activateWindow();
}

void TrayIcon::refreshLabel() {
    const OstrelStore& store = context_.bridge.store();
    const LiveMonitor* monitor = context_.bridge.monitor();
    // Without a live monitor, a zero sample stands in, so the label is built from the scan alone.
    const MenuBarLabel label =
        makeMenuBarLabel(*store.scan, monitor ? monitor->sample().get() : SystemSample::zero(), context_.settings);
    // Only the tooltip changes; the icon image stays the drive.
    icon_->setToolTip(fromUtf8(label.toolTip()));
}

}  // namespace spanwell
