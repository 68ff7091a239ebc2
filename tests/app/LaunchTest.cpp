/*
 * Checks what the application does at launch, with a TemporaryHome standing in for the user's
 * home. The checks cover whether a scan starts or a saved scan is restored, the order of analytics
 * events, the early read of the saved scan on a worker, the one unseen paint, how an unreadable
 * saved file is handled, the settings reported, live sampling and the scheduler. Each test writes
 * settings, and sometimes a saved scan through SnapshotStore::saveTo, before makeApp. It then
 * calls launch and reads back the store, the window and the events the recording analytics client
 * captured. Tests that may start a real scan wait for it through settled before the home goes out
 * of scope.
 */
#include <QBackingStore>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include <unistd.h>

#include "app/DesktopFakes.h"
#include "app/DetailView.h"
#include "app/LaunchEvent.h"
#include "app/MainWindow.h"
#include "app/OstrelApp.h"
#include "app/PlaceholderScreens.h"
#include "app/RootView.h"
#include "app/TestHome.h"
#include "app/TableRow.h"
#include "app/TestRegistry.h"
#include "entry/AllScreens.h"
#include "screens/cleanup/browse/BreadcrumbBar.h"
#include "screens/cleanup/browse/BrowseBySizeView.h"
#include "screens/cleanup/browse/BrowseTreeModel.h"
#include "screens/cleanup/browse/FolderDetails.h"
#include "platform/Layout.h"
#include "platform/Settings.h"
#include "scan/SnapshotStore.h"
#include "services/Analytics.h"
#include "services/RecordingAnalyticsClient.h"
#include "store/Automation.h"

using namespace spanwell;
using namespace spanwell::testing;

namespace {

// What this process writes to standard error (any thread) while it lives.
class StandardErrorCapture {
public:
    // Flushes first so that text already buffered for stderr is written to the real stream, not to
    // the capture. Then it keeps a duplicate of descriptor 2 and points descriptor 2 at the
    // temporary file. If the file cannot be opened, nothing is redirected and saved_ stays -1, so
    // the destructor restores nothing.
    StandardErrorCapture() {
        std::fflush(stderr);
        if (file_.open()) {
            saved_ = ::dup(STDERR_FILENO);
            ::dup2(file_.handle(), STDERR_FILENO);
        }
    }
    // Flushes what the capture still buffers into the file, then puts the saved descriptor back on
    // 2 and closes the duplicate.
    ~StandardErrorCapture() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
    }
    // Flushes so that stdio's buffer reaches the file. It then reads through a second QFile opened
    // by name, which starts at offset 0 whatever position the redirected descriptor has reached.
    // It returns an empty string if that open fails.
    QString text() {
        std::fflush(stderr);
        QFile written(file_.fileName());
        return written.open(QIODevice::ReadOnly) ? QString::fromUtf8(written.readAll()) : QString();
    }

private:
    // The temporary file that receives descriptor 2 while the capture lives.
    QTemporaryFile file_;
    // -1 means stderr was not redirected, so the destructor leaves descriptor 2 alone.
    int saved_ = -1;
};

// A home of the test's own, with what the launch tests read back.
class TemporaryHome : public TestHome {
public:
    // Where the app keeps its saved scan under this home. Tests write the scan here, and look
    // beside it for the ".corrupt" copy.
    std::string savedScanPath() const { return path("data/Ostrel/snapshot.plist").toStdString(); }

    // The captured events' names, in order.
    std::vector<std::string> events() const { return analytics->events(); }
    // The properties of the one "app_launched".
    std::optional<AnalyticsProperties> launchProperties() const {
        // Counts every record call named app_launched and keeps the last one's properties. Zero or
        // several calls give nullopt, so a comparison against expected properties also checks that
        // the launch reported exactly once.
        std::optional<AnalyticsProperties> found;
        int count = 0;
        for (const auto& call : analytics->calls())
            if (call.kind == RecordingAnalyticsClient::Call::Kind::record && call.record.name == "app_launched") {
                found = call.record.properties;
                ++count;
            }
        return count == 1 ? found : std::nullopt;
    }

    // Waits until no scan runs (a real one, on threads).
    bool settled() {
        // Polls the event loop for up to 60 seconds and returns false on timeout. Callers wrap it
        // in QVERIFY, except where only the waiting matters.
        return QTest::qWaitFor([this] { return !app->store().scanState->isRunning(); }, 60'000);
    }
};

// Gives the position of the first event with this name, or -1 when it is absent. Order checks
// compare two positions, so a missing event (-1) always counts as earlier.
ptrdiff_t indexOf(const std::vector<std::string>& events, const std::string& name) {
    auto found = std::find(events.begin(), events.end(), name);
    return found == events.end() ? -1 : found - events.begin();
}

// Builds the smallest saved scan the launch will restore: a root "/" of 4096 bytes and 7 files
// with no children, on a volume named "Disk". The "Disk · 7 files" subtitle the tests check comes
// from these values.
ScanResult savedScan() {
    ScanResult scan = ScanResult::empty();
    auto tree = std::make_shared<DirectoryNode>();
    tree->id = "/";
    tree->name = "/";
    tree->bytes = 4096;
    tree->fileCount = 7;
    tree->children = NodeList{};
    scan.tree = tree;
    scan.volume.name = "Disk";
    scan.scannedAt = Date::now().adding(-60);
    scan.fullScannedAt = scan.scannedAt;
    scan.fsEventsSinceId = 12;
    return scan;
}

}  // namespace

class LaunchTest : public QObject {
    Q_OBJECT
private slots:
    // With nothing saved and default settings, the launch's scan_started comes before its
    // app_launched. The launch reports the defaults (scan on launch true, "daily", auto clean
    // false) and asks once for notification permission.
    void withNoSavedScanTheScanStartsBeforeTheLaunchIsReported() {
        TemporaryHome home;
        OstrelApp& app = home.makeApp();
        QVERIFY(!app.hasLaunched());
        QCOMPARE(indexOf(home.events(), "app_launched"), -1);
        app.launch();
        const auto events = home.events();
        QVERIFY(indexOf(events, "scan_started") >= 0);
        QVERIFY(indexOf(events, "scan_started") < indexOf(events, "app_launched"));
        QCOMPARE(home.desktop.notifications->permissionRequests, 1);
        QCOMPARE(home.launchProperties(),
                 (std::optional<AnalyticsProperties>(
                     {{"scan_on_launch", true}, {"schedule", std::string("daily")}, {"auto_clean", false}})));

        // One main window for the process: the launch runs once.
        app.launch();
        // launchProperties gives nullopt if a second app_launched had been recorded. So this
        // check, together with the unchanged permission count, shows that the second launch did
        // nothing.
        QVERIFY(home.launchProperties());
        QCOMPARE(home.desktop.notifications->permissionRequests, 1);

        // The launch's scan is real and runs on threads. scan_completed can only be checked once
        // the scan has ended, and it must come after app_launched.
        QVERIFY(home.settled());
        QVERIFY(app.store().hasScanned.get());
        QVERIFY(indexOf(home.events(), "scan_completed") > indexOf(home.events(), "app_launched"));
    }

    // With a saved scan and scan on launch off, the snapshot is shown, the scan state stays idle
    // and no scan_started is sent. The schedule is reported exactly as stored ("Weekly"), not
    // normalised.
    void aSavedScanWithScanOnLaunchOffIsShownAndNotScanned() {
        TemporaryHome home;
        home.settings->set("scanOnLaunch", false);
        home.settings->set("scanSchedule", std::string("Weekly"));
        home.settings->set("autoClean", true);
        QDir().mkpath(home.path("data/Ostrel"));
        QVERIFY(SnapshotStore::saveTo(home.savedScanPath(), savedScan()));
        OstrelApp& app = home.makeApp();
        app.launch();
        QVERIFY(app.store().hasScanned.get());
        QVERIFY(app.store().isShowingSnapshot.get());
        QVERIFY(app.store().scanState->isIdle());
        QCOMPARE(indexOf(home.events(), "scan_started"), -1);
        QCOMPARE(home.launchProperties(),
                 (std::optional<AnalyticsProperties>(
                     {{"scan_on_launch", false}, {"schedule", std::string("Weekly")}, {"auto_clean", true}})));
        // Lets the detail view take up the store's changes before its placeholder and subtitle are
        // read.
        QCoreApplication::processEvents();
        DetailView* detail = app.mainWindow().rootView()->detail();
        QVERIFY(!detail->showsPlaceholder());
        QVERIFY(detail->subtitle().startsWith(QStringLiteral("Disk \u00B7 7 files \u00B7 scanned ")));
    }

    // The loadSnapshot port is wrapped to note which thread ran it and that it began. Waiting for
    // that before launch is called shows the read was started when the application was made.
    void theSavedScanIsReadOnAWorkerBegunAsTheApplicationIsMade() {
        TemporaryHome home;
        home.settings->set("scanOnLaunch", false);
        QDir().mkpath(home.path("data/Ostrel"));
        QVERIFY(SnapshotStore::saveTo(home.savedScanPath(), savedScan()));
        std::atomic<bool> begun = false;
        std::thread::id reader;
        OstrelApp& app = home.makeApp([&](AppEnvironment& environment) {
            environment.adjustPorts = [&](StorePorts& ports) {
                // The original loader is captured by value, so the wrapper still returns the real
                // saved scan.
                ports.loadSnapshot = [load = ports.loadSnapshot, &begun, &reader] {
                    reader = std::this_thread::get_id();
                    begun = true;
                    return load();
                };
            };
        });
        // Begun before the launch asked for it, so not by the launch.
        QVERIFY(QTest::qWaitFor([&] { return begun.load(); }, 10'000));
        DetailView* detail = app.mainWindow().rootView()->detail();
        // No screen is prepared before the launch, so the one found afterwards was made by the
        // launch.
        QVERIFY(!detail->preparedView());
        app.launch();
        // The loader ran on a thread other than the test's.
        QVERIFY(reader != std::this_thread::get_id());
        QVERIFY(app.store().isShowingSnapshot.get());
        QCOMPARE(app.store().scan->tree->fileCount, 7);
        // The launch made the chosen screen while the scan was read; the restored scan shows in it.
        QWidget* prepared = detail->preparedView();
        QVERIFY(prepared);
        QCoreApplication::processEvents();
        QVERIFY(!detail->showsPlaceholder());
        // The screen the launch prepared while the read ran is the one now shown, not a
        // replacement.
        QCOMPARE(detail->screenView(), prepared);
    }

    // The program begins the read before the application object; the launch
    // shows what that read found, and the store reads nothing itself.
    void theReadTheProgramBeganFirstIsTheOneTheLaunchShows() {
        // The port loader is replaced by one that counts calls and finds nothing. With portReads
        // still 0 and 7 files shown, the restored scan can only have come from the early read
        // handed in through environment.savedScanRead.
        TemporaryHome home;
        home.settings->set("scanOnLaunch", false);
        QDir().mkpath(home.path("data/Ostrel"));
        QVERIFY(SnapshotStore::saveTo(home.savedScanPath(), savedScan()));
        SavedScanRead early = startReadingSavedScan();
        int portReads = 0;
        OstrelApp& app = home.makeApp([&](AppEnvironment& environment) {
            environment.savedScanRead = early;
            environment.adjustPorts = [&portReads](StorePorts& ports) {
                ports.loadSnapshot = [&portReads] {
                    ++portReads;
                    return std::optional<ScanResult>();
                };
            };
        });
        app.launch();
        QCOMPARE(portReads, 0);
        QVERIFY(app.store().isShowingSnapshot.get());
        QCOMPARE(app.store().scan->tree->fileCount, 7);
    }

    // While the saved scan is read, the launch draws the window once unseen,
    // into the window's own backing store, made then at the window's size
    // (only then: with no saved file, or a window already shown, it does
    // not), and the window then shows the restored scan as it would have,
    // drawn anew.
    void theWindowIsDrawnUnseenOnlyWhileASavedScanIsRead_data() {
        // Rows are: whether a scan is saved, whether the window is shown before the launch, and
        // how many unseen paints are expected.
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("shownFirst");
        QTest::addColumn<int>("unseenPaints");
        QTest::newRow("a saved scan, the window not shown yet") << true << false << 1;
        QTest::newRow("no saved scan") << false << false << 0;
        QTest::newRow("the window shown before the launch") << true << true << 0;
    }
    // After the launch the window keeps the visibility it had. A backing store exists only if the
    // window was shown, or was painted unseen. An unseen paint makes it at the window's size.
    void theWindowIsDrawnUnseenOnlyWhileASavedScanIsRead() {
        QFETCH(bool, saved);
        QFETCH(bool, shownFirst);
        QFETCH(int, unseenPaints);
        TemporaryHome home;
        home.settings->set("scanOnLaunch", false);
        QDir().mkpath(home.path("data/Ostrel"));
        if (saved) QVERIFY(SnapshotStore::saveTo(home.savedScanPath(), savedScan()));
        OstrelApp& app = home.makeApp();
        if (shownFirst) app.mainWindow().show();
        app.launch();
        QCOMPARE(app.unseenPaints(), unseenPaints);
        QCOMPARE(app.mainWindow().isVisible(), shownFirst);
        QBackingStore* store = app.mainWindow().backingStore();
        QCOMPARE(store != nullptr, shownFirst || unseenPaints > 0);
        if (unseenPaints > 0) QCOMPARE(store->size(), app.mainWindow().size());
        app.mainWindow().show();
        QCoreApplication::processEvents();
        DetailView* detail = app.mainWindow().rootView()->detail();
        QCOMPARE(detail->showsPlaceholder(), !saved);
        if (saved) QVERIFY(detail->subtitle().startsWith(QStringLiteral("Disk \u00B7 7 files \u00B7 scanned ")));
        // What the first paint put in the backing store is the window as it now is.
        if (saved) {
            // The grab is cropped against the stored image at the grab's size, with both converted
            // to RGB32, so only the window's area and pixel values are compared.
            QImage shown = app.mainWindow().grab().toImage();
            const QImage* stored = dynamic_cast<QImage*>(app.mainWindow().backingStore()->paintDevice());
            QVERIFY(stored);
            QCOMPARE(stored->convertToFormat(QImage::Format_RGB32).copy(0, 0, shown.width(), shown.height()),
                     shown.convertToFormat(QImage::Format_RGB32));
        }
        // Waits for any scan to end before the home is destroyed. The result is not asserted.
        home.settled();
    }

    // Read by the store, or by the read the program begins before the application: said the same.
    // A file that begins as a saved scan but does not decode is found out by
    // the decoding; one that is no property list at all already when it is
    // opened. Either is kept aside.
    void aSavedScanThatCannotBeReadCountsAsNone_data() {
        // Each damaged content is tried with both readers. One content starts like a binary
        // property list and the other is JSON text.
        QTest::addColumn<bool>("readEarly");
        QTest::addColumn<QByteArray>("content");
        const QByteArray notDecoding("bplist00 but nothing that decodes"), noPropertyList("{\"tree\": []}");
        QTest::newRow("the store's read, not decoding") << false << notDecoding;
        QTest::newRow("the program's early read, not decoding") << true << notDecoding;
        QTest::newRow("the store's read, no property list") << false << noPropertyList;
        QTest::newRow("the program's early read, no property list") << true << noPropertyList;
    }
    // The capture is set up before startReadingSavedScan and makeApp, because either may begin the
    // read on a worker and write the message at once.
    void aSavedScanThatCannotBeReadCountsAsNone() {
        QFETCH(bool, readEarly);
        QFETCH(QByteArray, content);
        TemporaryHome home;
        QDir().mkpath(home.path("data/Ostrel"));
        QFile damaged(QString::fromStdString(home.savedScanPath()));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write(content);
        damaged.close();
        // Said on standard error by the read, which begins on a worker as the
        // application is made (or before, without Qt loaded).
        StandardErrorCapture errors;
        // nullptr leaves the read to the application, which begins it as it is made.
        SavedScanRead early = readEarly ? startReadingSavedScan() : nullptr;
        OstrelApp& app = home.makeApp([&](AppEnvironment& environment) { environment.savedScanRead = early; });
        app.launch();
        QVERIFY2(errors.text().contains(QRegularExpression(QStringLiteral("saved scan .* cannot be read; a new scan starts"))),
                 qPrintable(errors.text()));
        QVERIFY(!app.store().isShowingSnapshot.get());
        // An unreadable saved scan counts as none, so the launch starts a new scan, and settled
        // waits for it.
        QVERIFY(indexOf(home.events(), "scan_started") >= 0);
        // Kept aside, not left for the next save to overwrite.
        QVERIFY(QFile::exists(QString::fromStdString(home.savedScanPath() + ".corrupt")));
        QVERIFY(home.settled());
    }

    // Calls appLaunchedProperties directly on a Settings file in a fresh temporary folder for each
    // case. A value of the wrong type for its key falls back to that key's default, as in the last
    // case.
    void theLaunchReportsTheSettingsAsStored() {
        const struct {
            const char* name;
            std::vector<std::pair<std::string, SettingValue>> stored;
            AnalyticsProperties expected;
        } cases[] = {
            {"nothing stored", {}, {{"scan_on_launch", true}, {"schedule", std::string("daily")}, {"auto_clean", false}}},
            {"as the settings window writes them",
             {{"scanOnLaunch", false}, {"scanSchedule", std::string("Manual")}, {"autoClean", true}},
             {{"scan_on_launch", false}, {"schedule", std::string("Manual")}, {"auto_clean", true}}},
            {"a schedule is sent as stored", {{"scanSchedule", std::string("Daily")}},
             {{"scan_on_launch", true}, {"schedule", std::string("Daily")}, {"auto_clean", false}}},
            {"values of another type count as none",
             {{"scanOnLaunch", std::string("no")}, {"scanSchedule", int64_t(7)}, {"autoClean", std::string("yes")}},
             {{"scan_on_launch", true}, {"schedule", std::string("daily")}, {"auto_clean", false}}},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            QTemporaryDir folder;
            Settings settings((folder.path() + QStringLiteral("/settings.json")).toStdString());
            // Every stored value must be written, or the case would test the defaults instead.
            for (const auto& [key, value] : c.stored) QVERIFY(settings.set(key, value));
            QVERIFY2(appLaunchedProperties(settings) == c.expected, c.name);
        }
    }

    // The saved scan and scan on launch off keep the launch from scanning, so only the sampling
    // setting is in play.
    void liveSamplingFollowsItsSettingFromTheLaunchOn() {
        TemporaryHome home;
        home.settings->set("liveSampling", false);
        home.settings->set("scanOnLaunch", false);
        QDir().mkpath(home.path("data/Ostrel"));
        QVERIFY(SnapshotStore::saveTo(home.savedScanPath(), savedScan()));
        OstrelApp& app = home.makeApp();
        QVERIFY(app.monitor().isSampling().get());  // the monitor samples from its creation
        app.launch();
        QVERIFY(!app.monitor().isSampling().get());
        home.settings->set("liveSampling", true);
        // QTRY_VERIFY keeps retrying while the event loop runs, because the setting's change
        // reaches the monitor through it.
        QTRY_VERIFY(app.monitor().isSampling().get());
    }

    void aScanThatEndsUnderTheBrowseScreenReplacesWhatItShows() {
        // The saved scan is of another home: when the launch's scan ends, the
        // open browse screen gets a tree that holds none of it, with another
        // file count, deep inside which its selection was.
        TemporaryHome home;
        // Three real 4096-byte files under home/ give the launch's scan a small tree, unlike the
        // saved one.
        for (const char* name : {"home/Documents/report.txt", "home/Music/song.ogg", "home/.cache/x/y.bin"}) {
            QDir().mkpath(QFileInfo(home.path(name)).path());
            QFile file(home.path(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4096, 'x'));
        }
        ScanResult saved = savedScan();
        // Makes a folder node of 4096 bytes per file, so 3 files give 12288 bytes.
        auto folder = [](std::string id, int64_t files, std::vector<NodePtr> children) {
            auto node = std::make_shared<DirectoryNode>();
            // The name is taken before id is moved into the node. The other order would leave it
            // empty.
            node->name = id.substr(id.rfind('/') + 1);
            node->id = std::move(id);
            node->bytes = 4096 * files;
            node->fileCount = files;
            node->children.emplace(children.begin(), children.end());
            return NodePtr(node);
        };
        // The zero-width space in "3 smaller items" is part of the path's text, kept to match the
        // saved tree.
        const std::string deep = "/home/someone else/Pictures/\u200B3 smaller items/holiday";
        auto root = std::make_shared<DirectoryNode>(*saved.tree);
        // The saved root's count (168,421) differs from anything the real scan of three files can
        // find.
        root->fileCount = 168'421;
        root->children = NodeList{folder(
            "/home/someone else", 168'421,
            {folder("/home/someone else/Pictures", 168'421,
                    {folder("/home/someone else/Pictures/\u200B3 smaller items", 3, {folder(deep, 3, {})})})})};
        saved.tree = root;
        QDir().mkpath(home.path("data/Ostrel"));
        QVERIFY(SnapshotStore::saveTo(home.savedScanPath(), saved));

        // The real screens are used, so Ctrl+3 opens a BrowseBySizeView instead of a placeholder.
        home.screens = allScreens();
        OstrelApp& app = home.makeApp();
        MainWindow& window = app.mainWindow();
        // Shown and active, so that the key sequence reaches the window's shortcuts.
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        app.launch();
        QTest::keySequence(&window, QKeySequence(QStringLiteral("Ctrl+3")));
        app.store().browseSelection.set(deep);
        QCoreApplication::processEvents();
        auto* view = window.findChild<BrowseBySizeView*>();
        QVERIFY(view);
        // Five crumbs: "/", someone else, Pictures, 3 smaller items and holiday.
        QCOMPARE(view->breadcrumb()->shownCrumbs().size(), size_t(5));

        QVERIFY(home.settled());
        // After the scan the view's model holds the store's new root, the stale deep selection
        // falls back to that root, and only the first crumb and the root's name remain.
        QTRY_COMPARE(view->model()->tree(), app.store().browseRoot());
        QCoreApplication::processEvents();
        const std::string rootID(app.store().browseRoot()->id);
        QCOMPARE(app.store().browseSelection.get(), std::optional<std::string>(rootID));
        QCOMPARE(view->breadcrumb()->shownCrumbs(), std::vector<size_t>{0});
        QCOMPARE(view->inspector()->shownName().toStdString(), app.store().browseRoot()->name);
    }

    void theSchedulerStartsWithTheLaunch() {
        TemporaryHome home;
        home.settings->set("scanOnLaunch", false);
        OstrelApp& app = home.makeApp();
        // No timer exists before the launch. After it, one has been made and is still running.
        QVERIFY(!app.automation().timer.get());
        app.launch();
        QVERIFY(app.automation().timer.get());
        QVERIFY(!app.automation().timer.get()->isFinished());
    }
};

SPANWELL_UI_TEST(LaunchTest)
#include "LaunchTest.moc"
