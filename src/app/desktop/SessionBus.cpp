#include "app/desktop/SessionBus.h"

#include <QStandardPaths>
#include <QUrl>

namespace spanwell {

void keepToTheSessionsOwnBus() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return;
    const QString socket = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/bus");
    // A D-Bus address escapes all but letters, digits and "-_/.\*".
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QUrl::toPercentEncoding(socket, "/\\*", "~"));
}

}  // namespace spanwell
