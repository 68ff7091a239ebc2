/*
 * Drives the settings window through a ShellHarness and checks four things: what each tab shows,
 * what it writes to the settings file, what the store holds, and which analytics events and client
 * calls it sends. Recorded routes analytics into a recording client and reads both events and
 * calls back as text. ShownSettings builds the window, shows it and lets queued changes arrive
 * before a test looks. Each test makes its own harness, so settings start in a fresh temporary
 * folder, and the folder picker is scripted through harness.desktop so exclusions are chosen
 * without a dialog.
 */
#include <QButtonGroup>
#include <QFile>
#include <QListWidget>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QHBoxLayout>
#include <QTest>
#include <fstream>

#include "app/ShellHarness.h"
#include "app/TableRow.h"
#include "app/TestRegistry.h"
#include "app/components/ActionButton.h"
#include "app/components/SegmentedControl.h"
#include "app/components/ToneLabel.h"
#include "app/components/UnavailableView.h"
#include "app/settings/AutomationSettings.h"
#include "app/settings/ExclusionSettings.h"
#include "app/settings/GeneralSettings.h"
#include "app/settings/SettingsForm.h"
#include "app/settings/SettingsWindow.h"
#include "scan/ExcludedPaths.h"
#include "services/Analytics.h"
#include "services/RecordingAnalyticsClient.h"

using namespace spanwell;
using namespace spanwell::testing;

namespace {

using Paths = std::vector<std::string>;
using Kind = RecordingAnalyticsClient::Call::Kind;

// A system with a tool that thins local snapshots (never run here), so that
// every switch of the settings can be switched.
const std::function<void(StorePorts&)> thinnableSnapshots = [](StorePorts& ports) {
    // Only the path is set; the nonexistent tool is never run, yet having one is what lets the
    // thinning switch be enabled, unlike the bare harness in the thinning test.
    ports.layout.tools.tmutil = "/nonexistent/snapshot-tool";
};

// A harness whose analytics land in a recording client that is set up and
// opted in, so that every event the window sends is seen.
struct Recorded {
    // The harness member is built before this body runs; the client is then installed and set up
    // directly, so setUp is its first recorded call, and lifecycle capture is turned off.
    Recorded() : analytics(std::make_shared<RecordingAnalyticsClient>()) {
        Analytics::useClient(analytics);
        AnalyticsConfiguration configuration;
        configuration.captureApplicationLifecycleEvents = false;
        analytics->setUp(configuration);
    }
    // Detaches the recording client so that analytics sent after this test no longer reach it.
    ~Recorded() { Analytics::useClient(nullptr); }

    // The captured events as "name key=value …".
    QStringList events() const {
        QStringList texts;
        for (const auto& call : analytics->calls()) {
            // Only record calls become events; properties follow the map's order, bools print as
            // true/false, strings raw and anything else as an integer, e.g. "setting_changed
            // key=use_trash value=false".
            if (call.kind != Kind::record) continue;
            QString text = QString::fromStdString(call.record.name);
            for (const auto& [key, value] : call.record.properties.value_or(AnalyticsProperties{})) {
                text += QStringLiteral(" ") + QString::fromStdString(key) + QStringLiteral("=");
                if (auto b = std::get_if<bool>(&value)) text += *b ? QStringLiteral("true") : QStringLiteral("false");
                else if (auto s = std::get_if<std::string>(&value)) text += QString::fromStdString(*s);
                else text += QString::number(std::get<int64_t>(value));
            }
            texts << text;
        }
        return texts;
    }

    // Every call that reached the client, as a word each.
    QStringList calls() const {
        // Records appear by event name and the other kinds by a fixed word, so the order of an
        // opt-out ("analytics_opt_out", "flush", "optOut") can be compared directly.
        QStringList words;
        for (const auto& call : analytics->calls()) {
            switch (call.kind) {
            case Kind::setUp: words << QStringLiteral("setUp"); break;
            case Kind::record: words << QString::fromStdString(call.record.name); break;
            case Kind::flush: words << QStringLiteral("flush"); break;
            case Kind::optIn: words << QStringLiteral("optIn"); break;
            case Kind::optOut: words << QStringLiteral("optOut"); break;
            }
        }
        return words;
    }

    // Built with thinnableSnapshots so every Automation switch is enabled in the tests that use
    // Recorded.
    ShellHarness harness{thinnableSnapshots};
    std::shared_ptr<RecordingAnalyticsClient> analytics;
};

// The settings window of a harness, shown.
struct ShownSettings {
    // roots go to the window as the folders whose access the General tab checks; delivering after
    // show lets the window's first reads of store and settings land.
    explicit ShownSettings(ShellHarness& harness, Paths roots = {}) : window(harness.context(), std::move(roots)) {
        window.show();
        ShellHarness::deliver();
    }
    SettingsWindow window;
};

// Gives empty bytes when the file cannot be opened, so a missing file compares equal to an empty
// one.
QByteArray fileBytes(const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Overwrites the whole file; an open that fails is not reported.
void writeFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

}  // namespace

class SettingsWindowTest : public QObject {
    Q_OBJECT
private slots:
    void itOpensCentredOverTheMainWindowAndOnTheScreen() {
        const QRect screen(0, 0, 1920, 1080);
        const QSize size(640, 480);
        const struct {
            const char* what;
            QRect over;
            QPoint at;
        } cases[] = {
            {"centred", QRect(100, 100, 1380, 840), QPoint(470, 280)},
            {"a main window smaller than it", QRect(500, 400, 400, 300), QPoint(380, 310)},
            {"near the right edge: kept on screen", QRect(1700, 100, 800, 600), QPoint(1280, 160)},
            {"above the top: kept on screen", QRect(200, -600, 800, 600), QPoint(280, 0)},
        };
        // Worked: the first case puts x at 100 + (1380 − 640)/2 = 470 and y at 100 + (840 − 480)/2
        // = 280; near the right edge x would be 1780 and is pulled back to 1920 − 640 = 1280;
        // above the top y would be −600 + 60 = −540 and is raised to 0.
        for (const auto& c : cases) QVERIFY2(centredPosition(c.over, size, screen) == c.at, c.what);
        // Where the screen is not known, centred as it stands.
        QCOMPARE(centredPosition(QRect(1700, 100, 800, 600), size, QRect()), QPoint(1780, 160));
    }

    // Laid out inside another widget, it stays where the layout puts it.
    void insideAnotherWidgetItIsNotMoved() {
        Recorded recorded;
        QWidget holder;
        auto* row = new QHBoxLayout(&holder);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addWidget(new QWidget);
        // Parented to holder and made a plain widget with Qt::Widget, so the layout places it
        // instead of it opening as a top-level window.
        auto* window = new SettingsWindow(recorded.harness.context(), {}, &holder);
        window->setWindowFlags(Qt::Widget);
        row->addWidget(window);
        holder.resize(1280, 480);
        holder.show();
        ShellHarness::deliver();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        // With zero margins and spacing the layout puts the window flush right and at the top; any
        // centring would move it away from holder.width() − window->width().
        QCOMPARE(window->pos(), QPoint(holder.width() - window->width(), 0));
    }

    void theWindowHasItsSizeAndFourTabs() {
        Recorded recorded;
        ShownSettings shown(recorded.harness);
        // The same 640×480 the centring test uses.
        QCOMPARE(shown.window.size(), QSize(640, 480));
        QTabWidget* tabs = shown.window.tabs();
        QCOMPARE(tabs->count(), 4);
        QStringList titles;
        for (int i = 0; i < tabs->count(); ++i) titles << tabs->tabText(i);
        QCOMPARE(titles, (QStringList{"General", "Automation", "Tray", "Exclusions"}));
    }

    void showingEveryTabWritesNothingAndSendsNothing() {
        Recorded recorded;
        ShellHarness& harness = recorded.harness;
        // Values of the wrong types and out of range, as damage or another program left them.
        const std::string path = harness.settings().filePath();
        // Written before the window exists, so its first read meets these bad values.
        writeFile(path, R"({"scanOnLaunch": "no", "useTrash": 1, "scanSchedule": 3, "autoClean": true,
            "autoCleanThresholdGB": -3.0, "excludedPaths": ["/a", 4], "menuBarMemory": "yes"})");
        // Raw bytes, so that any rewrite of the file, even one that only corrects values, fails
        // the comparison below.
        const QByteArray before = fileBytes(path);
        ShownSettings shown(harness);
        for (int i = 0; i < shown.window.tabs()->count(); ++i) {
            shown.window.tabs()->setCurrentIndex(i);
            ShellHarness::deliver();
        }
        QCOMPARE(fileBytes(path), before);
        // Reading bad values counts as no change, so no analytics event is sent.
        QCOMPARE(recorded.events(), QStringList());
        // The controls show the defaults for what they cannot read.
        QVERIFY(shown.window.general()->scanOnLaunchSwitch()->isChecked());
        QVERIFY(shown.window.automation()->toggle("useTrash")->button()->isChecked());
        QVERIFY(shown.window.menuBar()->toggle("menuBarMemory")->button()->isChecked());
        // scanSchedule holds a number rather than a name, so the first segment is shown.
        QCOMPARE(shown.window.general()->scheduleControl()->currentIndex(), 0);
        // A threshold below the slider's range reads as its start, as the scheduler reads it.
        QCOMPARE(shown.window.automation()->thresholdSlider()->value(), 5);
        QCOMPARE(shown.window.automation()->thresholdLabel()->text(), QStringLiteral("5 GB"));
        QVERIFY(shown.window.exclusions()->paths().empty());
    }

    void eachControlWritesItsKeyWithItsType() {
        Recorded recorded;
        ShellHarness& harness = recorded.harness;
        Settings& settings = harness.settings();
        ShownSettings shown(harness);
        GeneralSettings* general = shown.window.general();

        SegmentedControl* schedule = general->scheduleControl();
        QTest::mouseClick(schedule, Qt::LeftButton, {}, schedule->rect().center());
        // The click at the control's centre picks the segment stored as "Weekly"; the events test
        // sees it reported as "weekly".
        QCOMPARE(settings.read<std::string>("scanSchedule").value, std::string("Weekly"));

        struct Toggle {
            QAbstractButton* button;
            const char* key;
            bool after;
        };
        AutomationSettings* automation = shown.window.automation();
        MenuBarSettings* menuBar = shown.window.menuBar();
        const Toggle toggles[] = {
            {general->scanOnLaunchSwitch(), "scanOnLaunch", false},
            {general->liveSamplingSwitch(), "liveSampling", false},
            {automation->toggle("autoClean")->button(), "autoClean", true},
            {automation->toggle("thinSnapshots")->button(), "thinSnapshots", true},
            {automation->toggle("lowPriorityScan")->button(), "lowPriorityScan", false},
            {automation->toggle("useTrash")->button(), "useTrash", false},
            {automation->toggle("confirmLarge")->button(), "confirmLarge", false},
            {automation->toggle("notifyAfter")->button(), "notifyAfter", false},
            {menuBar->toggle("menuBarFreeSpace")->button(), "menuBarFreeSpace", false},
            {menuBar->toggle("menuBarRate")->button(), "menuBarRate", false},
            {menuBar->toggle("menuBarMemory")->button(), "menuBarMemory", false},
        };
        // Each key must be unstored before its click, so the write comes from the click alone;
        // after is the opposite of the default shown, and the stored value must read back as a
        // real bool.
        for (const Toggle& toggle : toggles) {
            const TableRow tableRow(toggle, toggles);
            QVERIFY2(!settings.value(toggle.key), toggle.key);
            toggle.button->click();
            const SettingRead<bool> stored = settings.read<bool>(toggle.key);
            QVERIFY2(stored.hasValue() && stored.value == toggle.after, toggle.key);
            QCOMPARE(toggle.button->isChecked(), toggle.after);
        }

        // The theme is the store's appearance, not a setting.
        general->themeGroup()->button(2)->click();
        // Button 2 of the theme group maps to dark.
        QCOMPARE(harness.store().appearance.get(), AppearancePreference::dark);
        QVERIFY(!settings.value("appearance"));

        // The threshold slider writes a real number of gigabytes.
        QSlider* slider = automation->thresholdSlider();
        // setValue runs the slider's change handler just as dragging would, so the stored value
        // arrives as the double 20.0 and the label follows.
        slider->setValue(20);
        const SettingRead<double> threshold = settings.read<double>("autoCleanThresholdGB");
        QVERIFY(threshold.hasValue());
        QCOMPARE(threshold.value, 20.0);
        QCOMPARE(automation->thresholdLabel()->text(), QStringLiteral("20 GB"));
    }

    void laterChangesAreReportedWithTheCaseNames() {
        Recorded recorded;
        ShellHarness& harness = recorded.harness;
        ShownSettings shown(harness);
        GeneralSettings* general = shown.window.general();
        AutomationSettings* automation = shown.window.automation();

        QTest::mouseClick(general->scheduleControl(), Qt::LeftButton, {}, general->scheduleControl()->rect().center());
        general->themeGroup()->button(2)->click();
        ShellHarness::deliver();
        general->scanOnLaunchSwitch()->click();
        general->liveSamplingSwitch()->click();  // reports nothing
        for (const char* key : {"autoClean", "useTrash", "thinSnapshots", "confirmLarge", "notifyAfter",
                                "lowPriorityScan"})
            automation->toggle(key)->button()->click();
        automation->thresholdSlider()->setValue(40);  // reports nothing
        shown.window.menuBar()->toggle("menuBarRate")->button()->click();  // reports nothing
        // A change made elsewhere while the tab is open is reported too.
        harness.store().appearance.set(AppearancePreference::light);
        ShellHarness::deliver();
        // Writing the same value again is no change.
        harness.settings().set("useTrash", false);

        // Seven events only: liveSampling, the threshold, the tray switch, confirmLarge,
        // notifyAfter and lowPriorityScan send nothing, and the repeated useTrash=false write
        // equals what is stored. Keys are reported in snake case and values in lower case.
        QCOMPARE(recorded.events(), (QStringList{
                                        "setting_changed key=schedule value=weekly",
                                        "setting_changed key=appearance value=dark",
                                        "setting_changed key=scan_on_launch value=false",
                                        "setting_changed key=auto_clean value=true",
                                        "setting_changed key=use_trash value=false",
                                        "setting_changed key=thin_snapshots value=true",
                                        "setting_changed key=appearance value=light",
                                    }));
    }

    void theAnalyticsSwitchSendsItsLastEventWhileTheClientListens() {
        Recorded recorded;
        ShellHarness& harness = recorded.harness;
        ShownSettings shown(harness);
        QAbstractButton* analytics = shown.window.general()->analyticsSwitch();
        QVERIFY(analytics->isChecked());
        // Counts the calls already made (setUp and any from opening the window), so only the
        // switch's own calls are compared.
        const qsizetype before = recorded.calls().size();

        analytics->click();
        // The opt-out event is recorded and flushed before the client opts out, so it still leaves
        // the client.
        QCOMPARE(recorded.calls().mid(before), (QStringList{"analytics_opt_out", "flush", "optOut"}));
        // valueOr(true) makes a missing key fail, so false must really be stored.
        QCOMPARE(harness.settings().read<bool>(Analytics::enabledKey).valueOr(true), false);
        QVERIFY(recorded.analytics->isOptedOut());

        analytics->click();
        // On the way back the client opts in first so the opt-in event is recorded; before + 3
        // skips the three opt-out calls.
        QCOMPARE(recorded.calls().mid(before + 3), (QStringList{"optIn", "analytics_opt_in"}));
        QCOMPARE(harness.settings().read<bool>(Analytics::enabledKey).valueOr(false), true);
        // Neither is a "setting_changed".
        QVERIFY(!recorded.events().join(QLatin1Char('|')).contains(QStringLiteral("setting_changed")));
    }

    void aStoredThresholdBetweenStepsSurvivesOpeningTheTab() {
        Recorded recorded;
        ShellHarness& harness = recorded.harness;
        Settings& settings = harness.settings();
        // 12.7 lies between the slider's steps and is stored before the window opens.
        settings.set("autoCleanThresholdGB", 12.7);
        ShownSettings shown(harness);
        AutomationSettings* automation = shown.window.automation();
        shown.window.tabs()->setCurrentWidget(automation);
        ShellHarness::deliver();
        // autoClean is off by default, so the threshold row starts hidden.
        QVERIFY(!automation->isThresholdRowShown());
        automation->toggle("autoClean")->button()->click();
        ShellHarness::deliver();
        QVERIFY(automation->isThresholdRowShown());
        // The label shows whole gigabytes (12) while the stored 12.7 is left untouched: showing
        // the row writes nothing.
        QCOMPARE(automation->thresholdLabel()->text(), QStringLiteral("12 GB"));
        QCOMPARE(settings.read<double>("autoCleanThresholdGB").value, 12.7);

        // Moved, it takes a step; the row hides again but keeps the value.
        QTest::keyClick(automation->thresholdSlider(), Qt::Key_Right);
        // One Right key moves the slider to its next step, 20, and only then is the stored value
        // rewritten.
        QCOMPARE(settings.read<double>("autoCleanThresholdGB").value, 20.0);
        QCOMPARE(automation->thresholdSlider()->value(), 20);
        automation->toggle("autoClean")->button()->click();
        QVERIFY(!automation->isThresholdRowShown());
        QCOMPARE(settings.read<double>("autoCleanThresholdGB").value, 20.0);
    }

    void whereNothingCanBeThinnedTheThinningSwitchIsOff() {
        ShellHarness harness;  // this system's layout: no local snapshots
        QVERIFY(!harness.store().canThinSnapshots());
        // Stored true, so the test shows that the switch ignores the stored value when nothing can
        // be thinned.
        harness.settings().set("thinSnapshots", true);
        ShownSettings shown(harness);
        SettingToggle* thinning = shown.window.automation()->toggle("thinSnapshots");
        QVERIFY(!thinning->isEnabled());
        QVERIFY(!thinning->button()->isChecked());
        QCOMPARE(thinning->titleLabel()->tone(), Tone::tertiary);
        QCOMPARE(thinning->noteLabel()->text(), QStringLiteral("This system has no local snapshots for Spanwell to thin."));
        // A disabled button receives no mouse click, so nothing is written.
        QTest::mouseClick(thinning->button(), Qt::LeftButton);
        QVERIFY(!thinning->button()->isChecked());
        QCOMPARE(harness.settings().read<bool>("thinSnapshots").value, true);  // left as it was stored
        // A change of another switch leaves it off.
        shown.window.automation()->toggle("autoClean")->button()->click();
        QVERIFY(!thinning->isEnabled());
        QVERIFY(!thinning->button()->isChecked());
        // Every other switch can be switched.
        QVERIFY(shown.window.automation()->toggle("lowPriorityScan")->isEnabled());
    }

    void withNoStoredValuesTheAutomationTabShowsItsDefaults() {
        Recorded recorded;
        ShownSettings shown(recorded.harness);
        AutomationSettings* automation = shown.window.automation();
        const std::pair<const char*, bool> defaults[] = {
            {"autoClean", false}, {"thinSnapshots", false}, {"lowPriorityScan", true},
            {"useTrash", true},   {"confirmLarge", true},   {"notifyAfter", true},
        };
        // lowPriorityScan, useTrash, confirmLarge and notifyAfter default on; autoClean and
        // thinSnapshots default off even though this harness can thin.
        for (const auto& [key, on] : defaults) QCOMPARE(automation->toggle(key)->button()->isChecked(), on);
        automation->toggle("autoClean")->button()->click();
        // With no stored threshold, the row shows 15 GB, and showing it writes nothing, as the
        // final check confirms.
        QCOMPARE(automation->thresholdLabel()->text(), QStringLiteral("15 GB"));
        QCOMPARE(automation->thresholdSlider()->value(), 15);
        QVERIFY(!recorded.harness.settings().value("autoCleanThresholdGB"));
    }

    void theGeneralTabTellsAccessTheUnreadableCountAndTheVersion() {
        Recorded recorded;
        ShellHarness& harness = recorded.harness;
        const std::string base = harness.folder.path().toStdString();
        // A plain file given as a root cannot be read as a folder, which is what makes the second
        // window report "Not granted".
        writeFile(base + "/plain-file", "x");
        // The folders are read on a worker: the row is empty until the answer comes back.
        const auto answer = [&harness] {
            // main runs the queued request, the workers read the roots, and main runs again to
            // take the answer back; deliver then lets the labels update.
            harness.main.runPending();
            harness.workers.runAll();
            harness.main.runPending();
            ShellHarness::deliver();
        };
        {
            // Scoped so this window is destroyed before the second one is made on the same
            // harness.
            ShownSettings readable(harness, {harness.folder.path().toStdString()});
            QCOMPARE(readable.window.general()->accessLabel()->text(), QString());
            answer();
            QCOMPARE(readable.window.general()->accessLabel()->text(), QStringLiteral("Granted"));
            QCOMPARE(readable.window.general()->unreadableLabel()->text(), QStringLiteral("0"));
            QVERIFY(readable.window.general()->versionLabel()->text().startsWith(
                QStringLiteral(SPANWELL_PROJECT_VERSION " (")));
            // No button offers to open another platform's settings.
            QVERIFY(readable.window.general()->findChildren<QPushButton*>().isEmpty());
        }
        ShownSettings unreadable(harness, {base + "/plain-file"});
        answer();
        QCOMPARE(unreadable.window.general()->accessLabel()->text(), QStringLiteral("Not granted"));
        // A two-file scan is enough; only its unreadable count matters, and setting it on the
        // store updates the open tab after delivery.
        ScanResult scan = harness.result(2);
        scan.unreadableDirectories = 17;
        harness.store().scan.set(scan);
        ShellHarness::deliver();
        QCOMPARE(unreadable.window.general()->unreadableLabel()->text(), QStringLiteral("17"));
        // The footer names this system's scan roots.
        const QString footer = unreadable.window.general()->scheduleSection()->footerLabel()->text();
        // These roots come from the harness's Linux layout.
        for (const char* root : {"/usr", "/opt", "/var", "/srv"}) QVERIFY(footer.contains(QLatin1String(root)));
        QVERIFY(!footer.contains(QStringLiteral("/Applications")));
    }

    void exclusionsComeFromThePickerSortedAndOnce() {
        Recorded recorded;
        ShellHarness& harness = recorded.harness;
        Settings& settings = harness.settings();
        // Stored unsorted; the tab lists them as stored until something is added.
        settings.set("excludedPaths", Paths{"/z", "/c"});
        ShownSettings shown(harness);
        ExclusionSettings* tab = shown.window.exclusions();
        ScriptedFolderPicker& picker = *harness.desktop.folderPicker;
        QCOMPARE(tab->paths(), (Paths{"/z", "/c"}));
        QCOMPARE(tab->countLabel()->text(), QStringLiteral("2 paths"));

        // A folder already listed: nothing written, the stored order kept.
        picker.choice = {"/c"};
        tab->addButton()->click();
        QCOMPARE(settings.read<Paths>("excludedPaths").value, (Paths{"/z", "/c"}));
        // The picker keeps one title per request, here "Exclude".
        QCOMPARE(picker.titles, (QStringList{"Exclude"}));

        // Several at once: each new one added, the whole list sorted.
        picker.choice = {"/m", "/c", "/B", "/\xFF"};
        tab->addButton()->click();
        // Sorted by bytes: "/B" precedes "/c" because upper-case letters come before lower-case
        // ones, and the 0xFF byte sorts after every ASCII path.
        const Paths sorted{"/B", "/c", "/m", "/z", "/\xFF"};
        QCOMPARE(settings.read<Paths>("excludedPaths").value, sorted);
        QCOMPARE(tab->paths(), sorted);
        QCOMPARE(tab->list()->count(), 5);
        // Only the listed text shows the replacement character; the stored entry keeps its bytes.
        QCOMPARE(tab->list()->item(4)->text(), QStringLiteral("/\uFFFD"));

        // Cancelled: nothing changes.
        picker.choice = {};
        tab->addButton()->click();
        QCOMPARE(settings.read<Paths>("excludedPaths").value, sorted);
        // A cancelled pick still asked the picker, so three titles were recorded.
        QCOMPARE(picker.titles.size(), 3);
    }

    void removingTakesEveryEqualEntryAndClearsTheSelection() {
        Recorded recorded;
        ShellHarness& harness = recorded.harness;
        Settings& settings = harness.settings();
        // Holds a duplicate "/a" and a path that is not valid UTF-8.
        settings.set("excludedPaths", Paths{"/a", "/b", "/a", "/\xFF"});
        ShownSettings shown(harness);
        ExclusionSettings* tab = shown.window.exclusions();
        QVERIFY(!tab->removeButton()->isEnabled());
        // With no selection, removeSelected returns without writing.
        tab->removeSelected();  // nothing selected: nothing happens
        QCOMPARE(settings.read<Paths>("excludedPaths").value, (Paths{"/a", "/b", "/a", "/\xFF"}));

        // Row 2 is the second "/a"; removal matches by value, so the "/a" at row 0 goes too.
        tab->list()->setCurrentRow(2);
        QVERIFY(tab->removeButton()->isEnabled());
        QVERIFY(tab->selection() == std::optional<std::string>("/a"));
        tab->removeButton()->click();
        QCOMPARE(settings.read<Paths>("excludedPaths").value, (Paths{"/b", "/\xFF"}));
        QVERIFY(!tab->selection());
        QVERIFY(!tab->removeButton()->isEnabled());

        // A path that is not UTF-8 is removed by its own bytes.
        tab->list()->setCurrentRow(1);
        tab->removeButton()->click();
        QCOMPARE(settings.read<Paths>("excludedPaths").value, (Paths{"/b"}));
        // One path gives the singular "path".
        QCOMPARE(tab->countLabel()->text(), QStringLiteral("1 path"));
    }

    void whatTheTabAddsAndRemovesIsWhatTheNextScanLeavesOut() {
        Recorded recorded;
        ShellHarness& harness = recorded.harness;
        Settings& settings = harness.settings();
        ShownSettings shown(harness);
        ExclusionSettings* tab = shown.window.exclusions();
        // Entries are stored as picked, tilde and trailing slash included; loadExcludedPaths
        // expands ~ against the given home and drops the slash.
        harness.desktop.folderPicker->choice = {"~/Videos/", "/srv/media"};
        tab->addButton()->click();
        QCOMPARE(loadExcludedPaths(settings, "/home/al"), (PathSet{"/home/al/Videos", "/srv/media"}));
        // Removed by the entry as the tab lists it, the folder is scanned again.
        tab->list()->setCurrentRow(1);
        QVERIFY(tab->selection() == std::optional<std::string>("~/Videos/"));
        tab->removeButton()->click();
        QCOMPARE(loadExcludedPaths(settings, "/home/al"), PathSet{"/srv/media"});
        // After removal, the tab's list and the stored list agree.
        QCOMPARE(tab->paths(), storedExcludedPaths(settings));
    }

    void anEmptyListSaysSo() {
        Recorded recorded;
        ShownSettings shown(recorded.harness);
        ExclusionSettings* tab = shown.window.exclusions();
        shown.window.tabs()->setCurrentWidget(tab);
        // Made current and delivered so that isVisible reflects a widget actually on screen.
        ShellHarness::deliver();
        QVERIFY(tab->emptyView()->isVisible());
        QCOMPARE(tab->emptyView()->title(), QStringLiteral("No exclusions"));
        QCOMPARE(tab->countLabel()->text(), QStringLiteral("0 paths"));
        QVERIFY(!tab->removeButton()->isEnabled());
        recorded.harness.desktop.folderPicker->choice = {"/x"};
        tab->addButton()->click();
        // The first added path replaces the empty view with the list.
        QVERIFY(!tab->emptyView()->isVisible());
    }
};

SPANWELL_UI_TEST(SettingsWindowTest)
#include "SettingsWindowTest.moc"
