#include "app/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <utility>

#include "app/style/Texts.h"
#include "base/ProjectIdentity.h"

namespace spanwell {

namespace {

// How long a later launch waits for the running one: that one answers from
// its event loop, which may still be reading the saved scan.
constexpr int answerWait = 25'000;
// How long a later launch keeps trying to reach a running one that holds
// the lock but is not listening yet (it is starting or ending).
constexpr int reachWait = 10'000;

const QByteArray showLine = "show\n";
const QByteArray shownLine = "shown\n";

bool nameIsGone(const QDBusMessage& answer) {
    return answer.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
           answer.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
}

}  // namespace

InstancePlace InstancePlace::ofThisSession() {
    InstancePlace place;
    place.bus = QDBusConnection::sessionBus();
    place.busName = fromUtf8(applicationId());
    place.runtimeFolder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return place;
}

std::unique_ptr<SingleInstance> SingleInstance::claim(const InstancePlace& place) {
    std::unique_ptr<SingleInstance> instance(new SingleInstance);
    instance->claimWithLock(place);
    return instance;
}

SingleInstance::~SingleInstance() {
    if (!objectPath_.isEmpty()) {
        if (first_) bus_.interface()->unregisterService(busName_);
        bus_.unregisterObject(objectPath_);
    }
    if (server_) server_->close();  // removes the socket
    if (lockFile_ >= 0) ::close(lockFile_);
}

void SingleInstance::onShowRequested(std::function<void()> show) {
    show_ = std::move(show);
    if (std::exchange(pending_, false) && show_) show_();
}

void SingleInstance::showRequested() {
    if (show_) show_();
    else pending_ = true;
}

void SingleInstance::claimOnBus(const InstancePlace& place) {
    bus_ = place.bus;
    busName_ = place.busName;
    // Answering before owning the name: a launch that finds the name owned
    // finds the object too.
    const QString path = QLatin1Char('/') + QString(busName_).replace(QLatin1Char('.'), QLatin1Char('/'));
    if (bus_.registerObject(path, new InstanceBusObject([this] { showRequested(); }, this),
                            QDBusConnection::ExportScriptableSlots))
        objectPath_ = path;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> owned = bus_.interface()->registerService(
            busName_, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
        if (!owned.isValid()) {
            qWarning("Spanwell: the session bus refused the name %s (%s)", qPrintable(busName_),
                     qPrintable(owned.error().message()));
            first_ = true;
            return;
        }
        if (owned.value() == QDBusConnectionInterface::ServiceRegistered) {
            first_ = true;
            return;
        }
        // Owned by one that keeps its lock elsewhere (another runtime folder).
        first_ = false;
        const QDBusMessage answer = bus_.call(QDBusMessage::createMethodCall(busName_, path, QString(),
                                                                             QStringLiteral("ShowMainWindow")),
                                              QDBus::BlockWithGui, answerWait);
        if (answer.type() == QDBusMessage::ReplyMessage) {
            answered_ = true;
            return;
        }
        // The running one ended meanwhile: the name may be had now.
        if (!nameIsGone(answer)) return;
    }
}

void SingleInstance::claimWithLock(const InstancePlace& place) {
    const QString base = place.runtimeFolder + QLatin1Char('/') + place.busName;
    lockFile_ = ::open(QFile::encodeName(base + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFile_ < 0) {
        // Nothing but the bus, if any, to tell another launch by.
        qWarning("Spanwell: no lock can be made in %s; only a later launch on the session bus will find this one",
                 qPrintable(place.runtimeFolder));
        if (place.bus.isConnected()) claimOnBus(place);
        else first_ = true;
        return;
    }
    const QString socketPath = base + QStringLiteral(".socket");
    const QDeadlineTimer deadline(reachWait);
    for (;;) {
        if (::flock(lockFile_, LOCK_EX | LOCK_NB) == 0) {
            // The lock decides, whatever bus each launch has; the holder
            // owns the name on its bus too, for whoever looks there.
            first_ = true;
            if (place.bus.isConnected()) claimOnBus(place);
            if (first_) listen(socketPath);
            return;
        }
        // The holder listens at the socket, with or without a bus.
        if (askThroughSocket(socketPath)) {
            answered_ = true;
            return;
        }
        if (deadline.hasExpired()) return;
        QThread::msleep(50);
    }
}

void SingleInstance::listen(const QString& socketPath) {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // Left by an instance that did not end cleanly: the lock says none runs.
    QLocalServer::removeServer(socketPath);
    if (!server_->listen(socketPath)) {
        qWarning("Spanwell: cannot listen at %s (%s); another launch will not reach this one", qPrintable(socketPath),
                 qPrintable(server_->errorString()));
        return;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine()) {
                    if (socket->bytesAvailable() > showLine.size()) socket->disconnectFromServer();
                    return;
                }
                const bool asksToShow = socket->readLine() == showLine;
                if (asksToShow) socket->write(shownLine);
                socket->disconnectFromServer();
                if (asksToShow) showRequested();
            });
        }
    });
}

bool SingleInstance::askThroughSocket(const QString& socketPath) {
    QLocalSocket socket;
    QEventLoop waiting;
    bool shown = false;
    QByteArray answer;
    connect(&socket, &QLocalSocket::connected, &waiting, [&socket] { socket.write(showLine); });
    connect(&socket, &QLocalSocket::readyRead, &waiting, [&] {
        answer += socket.readAll();
        if (answer.contains('\n')) {
            shown = answer == shownLine;
            waiting.quit();
        }
    });
    connect(&socket, &QLocalSocket::disconnected, &waiting, &QEventLoop::quit);
    connect(&socket, &QLocalSocket::errorOccurred, &waiting, &QEventLoop::quit);
    QTimer::singleShot(answerWait, &waiting, &QEventLoop::quit);
    socket.connectToServer(socketPath);
    if (socket.state() != QLocalSocket::UnconnectedState) waiting.exec();
    return shown;
}

}  // namespace spanwell
