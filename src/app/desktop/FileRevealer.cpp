/*
 * Reveals a file by asking the file manager over D-Bus to show it selected, and waits for the
 * answer asynchronously. With no bus or an error reply, it opens the parent folder through the
 * injected URL opener instead. Either outcome is reported by its own signal.
 */
#include "app/desktop/FileRevealer.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include "base/FileURL.h"
#include "base/PathText.h"

namespace spanwell {

QUrl fileUrl(const std::string& path) {
    // Parses FileURL's percent-encoded string in strict mode rather than building the URL from
    // text, so raw path bytes keep their values.
    return QUrl::fromEncoded(QByteArray::fromStdString(FileURL(path).absoluteString()), QUrl::StrictMode);
}

DesktopFileRevealer::DesktopFileRevealer(QDBusConnection bus, OpenUrl openUrl, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), openUrl_(std::move(openUrl)) {}

void DesktopFileRevealer::reveal(const std::string& path) {
    if (!bus_.isConnected()) {
        openParentFolder(path);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs and a startup id, which is sent empty.
    call << QStringList{QString::fromLatin1(fileUrl(path).toEncoded())} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, path](QDBusPendingCallWatcher* done) {
        QDBusPendingReply<> reply = *done;
        // deleteLater rather than delete, because the watcher is still emitting this signal.
        done->deleteLater();
        if (reply.isError()) openParentFolder(path);
        else emit shownInFileManager();
    });
}

void DesktopFileRevealer::openParentFolder(const std::string& path) {
    QUrl folder = fileUrl(parentFolder(path));
    if (!openUrl_(folder)) qWarning("Spanwell: could not open %s", folder.toEncoded().constData());
    emit openedFolder(folder);
}

}  // namespace spanwell
