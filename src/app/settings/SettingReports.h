#pragma once

#include <QObject>
#include <functional>
#include <string>

namespace spanwell {

class Settings;

// "setting_changed" with "key" and the text form of the new value (a case
// name for a choice: "weekly", "dark").
void reportSettingChange(const std::string& key, const std::string& value);
// "setting_changed" with "key" and the new Boolean.
void reportToggleChange(const std::string& key, bool value);

// Hears every change made to the settings in this process, with the key, on
// the thread of its parent object (at once when the change was made there),
// for as long as it lives.
class SettingsWatcher : public QObject {
    Q_OBJECT
public:
    SettingsWatcher(Settings& settings, std::function<void(const std::string& key)> changed, QObject* parent);
    ~SettingsWatcher() override;

private:
    Settings& settings_;
    int id_;
};

}  // namespace spanwell
