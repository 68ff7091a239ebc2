/*
 * Follows the desktop portal's colour-scheme setting. The constructor first subscribes to
 * SettingChanged and then reads the current value with a blocking Read. Both paths unwrap the
 * value with portalNumber and map it with schemeFromPortalValue. Later signals pass through store,
 * which emits changed only on a real difference. The initial read sets preference_ directly and
 * emits nothing.
 */
#include "app/desktop/SystemColorScheme.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>

namespace spanwell {

namespace {
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString schemeKey = QStringLiteral("color-scheme");
constexpr int answerTimeoutMs = 300;
}  // namespace

std::optional<ColorScheme> schemeFromPortalValue(uint value) {
    if (value == 1) return ColorScheme::dark;
    if (value == 2) return ColorScheme::light;
    return std::nullopt;
}

std::optional<uint> portalNumber(const QVariant& reply) {
    QVariant value = reply;
    // Strips at most four layers of wrapping, each pass removing a QDBusVariant or a QDBusArgument
    // holding one, and stops at the first plain value. For example, an unsigned 1 inside two
    // variants takes two passes and leaves UInt 1.
    for (int depth = 0; depth < 4; ++depth) {
        if (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
            value = value.value<QDBusVariant>().variant();
            continue;
        }
        if (value.userType() == qMetaTypeId<QDBusArgument>()) {
            QDBusVariant inner;
            value.value<QDBusArgument>() >> inner;
            value = inner.variant();
            continue;
        }
        break;
    }
    // Only integral types are accepted. A string or a double, even one holding a number, gives
    // nothing.
    switch (value.userType()) {
    case QMetaType::UInt:
    case QMetaType::Int:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULongLong:
    case QMetaType::LongLong: {
        bool ok = false;
        uint number = value.toUInt(&ok);
        if (ok) return number;
        return std::nullopt;
    }
    default: return std::nullopt;
    }
}

PortalColorScheme::PortalColorScheme(QDBusConnection bus, QObject* parent)
    : SystemColorScheme(parent), bus_(std::move(bus)) {
    if (!bus_.isConnected()) return;
    // The bus looks the slot's argument types up by name, and QDBusVariant
    // has a name only once it is registered: without it the subscription
    // fails and the desktop's later changes are never heard.
    qRegisterMetaType<QDBusVariant>();
    if (!bus_.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                      SLOT(onSettingChanged(QString,QString,QDBusVariant))))
        qWarning("Spanwell: cannot follow the desktop's colour scheme: %s", qPrintable(bus_.lastError().message()));
    QDBusMessage call =
        QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    call << appearanceGroup << schemeKey;
    QDBusMessage reply = bus_.call(call, QDBus::Block, answerTimeoutMs);
    // An error, a timeout or an empty reply leaves preference_ unset, which reads as no
    // preference.
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        if (auto number = portalNumber(reply.arguments().first())) preference_ = schemeFromPortalValue(*number);
}

void PortalColorScheme::onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    if (group != appearanceGroup || key != schemeKey) return;
    auto number = portalNumber(value.variant());
    // A value that is not a number, or is neither 1 nor 2, clears the preference instead of
    // keeping the old one.
    store(number ? schemeFromPortalValue(*number) : std::nullopt);
}

void PortalColorScheme::store(std::optional<ColorScheme> preference) {
    // Equal values, two empty ones included, emit nothing, so repeated identical signals do not
    // reach listeners.
    if (preference == preference_) return;
    preference_ = preference;
    emit changed();
}

}  // namespace spanwell
