// Quitting ends the application whatever is on screen: with a tray (where
// closing the main window only hides it), with the cleanup sheet open, and
// with a cleanup under way, which stops and is accounted for first; Ctrl+Q
// quits from every window.
#include <signal.h>

#include <QAbstractButton>
#include <QFile>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>

#include "app/AppFixture.h"
#include "app/MenuEntries.h"
#include "app/components/ActionButton.h"
#include "app/sheet/CleanupSheetHost.h"
#include "app/sheet/ConfirmStep.h"
#include "app/MainWindow.h"
#include "app/OstrelApp.h"
#include "app/RootView.h"
#include "app/ShellHarness.h"
#include "app/settings/SettingsWindow.h"
#include "app/TerminationSignals.h"
#include "app/TableRow.h"
#include "app/TestRegistry.h"
#include "app/tray/MenuBarPanel.h"
#include "app/tray/TrayIcon.h"
#include "scan/SnapshotStore.h"

using namespace spanwell;
using namespace spanwell::testing;

namespace {

// The ways of quitting that the tests drive: the main window's Quit entry, the tray panel's Quit
// button, and three termination signals raised at this process.
enum class Way { menu, panel, sigterm, sigint, sighup };

// Quits `app` the way a person or the session does.
void quitBy(Way way, OstrelApp& app) {
    switch (way) {
    case Way::menu: menuEntry(app.mainWindow(), "Quit")->trigger(); break;
    case Way::panel:
        // The panel is opened first, as a person would open it, before its Quit button is clicked.
        app.trayIcon()->openPanel();
        app.trayIcon()->panel()->actionButton(PanelAction::quit)->click();
        break;
    // Before quitting, the test installs quitOnTerminationSignals so that the raised signal is
    // expected to reach app.quit instead of the default action, which would end the test process.
    case Way::sigterm: ::raise(SIGTERM); break;
    case Way::sigint: ::raise(SIGINT); break;
    case Way::sighup: ::raise(SIGHUP); break;
    }
}

// Stages the cache folder of `home` from the dashboard's plan: the cleanup sheet opens.
void stageCaches(OstrelApp& app, const std::string& home, int64_t bytes = 2'000'000) {
    // The plan holds one safe item that deletes the contents of the home's .cache folder. The item
    // is selected and staged from the dashboard, and ShellHarness::deliver() runs last so callers
    // can check the sheet straight away.
    OstrelStore& store = app.store();
    PlanItem item;
    item.id = UUID::random();
    item.name = "Application and browser caches";
    item.bytes = bytes;
    item.risk = CleanupRisk::safe;
    item.action = PlanAction::deleteContents({FileURL(home + "/.cache")});
    store.plan.set({item});
    store.selectedPlanItems.set({item.id});
    store.screen.set(Screen::dashboard);
    store.prepareCleanup();
    ShellHarness::deliver();
}

bool sheetShown(OstrelApp& app) {
    // A missing host counts as a sheet not shown, so callers need no null check of their own.
    CleanupSheetHost* sheet = app.mainWindow().rootView()->sheet();
    return sheet && sheet->isVisible();
}

// A cleanup that works until it is told to stop, as the cleaner does between
// items, and then reports `outcome`: it empties the cache folder of the home.
struct CleanupUntilStopped {
    // The outcome names the cache folder as emptied, with 1,000,000 bytes and one item, so a test
    // can match lastOutcome against it exactly.
    explicit CleanupUntilStopped(const AppFixture& fixture) : caches(fixture.home().toStdString() + "/.cache") {
        outcome.bytesFreed = 1'000'000;
        outcome.itemsRemoved = 1;
        outcome.emptiedFolders = {caches};
    }

    OstrelApp& makeApp(AppFixture& fixture) {
        OstrelApp& app = fixture.makeApp([this](StorePorts& ports) {
            // The port ignores the plan, the staged items and the progress it is given. It records
            // that it started, polls the token in 5 ms steps, and records whether a stop arrived
            // before it returns the fixed outcome.
            ports.cleanup = [this](const std::vector<PlanAction>&, const std::vector<StagedItem>&,
                                   const CleanupToken& token, bool, const Cleaner::Progress&) {
                running = true;
                // The 60-second limit keeps a test whose stop never comes from hanging: the loop
                // ends, sawStop stays false, and the test fails instead.
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                while (!token.isStopped() && std::chrono::steady_clock::now() < giveUp)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                sawStop = token.isStopped();
                return outcome;
            };
        });
        // The scan lists the cache folder as a 2,000,000-byte temporary item, so the emptied
        // folder in the outcome has something to take out of the model.
        ScanResult scan = ScanResult::empty();
        scan.volume.name = "Disk";
        scan.temporaryItems = {TempItem{"Application and browser caches", {FileURL(caches)}, 2'000'000}};
        app.store().applyScan(scan, false);
        return app;
    }

    const std::string caches;
    CleanupOutcome outcome;
    // These flags are atomic because the test polls them while the cleanup port may still be
    // inside its loop.
    std::atomic<bool> running{false};
    std::atomic<bool> sawStop{false};
};

}  // namespace

class QuitTest : public QObject {
    Q_OBJECT
private slots:
    void everyWayOfQuittingEndsTheApplicationWithATrayAndWithTheSheetOpen() {
        const struct {
            const char* name;
            Way way;
        } ways[] = {
            {"File > Quit", Way::menu}, {"the panel's Quit", Way::panel}, {"SIGTERM", Way::sigterm},
            {"SIGINT", Way::sigint},    {"SIGHUP", Way::sighup},
        };
        // Each way runs twice, once without the cleanup sheet and once with it, and each run
        // builds a fresh fixture because quitting ends that app.
        for (const auto& w : ways) {
            const TableRow tableRow(w, ways);
            for (bool withSheet : {false, true}) {
                const QByteArray name = QByteArray(w.name) + (withSheet ? " with the sheet open" : "");
                AppFixture fixture(true);
                OstrelApp& app = fixture.makeApp();
                // Routes the signals to this run's app. Every iteration replaces the handler,
                // because the previous one captured an app whose fixture is gone.
                quitOnTerminationSignals([&app] { app.quit(); });
                QVERIFY2(app.trayIcon() && app.trayIcon()->icon()->isVisible(), name);
                app.mainWindow().show();
                if (withSheet) {
                    stageCaches(app, fixture.home().toStdString());
                    QVERIFY2(sheetShown(app), name);
                }
                // A status of 0 means the loop ended through the normal quit and not through some
                // other exit code.
                QVERIFY2(AppFixture::runEventLoop([&] { quitBy(w.way, app); }) == 0, name);
                QVERIFY2(app.isQuitting(), name);
                // The tray icon is checked on its own because a hidden main window alone would
                // leave it on screen.
                QVERIFY2(!app.trayIcon()->icon()->isVisible(), name);
                QVERIFY2(!app.mainWindow().isVisible() && !sheetShown(app), name);
            }
        }
        // Clears the handler so that nothing keeps the last destroyed app after this test.
        quitOnTerminationSignals({});
    }

    void quittingDuringACleanupStopsItAndAppliesWhatItDid() {
        AppFixture fixture(true);
        CleanupUntilStopped cleanup(fixture);
        OstrelApp& app = cleanup.makeApp(fixture);
        app.mainWindow().show();
        stageCaches(app, fixture.home().toStdString());
        QVERIFY(sheetShown(app));
        app.store().startCleanup(true);
        // Waits until the port is inside its loop, so the quit arrives while the run is under way.
        QTRY_VERIFY(cleanup.running);

        // A later launch asks for the window meanwhile.
        QCOMPARE(AppFixture::runEventLoop([&app] {
                     // Both calls are made before the loop turns, so the window request arrives
                     // while the stopped cleanup is still winding up.
                     app.quit();
                     app.openMainWindow();
                 }),
                 0);
        QVERIFY(cleanup.sawStop);
        // Nothing came back on screen while the run wound up.
        QVERIFY(!app.mainWindow().isVisible() && !sheetShown(app));
        // A phase of finished shows that the stopped run was wound up and not abandoned.
        QCOMPARE(app.store().cleanupPhase.get(), std::optional<CleanupPhase>(CleanupPhase::finished));
        // The run's outcome was applied: the sheet's summary has it, the
        // emptied place left the model, and the scan was saved without it.
        QCOMPARE(app.store().lastOutcome.get(), std::optional<CleanupOutcome>(cleanup.outcome));
        // The emptied folder was the scan's only temporary item, so applying the outcome leaves
        // the list empty.
        QVERIFY(app.store().scan->temporaryItems.empty());
        // Snapshots are saved in the background, so waiting first keeps this read from racing the
        // write.
        SnapshotStore::waitForBackgroundSaves();
        // Reads the snapshot back from the fixture's data folder, to check what reached the disk
        // as well as the model.
        std::optional<ScanResult> saved = SnapshotStore::loadFrom(fixture.path("data/Ostrel/snapshot.plist").toStdString());
        QVERIFY(saved);
        QVERIFY(saved->temporaryItems.empty());
    }

    // Ctrl+Q pressed in a window other than the main window, which a
    // window-modal one blocks, takes the same way out as the menu's Quit: a
    // running cleanup stops and what it did is applied.
    void theQuitShortcutQuitsFromEveryWindow() {
        // The windows Ctrl+Q is pressed in. Each case gets a fresh fixture with a cleanup that
        // runs until it is stopped.
        enum class Shown { confirmSheet, progressSheet, secondConfirmation, settings };
        const struct {
            const char* name;
            Shown shown;
        } windows[] = {
            {"the sheet asking to confirm", Shown::confirmSheet},
            {"the sheet while the cleanup runs", Shown::progressSheet},
            {"the second confirmation over the sheet", Shown::secondConfirmation},
            {"the settings window", Shown::settings},
        };
        for (const auto& w : windows) {
            const TableRow tableRow(w, windows);
            AppFixture fixture(true);
            CleanupUntilStopped cleanup(fixture);
            OstrelApp& app = cleanup.makeApp(fixture);
            app.mainWindow().show();
            QWidget* window = nullptr;
            // Settings has a window of its own, while the other cases use the cleanup sheet or the
            // dialog above it.
            if (w.shown == Shown::settings) {
                app.openSettings();
                window = app.settingsWindow();
            } else {
                const bool large = w.shown == Shown::secondConfirmation;
                // With 6,000,000,000 bytes staged, clicking Clean Now is expected to open a second
                // confirmation; the default 2,000,000 bytes is expected not to.
                stageCaches(app, fixture.home().toStdString(), large ? 6'000'000'000 : 2'000'000);
                CleanupSheetHost* sheet = app.mainWindow().rootView()->sheet();
                QVERIFY(sheetShown(app));
                window = sheet;
                if (w.shown == Shown::progressSheet) {
                    app.store().startCleanup(true);
                    QTRY_VERIFY(cleanup.running);
                    // Lets the running phase reach the sheet before the sheet's phase is compared.
                    ShellHarness::deliver();
                    QCOMPARE(sheet->phase(), std::optional<CleanupPhase>(CleanupPhase::running));
                }
                if (large) {
                    auto* confirm = qobject_cast<ConfirmStep*>(sheet->content());
                    QVERIFY(confirm);
                    QTest::mouseClick(confirm->cleanNowButton(), Qt::LeftButton);
                    window = confirm->secondConfirmation();
                    QVERIFY(window && window->isVisible());
                }
            }
            // Activates the chosen window so the key press lands there and not in the main window.
            QApplication::setActiveWindow(window);
            QVERIFY(QTest::qWaitForWindowActive(window));

            bool quitting = false;
            const int status = AppFixture::runEventLoop([&] {
                QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
                // isQuitting is read straight after the key press, inside the loop, before the
                // loop can end.
                quitting = app.isQuitting();
                // If the shortcut did not start quitting, the loop ends at once with 98, so the
                // test fails instead of waiting on a loop that would never end.
                if (!quitting) QCoreApplication::exit(98);
            });
            QVERIFY(quitting);
            QCOMPARE(status, 0);
            QVERIFY(!app.mainWindow().isVisible() && !sheetShown(app) && !app.trayIcon()->icon()->isVisible());
            // Only the progress case started a run, so only that case is checked for a stop and an
            // applied outcome.
            if (w.shown == Shown::progressSheet) {
                QVERIFY(cleanup.sawStop);
                QCOMPARE(app.store().lastOutcome.get(), std::optional<CleanupOutcome>(cleanup.outcome));
            } else {
                // No cleanup had started in these cases, and quitting must not start one.
                QVERIFY(!cleanup.running);
            }
        }
    }
};

SPANWELL_UI_TEST(QuitTest)
#include "QuitTest.moc"
