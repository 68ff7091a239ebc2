#pragma once

#include <QWidget>
#include <map>
#include <string>

#include "app/bridge/ViewContext.h"

class QSlider;

namespace spanwell {

class FormSection;
class SettingToggle;
class ToneLabel;

// The Automation tab: automatic cleaning with its threshold, snapshot
// thinning, low-priority scanning and the rules every cleanup keeps. Each
// switch writes its Boolean at once; the threshold row shows only while
// automatic cleaning is on. Later changes of automatic cleaning, the Trash
// rule and snapshot thinning are reported; the others are not.
class AutomationSettings : public QWidget {
    Q_OBJECT
public:
    explicit AutomationSettings(Settings& settings, QWidget* parent = nullptr);

    // The switch of a setting, by its key.
    SettingToggle* toggle(const std::string& key) const { return toggles_.at(key); }
    QSlider* thresholdSlider() const { return slider_; }
    ToneLabel* thresholdLabel() const { return thresholdText_; }
    // Whether the threshold row is shown (within a shown window).
    bool isThresholdRowShown() const;
    // Where no snapshot can be thinned, the thinning switch shows off and
    // cannot be switched (whatever is stored).
    void setSnapshotThinningAvailable(bool available);

private:
    void settingChanged(const std::string& key);
    void thresholdMoved(int position);
    void refresh();

    Settings& settings_;
    std::map<std::string, SettingToggle*> toggles_;
    std::map<std::string, bool> shown_;  // the reported switches' values last seen
    FormSection* actions_;
    QWidget* thresholdRow_;
    QSlider* slider_;
    ToneLabel* thresholdText_;
    bool thinningAvailable_ = true;
};

// The Menu Bar tab: what the tray icon's label and the panel show. It
// reports nothing.
class MenuBarSettings : public QWidget {
    Q_OBJECT
public:
    explicit MenuBarSettings(Settings& settings, QWidget* parent = nullptr);

    SettingToggle* toggle(const std::string& key) const { return toggles_.at(key); }

private:
    void refresh();

    Settings& settings_;
    std::map<std::string, SettingToggle*> toggles_;
};

}  // namespace spanwell
