/*
 * Checks the detail pane in two layers. The first is the pure functions that turn store state into
 * subtitle, placeholder and counter text. The second is the DetailView widget, which swaps between
 * a placeholder and the chosen screen's view. Each widget case builds its own ShellHarness,
 * changes its store, and calls ShellHarness::deliver so the view reacts before the assertions run.
 * Time rules are checked against the fixed now, so expected clock times and ages hold on any
 * machine.
 */
#include <QSignalSpy>
#include <QTest>

#include "app/DetailLook.h"
#include "app/DetailView.h"
#include "app/ScanPlaceholderLook.h"
#include "app/ScanPlaceholder.h"
#include "app/ScanProgressBar.h"
#include "app/ShellHarness.h"
#include "app/TableRow.h"
#include "app/TestRegistry.h"
#include "app/components/ActionButton.h"
#include "app/components/LinearProgress.h"
#include "app/components/SegmentedControl.h"
#include "app/components/ToneLabel.h"
#include "app/components/UnavailableView.h"
#include "platform/CurrentLocale.h"

using namespace spanwell;
using namespace spanwell::testing;

namespace {

// 2024-03-05 15:42 in New York.
const Date now = Date::fromUnix(1709671320.0);

// Fixed counters make the derived text predictable: 48,213 folders prints as 48K folders and
// 1,500,000 bytes as 1.5 MB measured. Only the stage, path and fraction vary between calls.
ScanProgress progress(std::string stage, std::string path, double fraction = 0) {
    ScanProgress p;
    p.stage = std::move(stage);
    p.currentPath = std::move(path);
    p.directoriesVisited = 48'213;
    p.bytesMeasured = 1'500'000;
    p.fraction = fraction;
    return p;
}

}  // namespace

class DetailViewTest : public QObject {
    Q_OBJECT
private slots:
    void theSubtitleTakesTheFirstRuleThatApplies() {
        // Three hours back from 15:42 gives the age 3 hours ago and the time 12:42 PM. Thirty
        // hours back lands on the previous day at 9:42 AM, which is still shown as a time only.
        const Date earlier = now.adding(-3 * 3600);
        const Date yesterday = now.adding(-30 * 3600);
        // The first matching rule wins. A running scan over a restored snapshot shows the
        // snapshot's age. A running scan without one shows its stage, and its path when there is
        // one. Any other state with a result shows the file count and scan time, and with no
        // result it shows No scan yet.
        const struct {
            const char* name;
            bool hasScanned, isSnapshot;
            ScanState state;
            Date scannedAt;
            std::string subtitle;
        } cases[] = {
            {"nothing yet", false, false, ScanState::idle(), now, "No scan yet"},
            {"first scan, fraction 0", false, false, ScanState::running(progress("Starting", "")), now, "Starting"},
            {"running with a path", true, false, ScanState::running(progress("Walking the filesystem", "~/src")), now,
             "Walking the filesystem \u00B7 ~/src"},
            {"restored, refreshing", true, true, ScanState::running(progress("Checking for changes", "~/a")), earlier,
             "Disk \u00B7 showing scan from 3 hours ago \u00B7 refreshing\u2026"},
            {"restored within the minute", true, true, ScanState::running(progress("Checking for changes", "~/a")),
             now.adding(-59), "Disk \u00B7 showing scan from just now \u00B7 refreshing\u2026"},
            {"restored from this very second", true, true, ScanState::running(progress("Checking", "~/a")), now,
             "Disk \u00B7 showing scan from just now \u00B7 refreshing\u2026"},
            {"restored from ahead of the clock", true, true, ScanState::running(progress("Checking", "~/a")),
             now.adding(120), "Disk \u00B7 showing scan from just now \u00B7 refreshing\u2026"},
            {"restored a minute ago", true, true, ScanState::running(progress("Checking", "~/a")), now.adding(-60),
             "Disk \u00B7 showing scan from 1 minute ago \u00B7 refreshing\u2026"},
            {"restored, not refreshing", true, true, ScanState::idle(), earlier,
             "Disk \u00B7 3 files \u00B7 scanned 12:42\u202FPM"},
            {"another day: the time only", true, false, ScanState::idle(), yesterday,
             "Disk \u00B7 3 files \u00B7 scanned 9:42\u202FAM"},
            {"failed over a result", true, false, ScanState::failed("boom", "retry"), earlier,
             "Disk \u00B7 3 files \u00B7 scanned 12:42\u202FPM"},
            {"cancelled over a result", true, false, ScanState::cancelled(), earlier,
             "Disk \u00B7 3 files \u00B7 scanned 12:42\u202FPM"},
            {"failed before any result", false, false, ScanState::failed("boom", std::nullopt), now, "No scan yet"},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            // A fresh harness per row keeps one row's scan and state from leaking into the next.
            ShellHarness harness;
            OstrelStore& store = harness.store();
            if (c.hasScanned) {
                ScanResult scan = harness.result(3);
                scan.scannedAt = c.scannedAt;
                // The snapshot flag marks the result as restored, which is what switches a running
                // scan's subtitle to the age form.
                store.applyScan(std::move(scan), c.isSnapshot);
            }
            store.scanState.set(c.state);
            // The clock is passed in rather than read, which lets the rows pin exact ages: 59 s
            // back reads just now, 60 s reads 1 minute ago, and 120 s ahead also reads just now.
            QVERIFY2(scanSubtitle(store, now) == c.subtitle, c.name);
        }
    }

    void thePlaceholderFollowsTheScanState() {
        using Kind = PlaceholderContent::Kind;
        // Only failed states carry a recovery line, and only a running state with a known fraction
        // carries a fraction. A running state with an empty path yields a single space, not an
        // empty string.
        const struct {
            const char* name;
            ScanState state;
            Kind kind;
            std::string title, description, action;
            std::optional<std::string> recovery;
            std::optional<double> fraction;
            std::string path;
        } cases[] = {
            {"idle", ScanState::idle(), Kind::idle, "No scan yet",
             "Spanwell measures your home folder, applications and system caches.", "Scan This Computer", {}, {}, ""},
            {"cancelled", ScanState::cancelled(), Kind::cancelled, "Scan cancelled",
             "Nothing was measured. Start again when you are ready.", "Scan This Computer", {}, {}, ""},
            {"failed with a suggestion", ScanState::failed("Out of memory", "Exclude folders"), Kind::failed,
             "Scan stopped", "Out of memory", "Try Again", "Exclude folders", {}, ""},
            {"failed alone", ScanState::failed("Out of memory", std::nullopt), Kind::failed, "Scan stopped",
             "Out of memory", "Try Again", {}, {}, ""},
            {"starting: no share yet, no path", ScanState::running(progress("Starting", "")), Kind::progress, "", "",
             "", {}, {}, " "},
            {"a share known", ScanState::running(progress("Walking the filesystem", "~/src", 0.25)), Kind::progress,
             "", "", "", {}, 0.25, "~/src"},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            const PlaceholderContent content = placeholderContent(c.state);
            QVERIFY2(content.kind == c.kind, c.name);
            QVERIFY2(content.title == c.title, c.name);
            QVERIFY2(content.description == c.description, c.name);
            QVERIFY2(content.actionTitle == c.action, c.name);
            QVERIFY2(content.recovery == c.recovery, c.name);
            QVERIFY2(content.fraction == c.fraction, c.name);
            QVERIFY2(content.path == c.path, c.name);
        }
        QCOMPARE(scanCountersText(progress("s", "")), std::string("48K folders \u00B7 1.5 MB measured"));
        // folderCountText is the first half of scanCountersText, and it is the part the slim bar's
        // count label shows.
        QCOMPARE(folderCountText(progress("s", "")), std::string("48K folders"));
    }

    // The chosen screen is made, hidden, in the turn after the first paint;
    // the first result then shows that very view. Not before the first paint,
    // and not at all once a result exists.
    void theChosenScreenIsMadeAfterTheFirstPaintWhileThePlaceholderStands() {
        // Both passes prepare the report view. They differ only in whether report is still the
        // chosen screen when the first result lands, which decides whether the prepared widget is
        // the one shown.
        for (const bool chosenAgain : {true, false}) {
            ShellHarness harness;
            harness.store().screen.set(Screen::report);
            DetailView view(harness.context(), harness.screens);
            view.resize(900, 600);
            // Nothing is prepared before the view is shown, because preparation waits for the
            // first paint.
            QVERIFY(!view.preparedView());
            view.show();
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            QVERIFY(view.showsPlaceholder());
            // Preparation happens in a later event-loop turn, so it is polled for, up to five
            // seconds.
            QVERIFY(QTest::qWaitFor([&] { return view.preparedView() != nullptr; }, 5'000));
            QWidget* prepared = view.preparedView();
            QVERIFY(view.showsPlaceholder());
            QVERIFY(!prepared->isVisible());

            if (!chosenAgain) harness.store().screen.set(Screen::dashboard);
            harness.store().applyScan(harness.result(3), false);
            ShellHarness::deliver();
            QVERIFY(!view.showsPlaceholder());
            // Once a result is shown, the prepared slot is empty either way; a view prepared for a
            // screen no longer chosen is not used.
            QVERIFY(!view.preparedView());
            QCOMPARE(view.screenView() == prepared, chosenAgain);
            QCOMPARE(view.shownScreen(), std::optional(chosenAgain ? Screen::report : Screen::dashboard));
        }

        // With a result before the first paint nothing is made ahead.
        ShellHarness harness;
        harness.store().applyScan(harness.result(3), true);
        DetailView view(harness.context(), harness.screens);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Lets any work queued after the paint run, so the check below would catch a view prepared
        // late.
        QCoreApplication::processEvents();
        QVERIFY(!view.preparedView());
        // No screen was chosen in this harness, so the dashboard is shown.
        QCOMPARE(view.shownScreen(), std::optional(Screen::dashboard));
    }

    void thePlaceholderStandsBeforeAnyResultWhateverTheScreen() {
        ShellHarness harness;
        harness.store().screen.set(Screen::report);
        DetailView view(harness.context(), harness.screens);
        // The view is never shown here, yet the choice of placeholder is already made from the
        // store at construction.
        QVERIFY(view.showsPlaceholder());
        // The title follows the chosen screen even while the placeholder covers it.
        QCOMPARE(view.title(), QStringLiteral("Performance Report"));
        QCOMPARE(view.placeholder()->kind(), PlaceholderContent::Kind::idle);
        QVERIFY(!view.shownScreen());

        // The placeholder's button starts the scan; its progress shows in the placeholder, not the bar.
        QTest::mouseClick(view.placeholder()->scanButton(), Qt::LeftButton);
        ShellHarness::deliver();
        QCOMPARE(view.placeholder()->kind(), PlaceholderContent::Kind::progress);
        // The scan has just started with no fraction yet, so the placeholder's bar runs
        // indeterminate.
        QVERIFY(view.placeholder()->progress()->isIndeterminate());
        QCOMPARE(view.placeholder()->stageLabel()->text(), QStringLiteral("Starting"));
        // isVisibleTo is used because the view itself is never shown, which would make isVisible
        // false for every child.
        QVERIFY(view.progressBar()->isHidden());
        QVERIFY(view.stopButton()->isVisibleTo(&view));
        QVERIFY(!view.rescanButton()->isVisibleTo(&view));

        QTest::mouseClick(view.placeholder()->stopButton(), Qt::LeftButton);
        ShellHarness::deliver();
        // Stopping a first scan leads to the cancelled placeholder, not the idle one, though it
        // offers the same start button.
        QCOMPARE(view.placeholder()->kind(), PlaceholderContent::Kind::cancelled);
        QCOMPARE(view.placeholder()->stateView()->title(), QStringLiteral("Scan cancelled"));
        QCOMPARE(view.placeholder()->scanButton()->text(), QStringLiteral("Scan This Computer"));
    }

    void aScanOverAResultShowsTheSlimBar() {
        ShellHarness harness;
        OstrelStore& store = harness.store();
        // A restored result is enough to show the dashboard; the slim bar stays hidden until a
        // scan runs.
        store.applyScan(harness.result(3), true);
        DetailView view(harness.context(), harness.screens);
        QVERIFY(!view.showsPlaceholder());
        QCOMPARE(view.shownScreen(), std::optional<Screen>(Screen::dashboard));
        QVERIFY(view.progressBar()->isHidden());
        store.scanState.set(ScanState::running(progress("Walking the filesystem", "", 0.5)));
        ShellHarness::deliver();
        QVERIFY(!view.progressBar()->isHidden());
        QCOMPARE(view.progressBar()->stageLabel()->text(), QStringLiteral("Walking the filesystem"));
        // An empty current path leaves the bar's path label empty, unlike the placeholder, which
        // gets a single space.
        QCOMPARE(view.progressBar()->pathLabel()->text(), QString());
        QCOMPARE(view.progressBar()->countLabel()->text(), QStringLiteral("48K folders"));
        QCOMPARE(view.progressBar()->bar()->fraction(), std::optional<double>(0.5));
        // Here bottomBarProgress passes the running state's own progress through unchanged.
        QCOMPARE(bottomBarProgress(store), store.scanState->progress());
        store.scanState.set(ScanState::failed("boom", std::nullopt));
        ShellHarness::deliver();
        // A failure over a result hides the bar and brings back the rescan button, with the result
        // still shown.
        QVERIFY(view.progressBar()->isHidden());
        QVERIFY(view.rescanButton()->isVisibleTo(&view));
        QCOMPARE(scanAction(store.scanState.get()), ScanAction::rescan);
    }

    void aScreenIsMadeAnewEachTimeItIsShown() {
        ShellHarness harness;
        OstrelStore& store = harness.store();
        store.applyScan(harness.result(3), false);
        DetailView view(harness.context(), harness.screens);
        QPointer<QWidget> first = view.screenView();
        QCOMPARE(first->objectName(), QStringLiteral("placeholder-dashboard"));
        store.scanState.set(ScanState::running(progress("Walking", "")));
        ShellHarness::deliver();
        // A change to the scan state alone keeps the screen's existing view instead of rebuilding
        // it.
        QCOMPARE(view.screenView(), first.data());  // other changes keep the screen's view
        store.screen.set(Screen::largeFiles);
        ShellHarness::deliver();
        QCOMPARE(view.screenView()->objectName(), QStringLiteral("placeholder-largeFiles"));
        store.screen.set(Screen::dashboard);
        ShellHarness::deliver();
        // The replaced view goes through deferred deletion, so posted deletes are flushed before
        // the guard can read null. The dashboard view seen afterwards is therefore a new widget.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull());
        QCOMPARE(view.screenView()->objectName(), QStringLiteral("placeholder-dashboard"));
    }

    void theAppearancePickerWritesTheStoreAndFollowsIt() {
        ShellHarness harness;
        OstrelStore& store = harness.store();
        DetailView view(harness.context(), harness.screens);
        SegmentedControl* picker = view.appearancePicker();
        QCOMPARE(picker->labels(), (QStringList{"System", "Light", "Dark"}));
        // Three segments across 190 pixels are about 63 each, so the click at x = 170 below lands
        // in the third, Dark.
        QCOMPARE(picker->width(), 190);
        QCOMPARE(picker->currentIndex(), 0);
        QSignalSpy activated(picker, &SegmentedControl::activated);
        store.appearance.set(AppearancePreference::light);
        ShellHarness::deliver();
        QCOMPARE(picker->currentIndex(), 1);
        // Following the store sets the index without emitting activated, so nothing is written
        // back and no loop forms.
        QCOMPARE(activated.count(), 0);  // following the store writes nothing back
        // Pins the width that the click position was worked out against.
        picker->resize(190, picker->height());
        QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(170, picker->height() / 2));
        // The click writes the store at once, with no deliver needed.
        QCOMPARE(store.appearance.get(), AppearancePreference::dark);
        QCOMPARE(activated.count(), 1);
    }

    void theHeaderButtonsCallTheStore() {
        ShellHarness harness;
        OstrelStore& store = harness.store();
        store.applyScan(harness.result(3), false);
        DetailView view(harness.context(), harness.screens);
        QCOMPARE(view.rescanButton()->look(), ActionButton::Look::prominent);
        QCOMPARE(view.rescanButton()->symbol(), std::string("arrow.clockwise"));
        QCOMPARE(view.stopButton()->symbol(), std::string("stop.fill"));
        QTest::mouseClick(view.rescanButton(), Qt::LeftButton);
        // The rescan click starts the scan synchronously; deliver then lets the view react to the
        // running state before stop is clicked.
        QVERIFY(store.scanState->isRunning());
        ShellHarness::deliver();
        QTest::mouseClick(view.stopButton(), Qt::LeftButton);
        // Stop cancels the store's running scan at once, with no deliver needed.
        QVERIFY(store.scanState->isCancelled());
    }
};

SPANWELL_UI_TEST(DetailViewTest)
#include "DetailViewTest.moc"
