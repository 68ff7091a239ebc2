// The duplicates screen over a real store on real threads and real files:
// a search started from the screen, "Keep Newest, Trash Rest", then the
// cleanup run, after which exactly the keepers remain and no group is shown.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <memory>

#include "app/AppActions.h"
#include "app/DesktopFakes.h"
#include "app/bridge/QtMainExecutor.h"
#include "app/bridge/StoreBridge.h"
#include "app/TestRegistry.h"
#include "app/bridge/ViewContext.h"
#include "app/components/ActionButton.h"
#include "platform/Settings.h"
#include "screens/cleanup/duplicates/DuplicateGroupsModel.h"
#include "app/sheet/CleanupSheet.h"
#include "app/sheet/ConfirmStep.h"
#include "screens/cleanup/duplicates/DuplicatesView.h"
#include "store/SystemStorePorts.h"

using namespace spanwell;
using namespace spanwell::testing;

namespace {

namespace fs = std::filesystem;

// A file of `bytes` bytes (sparse) whose first byte is `mark`, modified at `unixTime`.
void markedFile(const std::string& path, int64_t bytes, char mark, int64_t unixTime) {
    fs::create_directories(fs::path(path).parent_path());
    QFile file(QString::fromStdString(path));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(&mark, 1) == 1);
    QVERIFY(file.resize(bytes));
    file.close();
    fs::last_write_time(path, fs::file_time_type::clock::from_sys(std::chrono::system_clock::time_point(
                                  std::chrono::seconds(unixTime))));
}

}  // namespace

class DuplicatesEndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void theKeepersAloneRemainAndNoGroupIsShown() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const std::string root = folder.path().toStdString();
        const std::string home = root + "/home";
        // Two groups: the newest copy of each is its keeper. One file of the
        // same size but other content belongs to none.
        markedFile(home + "/Documents/report.bin", 6'000'000, 'r', 1'700'000'000);
        markedFile(home + "/Downloads/report.bin", 6'000'000, 'r', 1'700'000'500);
        markedFile(home + "/Pictures/beach.jpg", 7'000'000, 'b', 1'700'000'900);
        markedFile(home + "/Music/beach.jpg", 7'000'000, 'b', 1'700'000'100);
        markedFile(home + "/Desktop/beach copy.jpg", 7'000'000, 'b', 1'700'000'200);
        markedFile(home + "/Documents/other.bin", 6'000'000, 'o', 1'700'000'000);

        Settings settings(root + "/settings.json");
        StorePorts ports = systemStorePorts(nullptr, Layout::linux(home, root + "/system"), settings);
        // Nothing is read from or written to the user's own saved scan and history.
        ports.loadSnapshot = [] { return std::nullopt; };
        ports.saveSnapshot = [](ScanResult) {};
        ports.readHistory = [] { return std::vector<HistorySample>{}; };
        ports.recordHistory = [](const HistorySample&) { return std::vector<HistorySample>{}; };
        ports.output = {};
        QtMainExecutor main;
        ThreadWorkers workers;
        auto store = OstrelStore::create(main, workers, std::move(ports));
        StoreBridge bridge(store);
        FakeDesktop desktop;
        ViewContext context{bridge, desktop.services, settings};
        const std::unique_ptr<AppActions> actions = attachActions(context);  // the shared commands the view runs
        store->screen.set(Screen::duplicates);

        auto view = std::make_unique<DuplicatesView>(context);
        QCOMPARE(view->page(), DuplicatesPage::empty);
        QTest::mouseClick(view->findButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(store->duplicateState->isIdle(), 60'000);
        QTRY_COMPARE(view->page(), DuplicatesPage::list);
        QCOMPARE(view->groups()->rowCount(), 2);

        QTest::mouseClick(view->keepNewestButton(), Qt::LeftButton);
        QCOMPARE(store->cleanupPhase.get(), std::optional(CleanupPhase::confirming));
        QCOMPARE(store->pendingSummary->size(), size_t(2));
        // "Clean Now" of the sheet's confirmation, with files moved to the Trash.
        settings.set("useTrash", true);
        std::unique_ptr<QWidget> confirm(makeCleanupSheet(CleanupPhase::confirming, context));
        auto* step = qobject_cast<ConfirmStep*>(confirm.get());
        QVERIFY(step);
        QTest::mouseClick(step->cleanNowButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(store->cleanupPhase.get() == std::optional(CleanupPhase::finished), 60'000);
        // The removed copies leave the groups with the outcome.
        QTRY_VERIFY_WITH_TIMEOUT(store->duplicates->empty(), 10'000);
        QTRY_COMPARE(view->page(), DuplicatesPage::empty);
        QCOMPARE(view->groups()->rowCount(), 0);
        QVERIFY(store->lastOutcome.get());
        QCOMPARE(store->lastOutcome.get()->itemsRemoved, int64_t(3));
        QVERIFY(store->lastOutcome.get()->failures.empty());

        for (const char* kept : {"/Downloads/report.bin", "/Pictures/beach.jpg", "/Documents/other.bin"})
            QVERIFY2(fs::exists(fs::symlink_status(home + kept)), kept);
        for (const char* gone : {"/Documents/report.bin", "/Music/beach.jpg", "/Desktop/beach copy.jpg"})
            QVERIFY2(!fs::exists(fs::symlink_status(home + gone)), gone);
        // They went to the Trash in the fixture home.
        QCOMPARE(std::distance(fs::directory_iterator(home + "/.local/share/Trash/files"), fs::directory_iterator()), 3);

        view.reset();
        confirm.reset();
        // The run's last steps (the wait, the Trash measured) go on after the
        // close: nothing of it may still be on a worker when the executors go.
        const std::optional<TaskHandle> run = store->cleanupTask.get();
        QVERIFY(run);
        store->closeCleanupSheet();
        QTRY_VERIFY_WITH_TIMEOUT(run->isFinished(), 30'000);
    }
};

SPANWELL_UI_TEST(DuplicatesEndToEndTest)
#include "DuplicatesEndToEndTest.moc"
