/*
 * Builds the Automation and Menu Bar settings tabs from static tables of switch rows, each bound
 * to a Boolean setting. A switch writes its setting when toggled. A SettingsWatcher calls back on
 * stored changes, and the tab then redraws its controls from the stored values, so the store
 * decides what is shown. The Automation tab also keeps a threshold slider snapped to steps and
 * hides its row while automatic cleaning is off. For three switches it compares each new value
 * with the last one seen, so that only real changes are reported.
 */
#include "app/settings/AutomationSettings.h"

#include <QHBoxLayout>
#include <QSlider>
#include <QVBoxLayout>
#include <string_view>

#include "app/style/Texts.h"
#include "app/components/ToneLabel.h"
#include "app/settings/SettingReports.h"
#include "app/settings/SettingsForm.h"
#include "app/settings/SettingsLook.h"
#include "store/Automation.h"
#include "model/UserSettings.h"

namespace spanwell {

namespace {

// One switch row: the Boolean it binds, plus its title and note as untranslated text for the
// localization helpers.
struct ToggleRow {
    BoolSetting setting;
    const char* title;
    const char* note;
};

// The reported switches and the keys their events carry.
const std::map<std::string, std::pair<BoolSetting, std::string>, std::less<>> reportedKeys{
    {std::string(setting::autoClean.key), {setting::autoClean, "auto_clean"}},
    {std::string(setting::useTrash.key), {setting::useTrash, "use_trash"}},
    {std::string(setting::thinSnapshots.key), {setting::thinSnapshots, "thin_snapshots"}}};

// The switch starts at the stored value and writes each toggle straight back. The connection lasts
// as long as owner, and the lambda holds settings by reference, so settings must outlive owner.
SettingToggle* makeToggle(const ToggleRow& row, Settings& settings, QObject* owner) {
    auto* toggle = new SettingToggle(controlText(row.title), localizedText(row.note));
    toggle->setShownState(settings.get(row.setting));
    QObject::connect(toggle, &SettingToggle::toggled, owner,
                     [&settings, entry = row.setting](bool on) { settings.put(entry, on); });
    return toggle;
}

// The switch of an entry among `toggles`.
SettingToggle* toggleOf(const std::map<std::string, SettingToggle*>& toggles, const BoolSetting& entry) {
    // at throws std::out_of_range for a key that has no switch yet, so a setting must have been
    // made into a switch before it is looked up here.
    return toggles.at(std::string(entry.key));
}

// Building the layout with tab as its parent makes it the tab's own layout, and the zero margins
// let the page fill the tab edge to edge.
QVBoxLayout* pageLayout(QWidget* tab, FormPage* page) {
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    return layout;
}

// This table sets the order in which switches are made and refreshed. The sections below place the
// switches by key, not by this order.
const ToggleRow automationRows[] = {
    {setting::autoClean, "Clean safe caches when free space runs low",
     "Only items Spanwell marks Safe, and only while the Mac is idle and on power."},
    {setting::thinSnapshots, "Thin local snapshots older than 24 hours",
     "Calls tmutil. Time Machine backups on external disks are never touched."},
    {setting::lowPriorityScan, "Scan at low I/O priority", "Slower scans, no impact on what you are doing."},
    {setting::useTrash, "Move files to Trash instead of deleting",
     "Caches are always removed directly \u2014 in the Trash they would still occupy the disk."},
    {setting::confirmLarge, "Ask before removing more than 5 GB", "The confirmation sheet always lists every item first."},
    {setting::notifyAfter, "Notify after a cleanup finishes", "One notification with what was freed."},
};

// These rows are added to their section in table order.
const ToggleRow menuBarRows[] = {
    {setting::menuBarFreeSpace, "Show free space in the menu bar",
     "Replaces the icon's label with the measured free space."},
    {setting::menuBarRate, "Show the write rate when free space is hidden",
     "Sampled from the internal drive once a second."},
    {setting::menuBarMemory, "Show memory pressure in the panel",
     "Wired plus compressed memory, as a share of installed RAM."},
};

}  // namespace

AutomationSettings::AutomationSettings(Settings& settings, QWidget* parent) : QWidget(parent), settings_(settings) {
    auto* page = new FormPage;
    pageLayout(this, page);
    for (const ToggleRow& row : automationRows)
        toggles_[std::string(row.setting.key)] = makeToggle(row, settings_, this);
    // The values at construction are the baseline for reporting, so the initial state itself is
    // never reported.
    for (const auto& [key, reported] : reportedKeys) shown_[key] = toggles_.at(key)->button()->isChecked();

    slider_ = new QSlider(Qt::Horizontal);
    // The slider works in positions. thresholdForSliderPosition and thresholdSliderPosition
    // convert between a position and the stored threshold.
    slider_->setRange(thresholdMinimum, thresholdMaximum);
    slider_->setSingleStep(thresholdStep);
    slider_->setPageStep(thresholdStep);
    slider_->setTickInterval(thresholdStep);
    slider_->setMinimumWidth(200);
    slider_->setAccessibleName(localizedText("Trigger below"));
    connect(slider_, &QSlider::valueChanged, this, &AutomationSettings::thresholdMoved);
    thresholdText_ = new ToneLabel(QString(), TextStyle::body);
    thresholdText_->setFixedWidth(60);
    thresholdText_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* threshold = new QWidget;
    auto* thresholdLayout = new QHBoxLayout(threshold);
    thresholdLayout->setContentsMargins(0, 0, 0, 0);
    thresholdLayout->addWidget(slider_, 1);
    thresholdLayout->addWidget(thresholdText_);
    thresholdRow_ = new FormRow(localizedText("Trigger below"), threshold);

    actions_ = new FormSection(localizedText("Automatic actions"));
    actions_->addRow(toggleOf(toggles_, setting::autoClean));
    actions_->addRow(thresholdRow_);
    actions_->addRow(toggleOf(toggles_, setting::thinSnapshots));
    actions_->addRow(toggleOf(toggles_, setting::lowPriorityScan));
    page->addSection(actions_);
    auto* safety = new FormSection(localizedText("Before anything is deleted"));
    for (const BoolSetting& entry : {setting::useTrash, setting::confirmLarge, setting::notifyAfter})
        safety->addRow(toggleOf(toggles_, entry));
    page->addSection(safety);

    new SettingsWatcher(settings_, [this](const std::string& key) { settingChanged(key); }, this);
    // refresh runs last, once actions_, the slider and every switch exist, because it touches all
    // of them.
    refresh();
}

bool AutomationSettings::isThresholdRowShown() const { return thresholdRow_->isVisibleTo(this); }

void AutomationSettings::setSnapshotThinningAvailable(bool available) {
    thinningAvailable_ = available;
    refresh();
}

void AutomationSettings::settingChanged(const std::string& key) {
    if (auto reported = reportedKeys.find(key); reported != reportedKeys.end()) {
        const auto& [entry, eventKey] = reported->second;
        const bool now = settings_.get(entry);
        // If auto_clean is stored as true twice in a row, the second notice finds shown_ already
        // true and reports nothing.
        if (now != shown_[key]) {
            shown_[key] = now;
            reportToggleChange(eventKey, now);
        }
    }
    refresh();
}

void AutomationSettings::thresholdMoved(int position) {
    // Only the steps are written: the slider is set back onto the step the
    // position gives, and a step equal to the stored value writes nothing.
    const double chosen = thresholdForSliderPosition(position);
    // A position between steps is moved onto the chosen step with the slider's signals blocked, so
    // the move does not call thresholdMoved again.
    if (position != static_cast<int>(chosen)) {
        QSignalBlocker quiet(slider_);
        slider_->setValue(static_cast<int>(chosen));
    }
    const SettingRead<double> stored = settings_.read<double>(setting::autoCleanThresholdGB.key);
    // An unset stored value is written even when chosen equals what get would return, so the
    // choice becomes stored.
    if (!(stored.hasValue() && stored.value == chosen)) settings_.put(setting::autoCleanThresholdGB, chosen);
    refresh();
}

void AutomationSettings::refresh() {
    for (const ToggleRow& row : automationRows) toggleOf(toggles_, row.setting)->setShownState(settings_.get(row.setting));
    SettingToggle* thinning = toggleOf(toggles_, setting::thinSnapshots);
    thinning->setEnabled(thinningAvailable_);
    // Its title steps back with it, so that the row reads as out of use.
    thinning->titleLabel()->setTone(thinningAvailable_ ? Tone::primary : Tone::tertiary);
    // Only the shown state is forced off. The stored value stays as it was and shows again once
    // thinning is available.
    if (!thinningAvailable_) thinning->setShownState(false);
    const double threshold = settings_.get(setting::autoCleanThresholdGB);
    {
        // Blocked so that redrawing the slider does not call thresholdMoved and write the value
        // back.
        QSignalBlocker quiet(slider_);
        slider_->setValue(thresholdSliderPosition(threshold));
    }
    thresholdText_->setText(localizedText("%lld GB", {thresholdLabelNumber(threshold)}));
    // The row follows the stored autoClean value, not the switch's shown state.
    actions_->setRowVisible(thresholdRow_, settings_.get(setting::autoClean));
}

MenuBarSettings::MenuBarSettings(Settings& settings, QWidget* parent) : QWidget(parent), settings_(settings) {
    auto* page = new FormPage;
    pageLayout(this, page);
    auto* section = new FormSection(localizedText("Menu bar"));
    for (const ToggleRow& row : menuBarRows) {
        SettingToggle* toggle = makeToggle(row, settings_, this);
        toggles_[std::string(row.setting.key)] = toggle;
        section->addRow(toggle);
    }
    page->addSection(section);
    // Any stored change, related or not, redraws all three switches. No refresh runs here because
    // makeToggle already set each switch.
    new SettingsWatcher(settings_, [this](const std::string&) { refresh(); }, this);
}

void MenuBarSettings::refresh() {
    for (const ToggleRow& row : menuBarRows) toggleOf(toggles_, row.setting)->setShownState(settings_.get(row.setting));
}

}  // namespace spanwell
