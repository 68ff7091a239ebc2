#pragma once

#include <QWidget>

#include "app/bridge/ViewContext.h"
#include "model/AppearancePreference.h"
#include "model/ScanSchedule.h"
#include "platform/Layout.h"

class QButtonGroup;

namespace spanwell {

class FormSection;
class SegmentedControl;
class SettingToggle;
class SwitchButton;
class ToneLabel;

// The General tab: the scan schedule and scanning at launch, the theme (the
// store's appearance), live sampling, the analytics choice, and what Spanwell
// can read, the last scan's unreadable folders and the version. Each control
// writes its setting at once. Later changes of the schedule, scanning at
// launch, the appearance and the analytics choice, whoever makes them, are
// reported; the values found when the tab is made are not.
class GeneralSettings : public QWidget {
    Q_OBJECT
public:
    // `scanRoots`: the folders a full scan walks, which the access row checks.
    GeneralSettings(const ViewContext& context, std::vector<std::string> scanRoots, QWidget* parent = nullptr);

    SegmentedControl* scheduleControl() const { return schedule_; }
    SwitchButton* scanOnLaunchSwitch() const;
    QButtonGroup* themeGroup() const { return theme_; }
    SwitchButton* liveSamplingSwitch() const;
    SwitchButton* analyticsSwitch() const;
    ToneLabel* accessLabel() const { return access_; }
    ToneLabel* unreadableLabel() const { return unreadable_; }
    ToneLabel* versionLabel() const { return version_; }
    FormSection* scheduleSection() const { return scheduleSection_; }

private:
    void settingChanged(const std::string& key);
    void appearanceChanged();
    void refresh();

    const ViewContext& context_;
    SegmentedControl* schedule_;
    SettingToggle* scanOnLaunch_;
    QButtonGroup* theme_;
    SettingToggle* liveSampling_;
    SettingToggle* analytics_;
    QWidget* accessState_;
    ToneLabel* access_;
    ToneLabel* unreadable_;
    ToneLabel* version_;
    FormSection* scheduleSection_;
    // The values last seen, so that only real changes are reported.
    ScanSchedule shownSchedule_;
    bool shownScanOnLaunch_;
    bool shownAnalytics_;
    AppearancePreference shownAppearance_;
};

}  // namespace spanwell
