/*
 * Implements the fake desktop services and the BusFake holder that puts one of them on the session
 * bus. The recording fakes keep their calls under a mutex, because they answer on the holder's
 * thread while the test reads on the main thread. BusFake opens a named connection, exports the
 * object, starts its thread and moves the object there, and only then claims the service name. Its
 * destructor releases the name, disconnects, deletes the object on its own thread and then stops
 * that thread.
 */
#include "app/BusFakes.h"

#include <QDBusConnectionInterface>
#include <QMetaObject>

namespace spanwell::testing {

QList<FakeNotificationServer::Call> FakeNotificationServer::calls() const {
    // Returns a copy taken under the lock, so the caller never shares the list with the answering
    // thread.
    QMutexLocker lock(&mutex_);
    return calls_;
}

uint FakeNotificationServer::Notify(const QString& app, uint, const QString& icon, const QString& summary,
                                    const QString& body, const QStringList&, const QVariantMap& hints, int timeout) {
    QMutexLocker lock(&mutex_);
    calls_.append({app, icon, summary, body, hints, timeout});
    // The id returned is the number of calls so far: the first notification gets 1, and each later
    // one gets the next number.
    return static_cast<uint>(calls_.size());
}

// The D-Bus out arguments are written through the references; the returned string is the server's
// name.
QString FakeNotificationServer::GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
    vendor = QStringLiteral("Spanwell tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("fake");
}

QStringList FakeFileManager::shown() const {
    QMutexLocker lock(&mutex_);
    return shown_;
}

void FakeFileManager::ShowItems(const QStringList& uris, const QString&) {
    QMutexLocker lock(&mutex_);
    shown_ << uris;
}

QDBusVariant FakePortalSettings::Read(const QString& group, const QString& key) {
    if (group != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme"))
        return QDBusVariant(QVariant());
    // Only appearance/color-scheme gets the doubly wrapped value; any other key gets an empty
    // variant.
    return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(uint(scheme)))));
}

void FakePortalSettings::announce(uint value) {
    // The value is stored before the signal, so a Read that follows the signal sees the new
    // scheme.
    scheme = value;
    emit SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                        QDBusVariant(QVariant::fromValue(value)));
}

BusFake::BusFake(const QString& service, const QString& path, QObject* object)
    : service_(service), connectionName_(QStringLiteral("fake-") + service), object_(object) {
    // Each fake gets its own connection, named "fake-" plus the service, which the destructor uses
    // to find it again.
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_);
    // Without a session bus, ok_ stays false and the thread is never started.
    if (!bus.isConnected()) return;
    // Registered first: the bus makes helper children of the object, which
    // then move with it to the answering thread.
    if (!bus.registerObject(path, object_.get(), QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals))
        return;
    // The thread runs before the object moves there, so the object's events are served from the
    // start.
    thread_.start();
    object_->moveToThread(&thread_);
    // ok_ becomes true only once the name is held; if another owner has it, the fake reports not
    // ok.
    ok_ = bus.registerService(service);
}

BusFake::~BusFake() {
    QDBusConnection bus(connectionName_);
    if (bus.isConnected()) bus.unregisterService(service_);
    QDBusConnection::disconnectFromBus(connectionName_);
    // The object lives on the thread only if the thread started; otherwise the unique_ptr deletes
    // it here.
    if (thread_.isRunning()) {
        // Deleted in its own thread, where the bus relays its signals.
        QObject* object = object_.release();
        // release() keeps the unique_ptr from deleting the object a second time. The blocking call
        // returns only after the object is gone on its own thread.
        QMetaObject::invokeMethod(object, [object] { delete object; }, Qt::BlockingQueuedConnection);
    }
    thread_.quit();
    // Waits so the thread has ended before the QThread member is destroyed.
    thread_.wait();
}

}  // namespace spanwell::testing
