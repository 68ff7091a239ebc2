#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <QVariantMap>
#include <atomic>
#include <memory>

namespace spanwell::testing {

// Desktop services played by the test on the session bus (a private one under
// dbus-run-session). Each fake answers from a thread of its own, so that the
// code under test may wait for it on the main thread.

class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        QString app, icon, summary, body;
        QVariantMap hints;
        int timeout;
    };
    QList<Call> calls() const;

public slots:
    uint Notify(const QString& app, uint replacesId, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout);
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion);

private:
    mutable QMutex mutex_;
    QList<Call> calls_;
};

class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown() const;

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId);

private:
    mutable QMutex mutex_;
    QStringList shown_;
};

class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public slots:
    uint GetSessionIdleTime() { return 42; }
};

class FakeMutterIdleMonitor : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Mutter.IdleMonitor")
public slots:
    qulonglong GetIdletime() { return 1234; }
};

class FakePortalSettings : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    std::atomic<uint> scheme{1};

public slots:
    // Answers as older portals do: the value wrapped in a second variant.
    QDBusVariant Read(const QString& group, const QString& key);
    void announce(uint value);

signals:
    void SettingChanged(const QString& group, const QString& key, const QDBusVariant& value);
};

// Owns `service` on the session bus with `object` at `path`, answering from
// its own thread, until destroyed. `ok()` is false where there is no session
// bus or the name is taken (a desktop's own service): the test skips then.
class BusFake {
public:
    BusFake(const QString& service, const QString& path, QObject* object);
    ~BusFake();
    bool ok() const { return ok_; }

private:
    QString service_;
    QString connectionName_;
    QThread thread_;
    std::unique_ptr<QObject> object_;
    bool ok_ = false;
};

}  // namespace spanwell::testing
