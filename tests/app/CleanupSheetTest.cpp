/*
 * Drives the real cleanup sheet inside a shown MainWindow over a ShellHarness, with no real files
 * touched. SheetWorld stages plan items through the store. The tests step the harness by hand:
 * main-thread tasks, workers, then main-thread tasks again, and the main clock is advanced to
 * trigger the store's disk measurement. Clicks and keys move the store's cleanupPhase, and each
 * phase swaps the sheet's content between ConfirmStep, ProgressStep and SummaryStep, which the
 * tests then read. sheetFits checks after each change that the sheet takes exactly the height its
 * step asks for and that nothing is clipped.
 */
#include <QMessageBox>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include "app/sheet/CleanupSheetHost.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "app/ShellHarness.h"
#include "app/TableRow.h"
#include "app/TestRegistry.h"
#include "app/components/ActionButton.h"
#include "app/components/LinearProgress.h"
#include "app/components/MetricValue.h"
#include "app/components/ToneLabel.h"
#include "app/sheet/CleanupSheet.h"
#include "app/sheet/ConfirmStep.h"
#include "app/sheet/ProgressStep.h"
#include "app/sheet/SummaryStep.h"

using namespace spanwell;
using namespace spanwell::testing;

namespace {

// Each item gets a fresh random id, so many items can be selected together. The single
// deleteContents action makes every staged removal direct, which is why the notes say "Removed
// directly" even with the Trash on.
PlanItem planItem(int64_t bytes) {
    PlanItem item;
    item.id = UUID::random();
    item.name = "Application and browser caches";
    item.detail = "~/.cache";
    item.bytes = bytes;
    item.risk = CleanupRisk::safe;
    item.action = PlanAction::deleteContents({FileURL("/nowhere/.cache")});
    return item;
}

// A main window over a harness whose sheet is the real one.
struct SheetWorld {
    // The window is shown so that visibility and geometry checks see real layouts.
    SheetWorld() {
        window = std::make_unique<MainWindow>(harness.context(), harness.screens);
        window->show();
    }

    // Stages one plan item of `bytes` from the dashboard and lets the sheet open.
    void stage(int64_t bytes) {
        // The order matters: the plan first, then a selection whose ids match its items, then the
        // dashboard screen. Only then does prepareCleanup run. deliver lets the sheet react to the
        // new phase.
        OstrelStore& s = harness.store();
        const PlanItem item = planItem(bytes);
        s.plan.set({item});
        s.selectedPlanItems.set({item.id});
        s.screen.set(Screen::dashboard);
        s.prepareCleanup();
        ShellHarness::deliver();
    }

    // Runs the cleanup's worker and what it hands back to the main thread.
    void finishRun() {
        // The first pass runs what the main thread has queued, the workers then do their jobs, and
        // the second pass handles what they handed back. deliver then brings the widgets up to
        // date.
        harness.main.runPending();
        harness.workers.runAll();
        harness.main.runPending();
        ShellHarness::deliver();
    }

    template <class Step>
    Step* step() {
        // Returns nullptr when there is no sheet or when the shown step is another type, so
        // QVERIFY(step<X>()) checks which step is up.
        CleanupSheetHost* sheet = window->rootView()->sheet();
        return sheet ? qobject_cast<Step*>(sheet->content()) : nullptr;
    }

    OstrelStore& store() { return harness.store(); }

    // Once the layouts have done what the last change asked: the sheet is
    // shown, exactly as high as its step asks, and no part of the step has
    // less than the height it needs.
    bool sheetFits() {
        // Posted layout requests are flushed first; otherwise the heights read below would predate
        // the last change.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        CleanupSheetHost* sheet = window->rootView()->sheet();
        QWidget* content = sheet ? sheet->content() : nullptr;
        if (!content || !sheet->isVisible()) return false;
        // A step with wrapped text asks for the height its width gives.
        const int asked = content->hasHeightForWidth() ? content->heightForWidth(content->width())
                                                       : content->sizeHint().height();
        // The check is exact equality: the step must equal what it asks for, and the sheet must
        // equal the step, so any slack or clipping fails.
        if (content->height() != asked || sheet->height() != content->height()) {
            qWarning("the step is %d high and asks for %d; the sheet is %d high", content->height(), asked,
                     sheet->height());
            return false;
        }
        // (Lists scroll what does not fit in their fixed height.)
        const auto inList = [content](QWidget* part) {
            for (QWidget* w = part; w && w != content; w = w->parentWidget())
                if (qobject_cast<QAbstractScrollArea*>(w)) return true;
            return false;
        };
        for (QWidget* part : content->findChildren<QWidget*>())
            if (part->isVisibleTo(content) && !inList(part) && part->height() < part->minimumSizeHint().height()) {
                qWarning("a %s is cut", part->metaObject()->className());
                return false;
            }
        // The figures and the buttons lie whole inside the sheet.
        QList<QWidget*> whole;
        for (auto* figure : content->findChildren<MetricValue*>()) whole << figure;
        for (auto* button : content->findChildren<ActionButton*>()) whole << button;
        // Each part's rectangle is mapped into the sheet's coordinates, so a figure or button is
        // reported even when it sticks out by one pixel.
        for (QWidget* part : whole)
            if (part->isVisibleTo(content) &&
                !sheet->rect().contains(QRect(part->mapTo(sheet, QPoint(0, 0)), part->size()))) {
                qWarning("a %s reaches out of the sheet", part->metaObject()->className());
                return false;
            }
        return true;
    }

    // The harness is declared before the window, so the window is destroyed first, while the
    // harness's context it was built from still exists.
    ShellHarness harness;
    std::unique_ptr<MainWindow> window;
};

}  // namespace

class CleanupSheetTest : public QObject {
    Q_OBJECT
private slots:
    // A run with the Trash off, 3 MB and 12 items, followed through every phase. The confirm step
    // is 540 wide and its row list is at most 250 high.
    void theSheetFollowsThePhaseThroughEveryStep() {
        SheetWorld world;
        world.harness.nextCleanup.bytesFreed = 3'000'000;
        world.harness.nextCleanup.itemsRemoved = 12;
        world.harness.settings().set("useTrash", false);
        world.stage(3'000'000);

        ConfirmStep* confirm = world.step<ConfirmStep>();
        QVERIFY(confirm);
        QCOMPARE(confirm->width(), 540);
        QCOMPARE(confirm->title()->text(), QStringLiteral("Remove 3 MB?"));
        QVERIFY(confirm->explanation()->text().startsWith(QStringLiteral("These items are removed immediately")));
        QVERIFY(confirm->rowList()->height() <= 250);

        // The click moves the phase to running at once, but the progress step only appears after
        // deliver, starting with "Preparing…" and 0%.
        QTest::mouseClick(confirm->cleanNowButton(), Qt::LeftButton);
        QCOMPARE(world.store().cleanupPhase.get(), std::optional<CleanupPhase>(CleanupPhase::running));
        ShellHarness::deliver();
        ProgressStep* progress = world.step<ProgressStep>();
        QVERIFY(progress);
        QCOMPARE(progress->stage()->text(), QStringLiteral("Preparing\u2026"));
        QCOMPARE(progress->percent()->text(), QStringLiteral("0% \u2014 this can take a while for large caches"));

        // The run finishes before any measurement, so the summary shows the item count, the
        // "measuring" note and only two tiles.
        world.finishRun();
        QCOMPARE(world.store().cleanupPhase.get(), std::optional<CleanupPhase>(CleanupPhase::finished));
        SummaryStep* summary = world.step<SummaryStep>();
        QVERIFY(summary);
        QCOMPARE(world.harness.cleanupsRun, 1);
        // Before the measurement: the provisional texts, no "Freed on disk".
        QCOMPARE(summary->headline()->text(), QStringLiteral("12 items removed"));
        QCOMPARE(summary->note()->text(), QStringLiteral("Measuring how much space was freed\u2026"));
        QCOMPARE(summary->shownTiles().size(), size_t{2});
        QVERIFY(!summary->emptyTrashButton()->isVisibleTo(summary));

        // Two seconds later the store has measured the space.
        world.harness.main.advance(std::chrono::seconds(2));
        world.finishRun();
        // Nothing was gained on this volume: the headline stays, the note and a tile say it was measured.
        QCOMPARE(world.store().lastFreedOnDisk.get(), std::optional<int64_t>(0));
        QCOMPARE(summary->shownTiles().front(), (SummaryTile{"Freed on disk", "Zero KB"}));
        QCOMPARE(summary->headline()->text(), QStringLiteral("12 items removed"));
        QCOMPARE(summary->note()->text(), QStringLiteral("Space freed on the disk, measured before and after."));

        // Done clears the phase to empty, and the sheet hides only after deliver.
        QTest::mouseClick(summary->doneButton(), Qt::LeftButton);
        QCOMPARE(world.store().cleanupPhase.get(), std::optional<CleanupPhase>());
        ShellHarness::deliver();
        QVERIFY(!world.window->rootView()->sheet()->isVisible());
    }

    // takeEvents first drains earlier events, so the comparison below sees only the close. Escape
    // while confirming closes the sheet and logs the phase. While running, Escape changes nothing.
    void escapeClosesThroughTheStoreOnlyWhileNothingRuns() {
        SheetWorld world;
        world.stage(1'000);
        QVERIFY(world.step<ConfirmStep>());
        world.harness.takeEvents();
        QTest::keyClick(world.window->rootView()->sheet(), Qt::Key_Escape);
        QCOMPARE(world.store().cleanupPhase.get(), std::optional<CleanupPhase>());
        QCOMPARE(world.harness.takeEvents(), std::vector<std::string>{"cleanup_sheet_closed phase=confirming"});
        ShellHarness::deliver();
        QVERIFY(!world.window->rootView()->sheet()->isVisible());
        QCOMPARE(world.harness.cleanupsRun, 0);

        world.stage(1'000);
        QTest::mouseClick(world.step<ConfirmStep>()->cleanNowButton(), Qt::LeftButton);
        ShellHarness::deliver();
        QVERIFY(world.step<ProgressStep>());
        QTest::keyClick(world.window->rootView()->sheet(), Qt::Key_Escape);
        ShellHarness::deliver();
        QCOMPARE(world.store().cleanupPhase.get(), std::optional<CleanupPhase>(CleanupPhase::running));
        QVERIFY(world.step<ProgressStep>());

        // "Stop" only asks the run to stop; the sheet stays until it returns.
        QTest::mouseClick(world.step<ProgressStep>()->stopButton(), Qt::LeftButton);
        // Stop only marks the token as stopped. The phase stays running until the worker returns
        // through finishRun, and only then does the summary show.
        QVERIFY(world.store().cleanupToken.get()->isStopped());
        QCOMPARE(world.store().cleanupPhase.get(), std::optional<CleanupPhase>(CleanupPhase::running));
        world.finishRun();
        QVERIFY(world.step<SummaryStep>());

        // "Cancel" closes through the store as well.
        world.store().closeCleanupSheet();
        world.finishRun();
        world.stage(1'000);
        QTest::mouseClick(world.step<ConfirmStep>()->cancelButton(), Qt::LeftButton);
        QCOMPARE(world.store().cleanupPhase.get(), std::optional<CleanupPhase>());
    }

    // The sheet was closed while its cleaner worked: a new confirmation says
    // that the earlier cleanup is still finishing, and "Clean Now" waits for it.
    void cleanNowWaitsForACleanerStillAtWork() {
        // Only the main thread runs after the click, so the worker is still in flight when the
        // sheet closes. The new confirm must keep Clean Now disabled, and a click on it runs
        // nothing.
        SheetWorld world;
        world.stage(1'000);
        QTest::mouseClick(world.step<ConfirmStep>()->cleanNowButton(), Qt::LeftButton);
        world.harness.main.runPending();
        world.store().closeCleanupSheet();
        ShellHarness::deliver();
        world.stage(1'000);
        ConfirmStep* confirm = world.step<ConfirmStep>();
        QVERIFY(confirm);
        QVERIFY(!confirm->cleanNowButton()->isEnabled());
        QCOMPARE(confirm->note()->text(),
                 QStringLiteral("An earlier cleanup is still finishing. Clean Now is ready when it ends."));
        QTest::mouseClick(confirm->cleanNowButton(), Qt::LeftButton);
        QCOMPARE(world.harness.cleanupsRun, 0);

        world.finishRun();  // the earlier cleaner returns
        // The same ConfirmStep instance stays up once the earlier cleaner returns, and only its
        // button and note change. The count reaches 2 because the earlier run and the new one both
        // finish.
        QCOMPARE(world.step<ConfirmStep>(), confirm);
        QVERIFY(confirm->cleanNowButton()->isEnabled());
        // The staged caches are emptied directly, whatever the Trash switch says.
        QCOMPARE(confirm->note()->text(), QStringLiteral("Removed directly, not moved to the Trash"));
        QTest::mouseClick(confirm->cleanNowButton(), Qt::LeftButton);
        world.finishRun();
        QCOMPARE(world.harness.cleanupsRun, 2);
    }

    // Each row builds a fresh SheetWorld, so the confirmLarge setting cannot leak between rows. It
    // is set before staging. While the second dialog is open, the phase stays confirming.
    void largeRemovalsAreConfirmedTwice() {
        const struct {
            const char* name;
            int64_t bytes;
            bool confirmLarge;
            bool asks;
        } cases[] = {
            {"exactly 5 GB", 5'000'000'000, true, true},
            {"just below", 4'999'999'999, true, false},
            {"asking switched off", 9'000'000'000, false, false},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            SheetWorld world;
            world.harness.settings().set("confirmLarge", c.confirmLarge);
            world.stage(c.bytes);
            ConfirmStep* confirm = world.step<ConfirmStep>();
            QTest::mouseClick(confirm->cleanNowButton(), Qt::LeftButton);
            QVERIFY2((confirm->secondConfirmation() != nullptr) == c.asks, c.name);
            QVERIFY2(world.store().cleanupPhase.get() ==
                         (c.asks ? CleanupPhase::confirming : CleanupPhase::running),
                     c.name);
        }

        // The dialog names the unscaled sum; the sheet's title the scaled one.
        SheetWorld world;
        // With a total of 100 GB and 50 GB free, 50 GB is in use; a measured 100 GB gives a scale
        // of 50/100 = 0.5. So 6 GB staged is titled 3 GB, while the dialog names the full 6 GB.
        ScanResult scan = world.harness.result(1);
        scan.volume.total = 100'000'000'000;
        scan.volume.free = 50'000'000'000;
        scan.measuredBytes = 100'000'000'000;  // twice the 50 GB in use: a scale of 0.5
        world.store().scan.set(scan);
        QCOMPARE(world.store().sizeScale(), 0.5);
        world.stage(6'000'000'000);
        ConfirmStep* confirm = world.step<ConfirmStep>();
        QCOMPARE(confirm->title()->text(), QStringLiteral("Remove 3 GB?"));
        QTest::mouseClick(confirm->cleanNowButton(), Qt::LeftButton);
        QMessageBox* dialog = confirm->secondConfirmation();
        QVERIFY(dialog);
        QCOMPARE(dialog->text(), QStringLiteral("Remove 6 GB?"));
        // "Cancel" only closes the dialog; "Remove" starts the cleanup.
        for (QAbstractButton* button : dialog->buttons())
            if (dialog->buttonRole(button) == QMessageBox::RejectRole) button->click();
        // Events are processed so the rejected dialog is gone before secondConfirmation() is
        // checked for null.
        QCoreApplication::processEvents();
        QVERIFY(!confirm->secondConfirmation());
        QCOMPARE(world.store().cleanupPhase.get(), std::optional<CleanupPhase>(CleanupPhase::confirming));
        QTest::mouseClick(confirm->cleanNowButton(), Qt::LeftButton);
        dialog = confirm->secondConfirmation();
        // The destructive button confirms and moves the phase straight to running.
        for (QAbstractButton* button : dialog->buttons())
            if (dialog->buttonRole(button) == QMessageBox::DestructiveRole) button->click();
        QCOMPARE(world.store().cleanupPhase.get(), std::optional<CleanupPhase>(CleanupPhase::running));
    }

    // The Trash's size from before the cleanup is never shown as what it holds now.
    void theSummaryNamesTheTrashOnlyOnceItWasMeasured() {
        // The Trash holds 3 MB before the run and 328 MB after it (3 + 325). The Trash text stays
        // hidden until the 2 s measurement, and then shows the measured 328 MB rather than the
        // scan's 3 MB.
        SheetWorld world;
        world.harness.nextCleanup.bytesFreed = 325'000'000;
        world.harness.nextCleanup.itemsRemoved = 2;
        world.harness.nextCleanup.itemsTrashed = 2;
        world.harness.nextCleanup.bytesTrashed = 325'000'000;
        world.harness.settings().set("useTrash", true);
        ScanResult scan = world.harness.result(1);
        scan.trashBytes = 3'000'000;
        world.store().scan.set(scan);
        world.harness.trashSize = 328'000'000;
        world.stage(325'000'000);
        QTest::mouseClick(world.step<ConfirmStep>()->cleanNowButton(), Qt::LeftButton);
        world.finishRun();
        SummaryStep* summary = world.step<SummaryStep>();
        QVERIFY(summary);
        QVERIFY(!summary->trashText()->isVisibleTo(summary));
        QVERIFY(!summary->emptyTrashButton()->isVisibleTo(summary));
        world.harness.main.advance(std::chrono::seconds(2));
        world.finishRun();
        QVERIFY(summary->trashText()->isVisibleTo(summary));
        QCOMPARE(summary->trashText()->text(), QStringLiteral("The Trash now holds 328 MB."));
    }

    void theSummaryTellsWhatEmptyingTheTrashFreed() {
        // The cleanup moves 2 GB of 3 items to the Trash. The later emptying reports its own 2.4
        // GB of 9 items, which the summary must then show instead.
        SheetWorld world;
        world.harness.nextCleanup.bytesFreed = 2'000'000'000;
        world.harness.nextCleanup.itemsRemoved = 3;
        world.harness.nextCleanup.itemsTrashed = 3;
        world.harness.nextCleanup.bytesTrashed = 2'000'000'000;
        world.harness.nextEmptying.bytesFreed = 2'400'000'000;
        world.harness.nextEmptying.itemsRemoved = 9;
        world.harness.settings().set("useTrash", true);
        ScanResult scan = world.harness.result(1);
        scan.trashBytes = 2'400'000'000;
        world.store().scan.set(scan);
        world.stage(2'000'000'000);
        QTest::mouseClick(world.step<ConfirmStep>()->cleanNowButton(), Qt::LeftButton);
        world.finishRun();
        // Measured: everything went to the Trash, so nothing was freed on disk.
        world.harness.main.advance(std::chrono::seconds(2));
        world.finishRun();
        SummaryStep* summary = world.step<SummaryStep>();
        QVERIFY(summary);
        QCOMPARE(summary->shownTiles().front(), (SummaryTile{"Freed on disk", "Zero KB"}));
        QCOMPARE(summary->headline()->text(), QStringLiteral("2 GB moved to the Trash"));
        QCOMPARE(summary->note()->text(),
                 QStringLiteral("Items are in the Trash, so the disk has not shrunk yet. Emptying it reclaims the space."));
        QVERIFY(summary->emptyTrashButton()->isVisibleTo(summary));
        QCOMPARE(summary->trashText()->text(), QStringLiteral("The Trash now holds 2.4 GB."));

        // The button is disabled as soon as it is clicked; finishRun then runs the emptying, which
        // the harness counts once.
        QTest::mouseClick(summary->emptyTrashButton(), Qt::LeftButton);
        QVERIFY(!summary->emptyTrashButton()->isEnabled());  // one emptying at a time
        world.finishRun();
        QCOMPARE(world.harness.trashEmptied, 1);
        QCOMPARE(summary->headline()->text(), QStringLiteral("2.4 GB freed by emptying the Trash"));
        QCOMPARE(summary->note()->text(), QStringLiteral("The Trash was emptied, so its space is free on the disk again."));
        // The tiles tell the emptying too: no "Freed on disk" of the cleanup beside it.
        QCOMPARE(summary->shownTiles().front(), (SummaryTile{"Removed", "2.4 GB"}));
        QCOMPARE(summary->shownTiles().size(), size_t{2});
    }

    // Each step sizes the sheet to its own content, taller or shorter than the
    // step before it, and so does a step whose content grows.
    void theSheetTakesTheHeightOfTheStepItShows() {
        // Three failures give the summary a toggle that can grow it later, and the Trash is off so
        // the tiles follow the deleted path.
        SheetWorld world;
        world.harness.settings().set("useTrash", false);
        world.harness.nextCleanup.bytesFreed = 3'000'000;
        world.harness.nextCleanup.itemsRemoved = 12;
        for (int i = 0; i < 3; ++i) world.harness.nextCleanup.failures.push_back("~/locked/" + std::to_string(i));
        CleanupSheetHost* sheet = world.window->rootView()->sheet();

        // One row: a short confirmation, then a taller summary.
        world.stage(3'000'000);
        // The sheet is read again after staging, and its heights are then compared across steps on
        // this one host.
        sheet = world.window->rootView()->sheet();
        QVERIFY2(world.sheetFits(), "a short confirmation");
        const int shortConfirmation = sheet->height();
        QTest::mouseClick(world.step<ConfirmStep>()->cleanNowButton(), Qt::LeftButton);
        world.finishRun();
        SummaryStep* summary = world.step<SummaryStep>();
        QVERIFY(summary);
        QCOMPARE(summary->findChildren<MetricValue*>().size(), qsizetype{2});
        QVERIFY2(world.sheetFits(), "the summary");
        QVERIFY(sheet->height() > shortConfirmation);
        // The measurement adds a tile; the failures open below the tiles.
        world.harness.main.advance(std::chrono::seconds(2));
        world.finishRun();
        QCOMPARE(summary->shownTiles().size(), size_t{3});
        QVERIFY2(world.sheetFits(), "the measured summary");
        const int closed = sheet->height();
        summary->failuresToggle()->click();
        QVERIFY2(world.sheetFits(), "the summary with its failures open");
        QVERIFY(sheet->height() > closed);
        world.store().closeCleanupSheet();
        world.finishRun();

        // Many rows: a tall confirmation, then a short progress step.
        std::vector<PlanItem> items;
        // Twelve 250 KB items, all selected, make the row list and therefore the confirmation
        // taller than the one-row case.
        for (int i = 0; i < 12; ++i) items.push_back(planItem(250'000));
        world.store().plan.set(items);
        std::unordered_set<UUID> all;
        for (const PlanItem& item : items) {
            const TableRow tableRow(item, items);
            all.insert(item.id);
        }
        world.store().selectedPlanItems.set(all);
        world.store().prepareCleanup();
        ShellHarness::deliver();
        QVERIFY(world.step<ConfirmStep>());
        QVERIFY2(world.sheetFits(), "a tall confirmation");
        const int tallConfirmation = sheet->height();
        QVERIFY(tallConfirmation > shortConfirmation);
        QTest::mouseClick(world.step<ConfirmStep>()->cleanNowButton(), Qt::LeftButton);
        ShellHarness::deliver();
        QVERIFY(world.step<ProgressStep>());
        QVERIFY2(world.sheetFits(), "the progress");
        // The progress step has no row list, so the sheet must shrink back below the tall
        // confirmation.
        QVERIFY(sheet->height() < tallConfirmation);
    }

    // There are 120 failures with 300-character paths and a trailing invalid byte. The toggle
    // counts all of them, the list stays hidden until toggled, and once open it is at most 110
    // high with exactly 50 labels. The long paths must not widen the 540-wide sheet.
    void hundredsOfFailuresAreCountedAndTheFirst50Listed() {
        SheetWorld world;
        for (int i = 0; i < 120; ++i)
            world.harness.nextCleanup.failures.push_back("~/" + std::string(300, 'x') + "/" + std::to_string(i) + "\xff");
        world.stage(1'000);
        QTest::mouseClick(world.step<ConfirmStep>()->cleanNowButton(), Qt::LeftButton);
        world.finishRun();
        SummaryStep* summary = world.step<SummaryStep>();
        QVERIFY(summary->failuresToggle());
        QCOMPARE(summary->failuresToggle()->text(), QStringLiteral("120 items could not be removed"));
        QVERIFY(!summary->failureList()->isVisibleTo(summary));
        summary->failuresToggle()->click();
        QVERIFY(summary->failureList()->isVisibleTo(summary));
        QVERIFY(summary->failureList()->height() <= 110);
        QCOMPARE(summary->failureList()->widget()->findChildren<ToneLabel*>().size(), qsizetype{50});
        // The sheet keeps its width whatever the paths.
        QCOMPARE(summary->width(), 540);
    }
};

// The moc include must follow, because the Q_OBJECT class is declared in this .cpp file.
SPANWELL_UI_TEST(CleanupSheetTest)
#include "CleanupSheetTest.moc"
