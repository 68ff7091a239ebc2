#pragma once

#include <QDBusConnection>
#include <QObject>

namespace spanwell {

// Posts a notification on the desktop (delivered at once, no actions).
class Notifications {
public:
    virtual ~Notifications() = default;
    virtual void post(const QString& title, const QString& body) = 0;
    // Asks, without waiting, whether notifications can be shown; the answer
    // is only told on the log when they cannot.
    virtual void requestPermission() = 0;
};

// Through the desktop's notification service (org.freedesktop.Notifications)
// on the session bus. The call does not wait for the service; with no bus or
// no service the notification is dropped and a line goes to the log.
class DBusNotifications final : public QObject, public Notifications {
    Q_OBJECT
public:
    explicit DBusNotifications(QDBusConnection bus, QObject* parent = nullptr);

    void post(const QString& title, const QString& body) override;
    // The service asks no permission: this checks that one answers on the bus.
    void requestPermission() override;

signals:
    // No service answered the permission check (or there is no bus).
    void unavailable(const QString& reason);
    // The service answered a post, with its id for it or with an error.
    void delivered(uint id);
    void failed(const QString& error);

private:
    QDBusConnection bus_;
};

}  // namespace spanwell
