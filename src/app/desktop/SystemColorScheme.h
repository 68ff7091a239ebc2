#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <optional>

#include "app/style/Appearance.h"

namespace spanwell {

// The desktop's preferred colour scheme, when it states one.
class SystemColorScheme : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual std::optional<ColorScheme> preference() const = 0;

signals:
    void changed();
};

// The desktop portal's "color-scheme" of org.freedesktop.appearance: read once
// (waiting briefly) and then followed through the portal's SettingChanged
// signal. Without a bus or portal: no preference.
class PortalColorScheme final : public SystemColorScheme {
    Q_OBJECT
public:
    explicit PortalColorScheme(QDBusConnection bus, QObject* parent = nullptr);
    std::optional<ColorScheme> preference() const override { return preference_; }

private slots:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void store(std::optional<ColorScheme> preference);

    QDBusConnection bus_;
    std::optional<ColorScheme> preference_;
};

// The portal's value: 1 prefers dark, 2 prefers light, anything else states nothing.
std::optional<ColorScheme> schemeFromPortalValue(uint value);
// The number inside a portal reply, which older portals wrap in a second variant.
std::optional<uint> portalNumber(const QVariant& reply);

}  // namespace spanwell
