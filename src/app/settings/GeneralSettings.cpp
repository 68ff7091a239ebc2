/*
 * Builds the General settings tab as a FormPage of five sections. Each control writes its setting
 * at once, and the display is driven the other way by refresh, which reads the settings and the
 * store and sets every control without signals so that filling them writes nothing back. The
 * settings watcher and the bridge's appearance, scan and readability signals lead to
 * settingChanged, appearanceChanged or refresh. The first two compare against the shown* values
 * taken in the constructor, so that only later, real changes are reported. The access row starts
 * empty and fills when the worker's readability check answers.
 */
#include "app/settings/GeneralSettings.h"

#include <QButtonGroup>
#include <algorithm>
#include <QEvent>
#include <QHBoxLayout>
#include <QRadioButton>

#include "app/style/Appearance.h"
#include "app/style/Icons.h"
#include "app/bridge/StoreBridge.h"
#include "app/style/Texts.h"
#include "app/components/SegmentedControl.h"
#include "app/components/ToneLabel.h"
#include "app/settings/SettingReports.h"
#include "app/settings/SettingsForm.h"
#include "app/settings/SettingsLook.h"
#include "model/RawValueEnum.h"
#include "model/UserSettings.h"
#include "services/Analytics.h"

namespace spanwell {

namespace {

// Point size of the access symbol, drawn at the widget's device pixel ratio in paint.
constexpr int accessSymbolSize = 14;

// The access state: a symbol and its text, both in the state's colour in
// the scheme of the window the row lies in; empty until the state is known.
class AccessState final : public QWidget {
public:
    AccessState() : icon_(new QLabel), text_(new ToneLabel(QString(), TextStyle::body)) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(icon_);
        row->addWidget(text_);
    }
    ToneLabel* text() const { return text_; }
    // refresh calls this on every setting change and scan update, so an unchanged state returns
    // early and nothing is repainted.
    void setGranted(std::optional<bool> granted) {
        if (granted == granted_) return;
        granted_ = granted;
        paint();
    }

protected:
    // A palette change, such as a switch between light and dark, repaints so that the green or
    // orange follows the new scheme.
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::PaletteChange) paint();
        QWidget::changeEvent(event);
    }

private:
    void paint() {
        // No answer yet: both labels are cleared, so the row shows only its title.
        if (!granted_) {
            text_->clear();
            icon_->clear();
            return;
        }
        const bool granted = *granted_;
        text_->setText(localizedText(granted ? "Granted" : "Not granted"));
        const QColor color = namedColor(granted ? NamedColor::green : NamedColor::orange, schemeOf(*this));
        text_->setTint(color);
        icon_->setPixmap(tintedSymbol(granted ? "checkmark.circle.fill" : "exclamationmark.circle.fill",
                                      accessSymbolSize, color, devicePixelRatioF()));
    }

    // Empty until the readability check answers; setGranted compares against it.
    std::optional<bool> granted_;
    QLabel* icon_;
    ToneLabel* text_;
};

}  // namespace

GeneralSettings::GeneralSettings(const ViewContext& context, std::vector<std::string> scanRoots, QWidget* parent)
    : QWidget(parent), context_(context) {
    Settings& settings = context_.settings;
    OstrelStore& store = context_.bridge.store();
    // Read before any watcher exists, so these are the baselines and the values found now are
    // never reported.
    shownSchedule_ = settings.get(setting::scanSchedule);
    shownScanOnLaunch_ = settings.get(setting::scanOnLaunch);
    shownAnalytics_ = settings.get(setting::analyticsEnabled);
    shownAppearance_ = store.appearance.get();

    auto* page = new FormPage;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);

    // 1. The schedule.
    QStringList scheduleLabels;
    // Segments are made in allCases order, so a segment's index is the case's index; the activated
    // handler and refresh both rely on this.
    for (ScanSchedule schedule : allCases<ScanSchedule>()) scheduleLabels << localizedText(rawValue(schedule));
    schedule_ = new SegmentedControl(scheduleLabels);
    schedule_->setFixedWidth(240);
    connect(schedule_, &SegmentedControl::activated, this, [this](int index) {
        const ScanSchedule chosen = allCases<ScanSchedule>()[static_cast<size_t>(index)];
        // Only writes; the watcher brings the key back to settingChanged, which reports the change
        // and refreshes.
        context_.settings.put(setting::scanSchedule, chosen);
    });
    scanOnLaunch_ = new SettingToggle(controlText("Scan when Spanwell opens"), QString());
    // The note is empty here, so it is hidden to keep the row to one line.
    scanOnLaunch_->noteLabel()->hide();
    connect(scanOnLaunch_, &SettingToggle::toggled, this,
            [this](bool on) { context_.settings.put(setting::scanOnLaunch, on); });
    scheduleSection_ = new FormSection(localizedText("Scan schedule"),
                                       localizedText("A full walk covers your home folder, /Applications, /Library, "
                                                     "/private/var, /opt and /usr/local."));
    scheduleSection_->addRow(new FormRow(localizedText("Automatic full scan"), schedule_));
    scheduleSection_->addRow(scanOnLaunch_);
    page->addSection(scheduleSection_);

    // 2. The theme, which is the store's appearance.
    auto* themes = new QWidget;
    auto* themeRow = new QHBoxLayout(themes);
    themeRow->setContentsMargins(0, 0, 0, 0);
    themeRow->setSpacing(14);
    theme_ = new QButtonGroup(this);
    int id = 0;
    for (AppearancePreference appearance : allCases<AppearancePreference>()) {
        auto* option = new QRadioButton(controlText(rawValue(appearance)));
        option->setFont(textFont(TextStyle::body));
        // The id counts up from 0 in allCases order, so a button's id is its case's index, as used
        // in the idClicked handler and in refresh.
        theme_->addButton(option, id++);
        themeRow->addWidget(option);
    }
    connect(theme_, &QButtonGroup::idClicked, this, [this](int chosen) {
        // Only sets the store; reporting happens in appearanceChanged when the bridge signals the
        // change.
        context_.bridge.store().appearance.set(allCases<AppearancePreference>()[static_cast<size_t>(chosen)]);
    });
    auto* appearance = new FormSection(localizedText("Appearance"));
    appearance->addRow(new FormRow(localizedText("Theme"), themes));
    page->addSection(appearance);

    // 3. Live sampling: the application switches the monitor when the setting changes.
    liveSampling_ = new SettingToggle(controlText("Sample live metrics"), QString());
    liveSampling_->noteLabel()->hide();
    // Live sampling is written but never reported: settingChanged has no branch for its key and
    // only refreshes.
    connect(liveSampling_, &SettingToggle::toggled, this,
            [this](bool on) { context_.settings.put(setting::liveSampling, on); });
    auto* sampling = new FormSection(std::nullopt,
                                     localizedText("Reads memory, CPU and block-storage counters from the kernel "
                                                   "once a second."));
    sampling->addRow(liveSampling_);
    page->addSection(sampling);

    // 4. Privacy.
    analytics_ = new SettingToggle(controlText("Share anonymous usage analytics"),
                                   localizedText("Anonymous events and crash reports that help improve Spanwell. No "
                                                 "files, file names or personal data are ever collected, and nothing "
                                                 "is tied to your identity. You can turn this off at any time."));
    connect(analytics_, &SettingToggle::toggled, this,
            [this](bool on) { context_.settings.put(setting::analyticsEnabled, on); });
    auto* privacy = new FormSection(localizedText("Privacy"));
    privacy->addRow(analytics_);
    page->addSection(privacy);

    // 5. What Spanwell can read, and what it is.
    auto* facts = new FormSection;
    auto* access = new AccessState;
    // Kept as a plain QWidget; refresh casts it back to AccessState to set the state.
    accessState_ = access;
    access_ = access->text();
    facts->addRow(new FormRow(localizedText("Full Disk Access"), access));
    unreadable_ = new ToneLabel(QString(), TextStyle::body, Tone::secondary);
    facts->addRow(new FormRow(localizedText("Unreadable folders last scan"), unreadable_));
    // Selectable so the version text can be copied.
    version_ = new ToneLabel(fromUtf8(buildVersionText()), TextStyle::body, Tone::secondary);
    version_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    facts->addRow(new FormRow(localizedText("Version"), version_));
    facts->addRow(new FormRow(localizedText("Privacy"),
                              new ToneLabel(localizedText("Your files never leave your Mac"), TextStyle::body,
                                            Tone::secondary)));
    page->addSection(facts);

    // Parented to this tab, so the watcher dies with it and its destructor removes the observer.
    new SettingsWatcher(settings, [this](const std::string& key) { settingChanged(key); }, this);
    connect(&context_.bridge, &StoreBridge::appearanceChanged, this, &GeneralSettings::appearanceChanged);
    // A finished scan changes the unreadable count, so the whole tab is refreshed.
    connect(&context_.bridge, &StoreBridge::scanChanged, this, &GeneralSettings::refresh);
    connect(&context_.bridge, &StoreBridge::rootsReadableChanged, this, &GeneralSettings::refresh);
    // Read on a worker: the row fills in when the answer comes back.
    store.checkRootsReadable(std::move(scanRoots));
    // Fills every control from the current values; the access row stays empty if the readability
    // answer is not in yet.
    refresh();
}

SwitchButton* GeneralSettings::scanOnLaunchSwitch() const { return scanOnLaunch_->button(); }
SwitchButton* GeneralSettings::liveSamplingSwitch() const { return liveSampling_->button(); }
SwitchButton* GeneralSettings::analyticsSwitch() const { return analytics_->button(); }

// Called for every settings key on this tab's thread; the shown* fields keep a repeated notice of
// the same value from being reported twice.
void GeneralSettings::settingChanged(const std::string& key) {
    Settings& settings = context_.settings;
    if (key == setting::scanSchedule.key) {
        const ScanSchedule now = settings.get(setting::scanSchedule);
        if (now != shownSchedule_) {
            shownSchedule_ = now;
            // For example, weekly changed to daily reports key "schedule" with value "daily", the
            // lower-cased raw value.
            reportSettingChange("schedule", caseName(now));
        }
    } else if (key == setting::scanOnLaunch.key) {
        const bool now = settings.get(setting::scanOnLaunch);
        if (now != shownScanOnLaunch_) {
            shownScanOnLaunch_ = now;
            reportToggleChange("scan_on_launch", now);
        }
    } else if (key == setting::analyticsEnabled.key) {
        const bool now = settings.get(setting::analyticsEnabled);
        if (now != shownAnalytics_) {
            shownAnalytics_ = now;
            // The analytics choice is not sent as a setting_changed event; the new value goes to
            // Analytics::setEnabled with the settings.
            Analytics::setEnabled(now, settings);
        }
    }
    // Refreshes for every key, including ones with no branch above.
    refresh();
}

void GeneralSettings::appearanceChanged() {
    const AppearancePreference now = context_.bridge.store().appearance.get();
    if (now != shownAppearance_) {
        shownAppearance_ = now;
        reportSettingChange("appearance", caseName(now));
    }
    refresh();
}

// Sets the controls from the stored values without emitting their signals, so showing a value
// never writes it back.
void GeneralSettings::refresh() {
    const Settings& settings = context_.settings;
    const OstrelStore& store = context_.bridge.store();
    {
        QSignalBlocker quiet(schedule_);
        const auto cases = allCases<ScanSchedule>();
        // The stored schedule's position in allCases is the segment index, matching the order the
        // segments were made in.
        schedule_->setCurrentIndex(
            static_cast<int>(std::find(cases.begin(), cases.end(), settings.get(setting::scanSchedule)) - cases.begin()));
    }
    scanOnLaunch_->setShownState(settings.get(setting::scanOnLaunch));
    liveSampling_->setShownState(settings.get(setting::liveSampling));
    analytics_->setShownState(settings.get(setting::analyticsEnabled));
    {
        // Keeps the group quiet while the stored appearance's button, whose id is its case index,
        // is checked.
        QSignalBlocker quiet(theme_);
        const auto cases = allCases<AppearancePreference>();
        const auto index = std::find(cases.begin(), cases.end(), store.appearance.get()) - cases.begin();
        theme_->button(static_cast<int>(index))->setChecked(true);
    }
    // The count from the store's last scan.
    unreadable_->setText(QString::number(store.scan->unreadableDirectories));
    // The cast holds because accessState_ is only ever the AccessState made in the constructor.
    static_cast<AccessState*>(accessState_)->setGranted(store.rootsReadable.get());
}

}  // namespace spanwell
