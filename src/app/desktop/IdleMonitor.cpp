/*
 * Reports session idle time by asking a D-Bus idle source with a blocking call, the Mutter source
 * first and the screen saver source second. When ask reports that a source cannot answer, idleTime
 * moves source_ on to the next one for the rest of the object's life. A timeout counts as an
 * answer of zero and keeps the source. Once both sources have failed, or the bus was not connected
 * at construction, every call returns zero without using the bus.
 */
#include "app/desktop/IdleMonitor.h"

#include <QDBusMessage>
#include <QDBusError>

namespace spanwell {

namespace {
// A call to idleTime makes at most two such calls, each waiting at most this long.
constexpr int answerTimeoutMs = 500;
}

SessionIdleMonitor::SessionIdleMonitor(QDBusConnection bus) : bus_(std::move(bus)) {
    if (!bus_.isConnected()) source_ = Source::none;
}

std::optional<std::chrono::milliseconds> SessionIdleMonitor::ask(Source source) {
    QDBusMessage call;
    if (source == Source::mutter) {
        call = QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Mutter.IdleMonitor"),
                                              QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"),
                                              QStringLiteral("org.gnome.Mutter.IdleMonitor"),
                                              QStringLiteral("GetIdletime"));
    } else {
        call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
                                              QStringLiteral("/org/freedesktop/ScreenSaver"),
                                              QStringLiteral("org.freedesktop.ScreenSaver"),
                                              QStringLiteral("GetSessionIdleTime"));
    }
    QDBusMessage reply = bus_.call(call, QDBus::Block, answerTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        // A slow answer says nothing about the next one; any other error does.
        QDBusError::ErrorType error = QDBusError(reply).type();
        if (error == QDBusError::NoReply || error == QDBusError::Timeout || error == QDBusError::TimedOut)
            return std::chrono::milliseconds(0);
        return std::nullopt;
    }
    bool ok = false;
    // An empty reply, or a first argument that does not convert to an unsigned number, leaves ok
    // false and drops the source.
    qulonglong value = reply.arguments().isEmpty() ? 0 : reply.arguments().first().toULongLong(&ok);
    if (!ok) return std::nullopt;
    // Mutter answers in milliseconds, the screen saver interface in seconds.
    if (source == Source::mutter) return std::chrono::milliseconds(value);
    return std::chrono::seconds(value);
}

std::chrono::milliseconds SessionIdleMonitor::idleTime() {
    while (source_ != Source::none) {
        if (auto idle = ask(source_)) return *idle;
        // mutter falls back to screenSaver and screenSaver to none, so the loop asks at most
        // twice.
        source_ = source_ == Source::mutter ? Source::screenSaver : Source::none;
    }
    return std::chrono::milliseconds(0);
}

}  // namespace spanwell
