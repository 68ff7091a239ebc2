// The whole road of a cleanup with a real store on real threads, over a home
// folder of the test's own: the launch scans, the dashboard shows the plan,
// the sheet confirms and runs it, the summary reports it and empties the Trash.
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <map>

#include "app/sheet/CleanupSheetHost.h"
#include "app/DesktopFakes.h"
#include "app/DetailView.h"
#include "app/MainWindow.h"
#include "app/MenuCommands.h"
#include "app/OstrelApp.h"
#include "app/RootView.h"
#include "app/ShownSizes.h"
#include "app/TestHome.h"
#include "app/TestRegistry.h"
#include "app/components/ActionButton.h"
#include "app/components/ToneLabel.h"
#include "entry/AllScreens.h"
#include "model/Formatters.h"
#include "model/Navigation.h"
#include "model/RawValueEnum.h"
#include "platform/Layout.h"
#include "platform/Settings.h"
#include "scan/SnapshotStore.h"
#include "services/Analytics.h"
#include "services/RecordingAnalyticsClient.h"
#include "app/sheet/ConfirmStep.h"
#include "app/sheet/SummaryStep.h"
#include "screens/overview/SuggestedPlanCard.h"

using namespace spanwell;
using namespace spanwell::testing;

namespace {

// Sixty seconds, in milliseconds, for each wait on work the app does on its own threads.
constexpr int waitLimit = 60'000;

// What a file is: its size and its last change, to tell that it stayed as it was.
struct FileState {
    qint64 size = 0;
    qint64 modified = 0;
    // The defaulted equality compares both fields, so a file counts as unchanged only if its size
    // and its time both match.
    bool operator==(const FileState&) const = default;
};

// Every file below `folder` (links not followed), by path.
std::map<QString, FileState> filesBelow(const QString& folder) {
    std::map<QString, FileState> files;
    // Hidden and system files are included, so cache and Trash entries are listed; folders
    // themselves never enter the map.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // Keyed by full path, so the before and after maps can be compared path by path.
        files[info.filePath()] = {info.size(), info.lastModified().toMSecsSinceEpoch()};
    }
    return files;
}

void writeFile(const QString& path, const QByteArray& contents) {
    // Creates any missing folders. A failing QVERIFY here returns only from this helper, not from
    // the calling test.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The whole contents must be written, or the sizes checked later would differ.
    QCOMPARE(file.write(contents), contents.size());
}

// A home with caches (over the catalogue's 1 MB), a duplicated photo and files no plan touches; the
// application's data and settings beside it.
class FixtureHome : public TestHome {
public:
    // The app built from this home gets every screen.
    FixtureHome() { screens = allScreens(); }

    // The files folder of the Trash under the test home.
    QString trashFiles() const { return home() + QStringLiteral("/.local/share/Trash/files"); }

    void fill() {
        // The two cache files, 1,500,000 and 600,000 bytes, add up to the 2,100,000 counted in the
        // freed total below.
        writeFile(home() + "/.cache/viewer/thumbs.db", QByteArray(1'500'000, 'c'));
        writeFile(home() + "/.cache/browser/cache.bin", QByteArray(600'000, 'b'));
        QByteArray photo(5'200'000, '\0');
        // Fills the photo with a changing byte pattern, (i × 131) mod 251. Writing the same bytes
        // at two paths makes the pair of duplicates.
        for (int i = 0; i < photo.size(); ++i) photo[i] = static_cast<char>((i * 131) % 251);
        writeFile(home() + "/Documents/photo.raw", photo);
        writeFile(home() + "/Documents/old/photo.raw", photo);
        writeFile(home() + "/Documents/notes.txt", QByteArray(4'000, 'n'));
        writeFile(home() + "/Music/song.ogg", QByteArray(300'000, 's'));
    }

};

template <class Step>
Step* sheetStep(OstrelApp& app) {
    CleanupSheetHost* sheet = app.mainWindow().rootView()->sheet();
    // Returns the sheet's content as `Step` only while the sheet exists and is visible, and null
    // otherwise, so the waits can poll it.
    return sheet && sheet->isVisible() ? qobject_cast<Step*>(sheet->content()) : nullptr;
}

}  // namespace

class CleanupRoadTest : public QObject {
    Q_OBJECT
private slots:
    void everyScreenOpensItsOwnViewFromTheViewMenu() {
        FixtureHome fixture;
        fixture.fill();
        OstrelApp& app = fixture.makeApp();
        OstrelStore& store = app.store();
        app.mainWindow().show();
        app.launch();
        // Waits until the launch scan has been done and is no longer running.
        QVERIFY(QTest::qWaitFor([&] { return store.hasScanned.get() && !store.scanState->isRunning(); }, waitLimit));
        DetailView* detail = app.mainWindow().rootView()->detail();
        for (const auto& [shown, name] : RawValues<Screen>::cases) {
            const Screen screen = shown;  // a copy the wait below can capture
            // Each screen is opened through its View-menu action, as a user would.
            app.mainWindow().commands()->screenAction(screen)->trigger();
            QVERIFY2(QTest::qWaitFor([&] { return store.screen.get() == screen && detail->screenView(); }, waitLimit),
                     name.data());
            // Lets pending events run before the view's visibility is checked.
            QCoreApplication::processEvents();
            // The screen's own view, not a plain widget in its place.
            QVERIFY2(detail->screenView()->metaObject() != &QWidget::staticMetaObject, name.data());
            QVERIFY2(detail->screenView()->isVisible(), name.data());
            // The part of the window title before " — " must be the screen's title.
            QCOMPARE(app.mainWindow().windowTitle().section(QStringLiteral(" \u2014 "), 0, 0),
                     QString::fromStdString(title(screen)));
        }
    }

    void theApprovedItemsAndNothingElseAreCleanedToTheTrash() {
        FixtureHome fixture;
        fixture.fill();
        // With the Trash setting on, an approved copy can go to the Trash.
        fixture.settings->set("useTrash", true);
        OstrelApp& app = fixture.makeApp();
        OstrelStore& store = app.store();
        app.mainWindow().show();
        app.launch();
        QVERIFY(QTest::qWaitFor([&] { return store.hasScanned.get() && !store.scanState->isRunning(); }, waitLimit));
        // The duplicate search runs after the scan, and the plan can show duplicates only once it
        // has found some.
        store.startDuplicateSearch();
        QVERIFY(QTest::qWaitFor([&] { return !store.duplicateState->isRunning() && !store.duplicates->empty(); },
                                waitLimit));

        // The dashboard shows the plan: the caches ticked (safe), the duplicates not (review).
        SuggestedPlanCard* card = app.mainWindow().findChild<SuggestedPlanCard*>();
        QVERIFY(card);
        // The result is kept rather than asserted at once, so that a failure message lists the
        // plan items and the temporary items.
        const bool planShown = QTest::qWaitFor(
            [&] { return card->rows().size() == store.plan->size() && card->rows().size() >= 2; }, waitLimit);
        std::string lines;
        for (const PlanItem& item : store.plan.get()) lines += item.name + " (" + std::to_string(item.bytes) + ") ";
        for (const TempItem& item : store.scan->temporaryItems) lines += "| " + item.name + " " + std::to_string(item.bytes);
        QVERIFY2(planShown, lines.c_str());
        PlanRow* caches = nullptr;
        PlanRow* duplicates = nullptr;
        // Plan rows are found by their shown names.
        for (PlanRow* row : card->rows()) {
            if (row->item().name == "Application and browser caches") caches = row;
            if (row->item().name == "Duplicate files") duplicates = row;
        }
        QVERIFY(caches && duplicates);
        QVERIFY(caches->checkBox()->isChecked());
        QVERIFY(!duplicates->checkBox()->isChecked());
        // Clicking the box puts the duplicates into the plan, next to the caches that were already
        // ticked.
        QTest::mouseClick(duplicates->checkBox(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return duplicates->checkBox()->isChecked(); }, waitLimit));

        // A snapshot of every file before the cleanup, to compare against afterwards.
        const std::map<QString, FileState> before = filesBelow(fixture.home());
        QTest::mouseClick(card->approveButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return sheetStep<ConfirmStep>(app) != nullptr; }, waitLimit));
        // The confirm step's button runs the cleanup.
        QTest::mouseClick(sheetStep<ConfirmStep>(app)->cleanNowButton(), Qt::LeftButton);

        // The summary, once the store has measured the space freed.
        QVERIFY(QTest::qWaitFor([&] { return sheetStep<SummaryStep>(app) && store.lastFreedOnDisk->has_value(); },
                                waitLimit));
        QCoreApplication::processEvents();
        SummaryStep* summary = sheetStep<SummaryStep>(app);
        QVERIFY(store.finishedCleanup->has_value());
        // Copied, so the wait below can tell when the store's last outcome changes from it.
        const CleanupOutcome outcome = store.finishedCleanup.get()->outcome;
        QVERIFY(store.finishedCleanup.get()->usedTrash);
        QCOMPARE(outcome.failures, std::vector<std::string>{});
        // The two cache folders' contents removed, one copy moved to the Trash.
        QCOMPARE(outcome.itemsRemoved, int64_t{3});
        QCOMPARE(outcome.itemsTrashed, int64_t{1});
        // At least one photo copy and the two cache files: 5,200,000 + 2,100,000 = 7,300,000
        // bytes.
        QVERIFY(outcome.bytesFreed >= 5'200'000 + 2'100'000);
        const SummaryFacts facts = summary->facts();
        // The headline must be built from the same facts the step holds.
        QCOMPARE(summary->headline()->text(), QString::fromStdString(summaryHeadline(facts)));
        // The second tile shows the freed bytes scaled by the store's size scale.
        QCOMPARE(summary->shownTiles()[1],
                 (SummaryTile{"Removed", formatBytes(scaledBytes(outcome.bytesFreed, store.sizeScale()))}));
        QCOMPARE(summary->note()->text(), QString::fromStdString(summaryNote(facts)));
        // The caches were deleted and the copy went to the Trash: the note tells both.
        QCOMPARE(summary->note()->text(), QStringLiteral("The items in the Trash take their space until it is emptied; "
                                                         "the others were removed from the disk."));
        QVERIFY(summary->emptyTrashButton()->isVisibleTo(summary));

        // On disk: the caches emptied (their folder stays), one copy in the Trash, the rest as it was.
        const std::map<QString, FileState> after = filesBelow(fixture.home());
        const QString home = fixture.home();
        // Which copy is kept is left to the cleanup, so the test finds out which one stayed.
        const bool keptFirst = after.contains(home + "/Documents/photo.raw");
        const QString moved = home + (keptFirst ? "/Documents/old/photo.raw" : "/Documents/photo.raw");
        // Exactly one of the two copies remains in place.
        QVERIFY(keptFirst != after.contains(home + "/Documents/old/photo.raw"));
        QVERIFY(QDir(home + "/.cache").exists());
        QCOMPARE(QDir(home + "/.cache").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{});
        // The copy in the Trash has the same size and time as the copy that was moved.
        QCOMPARE(after.at(fixture.trashFiles() + "/photo.raw"), before.at(moved));
        // A file from before may be missing only if it was the moved copy or a cache file; every
        // other file must be unchanged.
        for (const auto& [path, state] : before) {
            if (path == moved || path.startsWith(home + "/.cache/")) {
                QVERIFY2(!after.contains(path), qPrintable(path));
                continue;
            }
            QVERIFY2(after.contains(path) && after.at(path) == state, qPrintable(path));
        }
        // No new file may appear outside the Trash.
        for (const auto& [path, state] : after)
            QVERIFY2(before.contains(path) || path.startsWith(home + "/.local/share/Trash/"), qPrintable(path));

        // "Empty Trash" empties it, and the summary then tells what that freed.
        const int64_t trashBefore = store.scan->trashBytes;
        QVERIFY(trashBefore >= 5'200'000);
        QTest::mouseClick(summary->emptyTrashButton(), Qt::LeftButton);
        // The store's last outcome changing away from the cleanup's outcome marks the end of the
        // Trash emptying.
        QVERIFY(QTest::qWaitFor([&] { return store.lastOutcome.get() != std::optional<CleanupOutcome>(outcome); },
                                waitLimit));
        // Two passes let the updates queued during the first pass also run before the summary is
        // checked.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(QDir(fixture.trashFiles()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{});
        QVERIFY(summary->headline()->text().endsWith(QStringLiteral(" freed by emptying the Trash")));
        QCOMPARE(summary->headline()->text(),
                 QString::fromStdString(formatBytes(store.lastOutcome.get()->bytesFreed)) +
                     QStringLiteral(" freed by emptying the Trash"));
        QVERIFY(!summary->note()->text().contains(QStringLiteral("Trash, so the disk has not shrunk")));
        // After emptying, the store's scan counts no bytes in the Trash.
        QCOMPARE(store.scan->trashBytes, int64_t{0});
        QVERIFY(!summary->emptyTrashButton()->isVisibleTo(summary));
        // What remains is only files that were there after the cleanup, and none of them in the
        // Trash.
        for (const auto& [path, state] : filesBelow(home))
            QVERIFY2(after.contains(path) && !path.startsWith(home + "/.local/share/Trash/"), qPrintable(path));

        QTest::mouseClick(summary->doneButton(), Qt::LeftButton);
        // Done ends the cleanup, leaving no cleanup phase.
        QCOMPARE(store.cleanupPhase.get(), std::optional<CleanupPhase>());
    }
};

SPANWELL_UI_TEST(CleanupRoadTest)
#include "CleanupRoadTest.moc"
