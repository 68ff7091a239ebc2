/*
 * Sends notifications and a presence check as asynchronous D-Bus calls, and tells their outcome
 * only through Qt signals. Each call gets a pending-call watcher parented to this object. Its
 * finished handler reads the reply, schedules the watcher for deletion and emits delivered, failed
 * or unavailable. Without a connected bus both methods emit at once and send nothing, so a
 * receiver sees the signal before the method returns.
 */
#include "app/desktop/Notifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDebug>
#include <QVariantMap>

#include "app/style/Texts.h"
#include "base/ProjectIdentity.h"

namespace spanwell {

DBusNotifications::DBusNotifications(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {}

void DBusNotifications::post(const QString& title, const QString& body) {
    if (!bus_.isConnected()) {
        qWarning("Spanwell: no session bus; a notification was not shown");
        emit failed(QStringLiteral("no session bus"));
        return;
    }
    // A replaces_id of 0 asks for a new notification rather than replacing one. The desktop-entry
    // hint carries the application id as text.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout (-1: the server's default)
    call << QStringLiteral("Spanwell") << uint(0) << QStringLiteral("spanwell") << title << body << QStringList()
         << QVariantMap{{QStringLiteral("desktop-entry"), fromUtf8(applicationId())}} << int(-1);
    // The watcher is owned by this object and so is freed with it at the latest. The handler's
    // deleteLater frees it once the reply has arrived.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        QDBusPendingReply<uint> reply = *done;
        done->deleteLater();
        if (reply.isError()) {
            qWarning("Spanwell: the notification service failed: %s", qPrintable(reply.error().message()));
            emit failed(reply.error().message());
            return;
        }
        emit delivered(reply.value());
    });
}

void DBusNotifications::requestPermission() {
    if (!bus_.isConnected()) {
        emit unavailable(QStringLiteral("no session bus"));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("GetServerInformation"));
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        QDBusPendingReply<QString, QString, QString, QString> reply = *done;
        done->deleteLater();
        // A successful answer ends here without a signal, because only the absence of a service is
        // reported.
        if (!reply.isError()) return;
        qWarning("Spanwell: no notification service answers (%s); cleanups will not be announced",
                 qPrintable(reply.error().message()));
        emit unavailable(reply.error().message());
    });
}

}  // namespace spanwell
