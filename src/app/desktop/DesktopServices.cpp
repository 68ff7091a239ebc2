/*
 * Builds the real desktop services over one session-bus connection. A missing bus only logs a
 * warning; the services are still created over the unconnected bus.
 */
#include "app/desktop/DesktopServices.h"

#include <QDesktopServices>

namespace spanwell {

DesktopServices DesktopServices::forSession() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) qWarning("Spanwell: no session bus; notifications and the desktop's preferences are off");
    DesktopServices services;
    services.notifications = std::make_unique<DBusNotifications>(bus);
    // Opening a folder in the revealer's fallback goes through QDesktopServices::openUrl.
    services.revealer = std::make_unique<DesktopFileRevealer>(bus, &QDesktopServices::openUrl);
    services.urls = std::make_unique<DesktopUrlOpener>();
    services.folderPicker = std::make_unique<DialogFolderPicker>();
    services.idle = std::make_shared<SessionIdleMonitor>(bus);
    services.colorScheme = std::make_unique<PortalColorScheme>(bus);
    return services;
}

}  // namespace spanwell
