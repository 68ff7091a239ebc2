/*
 * Sends setting_changed analytics events, and brings settings observer calls onto the thread of a
 * Qt object for as long as that object lives.
 */
#include "app/settings/SettingReports.h"

#include <QMetaObject>

#include "platform/Settings.h"
#include "services/Analytics.h"

namespace spanwell {

void reportSettingChange(const std::string& key, const std::string& value) {
    Analytics::client()->capture("setting_changed", AnalyticsProperties{{"key", key}, {"value", value}});
}

void reportToggleChange(const std::string& key, bool value) {
    Analytics::client()->capture("setting_changed", AnalyticsProperties{{"key", key}, {"value", value}});
}

SettingsWatcher::SettingsWatcher(Settings& settings, std::function<void(const std::string& key)> changed,
                                 QObject* parent)
    : QObject(parent), settings_(settings) {
    id_ = settings_.addObserver([this, changed = std::move(changed)](const std::string& key) {
        // With this object as context, the call runs directly when the change comes on its thread
        // and is queued to that thread otherwise; key and the callback are captured by value.
        QMetaObject::invokeMethod(this, [changed, key] { changed(key); });
    });
}

// Removing the observer here means the callback, which captures this, is not called through this
// observer after destruction.
SettingsWatcher::~SettingsWatcher() { settings_.removeObserver(id_); }

}  // namespace spanwell
