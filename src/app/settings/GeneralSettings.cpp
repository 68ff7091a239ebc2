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
#include "services/Analytics.h"

namespace spanwell {

namespace {

constexpr int accessSymbolSize = 14;

// The access state: a symbol and its text, both in the state's colour in
// the scheme of the window the row lies in.
class AccessState final : public QWidget {
public:
    explicit AccessState(bool granted)
        : granted_(granted),
          icon_(new QLabel),
          text_(new ToneLabel(localizedText(granted ? "Granted" : "Not granted"), TextStyle::body)) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(icon_);
        row->addWidget(text_);
        paint();
    }
    ToneLabel* text() const { return text_; }

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::PaletteChange) paint();
        QWidget::changeEvent(event);
    }

private:
    void paint() {
        const QColor color = namedColor(granted_ ? NamedColor::green : NamedColor::orange, schemeOf(*this));
        text_->setTint(color);
        icon_->setPixmap(tintedSymbol(granted_ ? "checkmark.circle.fill" : "exclamationmark.circle.fill",
                                      accessSymbolSize, color, devicePixelRatioF()));
    }

    bool granted_;
    QLabel* icon_;
    ToneLabel* text_;
};

}  // namespace

GeneralSettings::GeneralSettings(const ViewContext& context, std::vector<std::string> scanRoots, QWidget* parent)
    : QWidget(parent), context_(context) {
    Settings& settings = context_.settings;
    OstrelStore& store = context_.bridge.store();
    shownSchedule_ = scheduleSetting(settings);
    shownScanOnLaunch_ = boolSetting(settings, "scanOnLaunch", true);
    shownAnalytics_ = boolSetting(settings, Analytics::enabledKey, true);
    shownAppearance_ = store.appearance.get();

    auto* page = new FormPage;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);

    // 1. The schedule.
    QStringList scheduleLabels;
    for (ScanSchedule schedule : allCases<ScanSchedule>()) scheduleLabels << localizedText(rawValue(schedule));
    schedule_ = new SegmentedControl(scheduleLabels);
    schedule_->setFixedWidth(240);
    connect(schedule_, &SegmentedControl::activated, this, [this](int index) {
        const ScanSchedule chosen = allCases<ScanSchedule>()[static_cast<size_t>(index)];
        context_.settings.set("scanSchedule", std::string(rawValue(chosen)));
    });
    scanOnLaunch_ = new SettingToggle(controlText("Scan when Spanwell opens"), QString());
    scanOnLaunch_->noteLabel()->hide();
    connect(scanOnLaunch_, &SettingToggle::toggled, this,
            [this](bool on) { context_.settings.set("scanOnLaunch", on); });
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
        theme_->addButton(option, id++);
        themeRow->addWidget(option);
    }
    connect(theme_, &QButtonGroup::idClicked, this, [this](int chosen) {
        context_.bridge.store().appearance.set(allCases<AppearancePreference>()[static_cast<size_t>(chosen)]);
    });
    auto* appearance = new FormSection(localizedText("Appearance"));
    appearance->addRow(new FormRow(localizedText("Theme"), themes));
    page->addSection(appearance);

    // 3. Live sampling: the application switches the monitor when the setting changes.
    liveSampling_ = new SettingToggle(controlText("Sample live metrics"), QString());
    liveSampling_->noteLabel()->hide();
    connect(liveSampling_, &SettingToggle::toggled, this,
            [this](bool on) { context_.settings.set("liveSampling", on); });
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
            [this](bool on) { context_.settings.set(Analytics::enabledKey, on); });
    auto* privacy = new FormSection(localizedText("Privacy"));
    privacy->addRow(analytics_);
    page->addSection(privacy);

    // 5. What Spanwell can read, and what it is.
    auto* facts = new FormSection;
    auto* access = new AccessState(everyScanRootReadable(scanRoots));
    access_ = access->text();
    facts->addRow(new FormRow(localizedText("Full Disk Access"), access));
    unreadable_ = new ToneLabel(QString(), TextStyle::body, Tone::secondary);
    facts->addRow(new FormRow(localizedText("Unreadable folders last scan"), unreadable_));
    version_ = new ToneLabel(fromUtf8(buildVersionText()), TextStyle::body, Tone::secondary);
    version_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    facts->addRow(new FormRow(localizedText("Version"), version_));
    facts->addRow(new FormRow(localizedText("Privacy"),
                              new ToneLabel(localizedText("Your files never leave your Mac"), TextStyle::body,
                                            Tone::secondary)));
    page->addSection(facts);

    new SettingsWatcher(settings, [this](const std::string& key) { settingChanged(key); }, this);
    connect(&context_.bridge, &StoreBridge::appearanceChanged, this, &GeneralSettings::appearanceChanged);
    connect(&context_.bridge, &StoreBridge::scanChanged, this, &GeneralSettings::refresh);
    refresh();
}

SwitchButton* GeneralSettings::scanOnLaunchSwitch() const { return scanOnLaunch_->button(); }
SwitchButton* GeneralSettings::liveSamplingSwitch() const { return liveSampling_->button(); }
SwitchButton* GeneralSettings::analyticsSwitch() const { return analytics_->button(); }

void GeneralSettings::settingChanged(const std::string& key) {
    Settings& settings = context_.settings;
    if (key == "scanSchedule") {
        const ScanSchedule now = scheduleSetting(settings);
        if (now != shownSchedule_) {
            shownSchedule_ = now;
            reportSettingChange("schedule", caseName(now));
        }
    } else if (key == "scanOnLaunch") {
        const bool now = boolSetting(settings, "scanOnLaunch", true);
        if (now != shownScanOnLaunch_) {
            shownScanOnLaunch_ = now;
            reportToggleChange("scan_on_launch", now);
        }
    } else if (key == Analytics::enabledKey) {
        const bool now = boolSetting(settings, Analytics::enabledKey, true);
        if (now != shownAnalytics_) {
            shownAnalytics_ = now;
            Analytics::setEnabled(now, settings);
        }
    }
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

void GeneralSettings::refresh() {
    const Settings& settings = context_.settings;
    const OstrelStore& store = context_.bridge.store();
    {
        QSignalBlocker quiet(schedule_);
        const auto cases = allCases<ScanSchedule>();
        schedule_->setCurrentIndex(
            static_cast<int>(std::find(cases.begin(), cases.end(), scheduleSetting(settings)) - cases.begin()));
    }
    scanOnLaunch_->setShownState(boolSetting(settings, "scanOnLaunch", true));
    liveSampling_->setShownState(boolSetting(settings, "liveSampling", true));
    analytics_->setShownState(boolSetting(settings, Analytics::enabledKey, true));
    {
        QSignalBlocker quiet(theme_);
        const auto cases = allCases<AppearancePreference>();
        const auto index = std::find(cases.begin(), cases.end(), store.appearance.get()) - cases.begin();
        theme_->button(static_cast<int>(index))->setChecked(true);
    }
    unreadable_->setText(QString::number(store.scan->unreadableDirectories));
}

}  // namespace spanwell
