/*
 * Tests the tray icon, its menu-bar panel and the settings window. TrayApp builds an application
 * over a temporary home in which tray presence can change mid-test and quit only increments a
 * counter. Panel builds a MenuBarPanel over a ShellHarness after applying a scan with chosen
 * volume sizes. The tests cover closing versus hiding, quitting from the menu or the panel,
 * tooltip text as settings change, a single reused settings window, keyboard activation and
 * closing, store-backed actions, the low-space colour threshold and panel placement on screen.
 */
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWindow>
#include <algorithm>

#include "app/DesktopFakes.h"
#include "app/MainWindow.h"
#include "app/MenuCommands.h"
#include "app/MenuEntries.h"
#include "app/OstrelApp.h"
#include "app/ShellHarness.h"
#include "app/TestHome.h"
#include "app/TableRow.h"
#include "app/TestRegistry.h"
#include "app/components/CaptionLabel.h"
#include "app/components/MeterRow.h"
#include "app/components/SegmentedBar.h"
#include "app/components/ToneLabel.h"
#include "app/settings/SettingsWindow.h"
#include "app/tray/MenuBarPanel.h"
#include "app/tray/TrayIcon.h"
#include "platform/Layout.h"
#include "scan/SnapshotStore.h"
#include "services/Analytics.h"
#include "services/RecordingAnalyticsClient.h"

using namespace spanwell;
using namespace spanwell::testing;

namespace {

// An application over a temporary home, with a tray that is there or not
// as the test says, and a quit that is only counted.
class TrayApp : public TestHome {
public:
    // The lambda reads trayThere every time trayAvailable is called, so changing the field later
    // in a test changes what the application sees.
    explicit TrayApp(bool tray) : trayThere(tray) {
        makeApp([this](AppEnvironment& environment) {
            environment.trayAvailable = [this] { return trayThere; };
            // Quit is replaced by a counter, so tests can check how often the application asked to
            // end while it keeps running.
            environment.quit = [this] { ++quits; };
        });
    }

    // Closes the main window as the window manager does; whether the close was taken.
    bool closeMainWindow() {
        // A new QEvent starts accepted, and sendEvent is synchronous. So a false result means the
        // main window's handler ignored the close.
        QCloseEvent event;
        QApplication::sendEvent(&app->mainWindow(), &event);
        return event.isAccepted();
    }

    bool trayThere;
    int quits = 0;
};

// A panel over a harness whose scan has `free` of `total` bytes free.
struct Panel {
    Panel(ShellHarness& harness, int64_t total, int64_t free) {
        // Only the volume and the Trash are overridden on the harness's result. trashBytes is
        // zeroed so every test starts with nothing measured in the Trash.
        ScanResult scan = harness.result(1);
        scan.volume.total = total;
        scan.volume.free = free;
        scan.trashBytes = 0;
        harness.store().applyScan(scan, true);
        // Pending work is delivered once before the panel is constructed and again after show, so
        // the tests see the panel after its queued updates have run.
        ShellHarness::deliver();
        panel = std::make_unique<MenuBarPanel>(harness.context());
        panel->show();
        ShellHarness::deliver();
    }
    std::unique_ptr<MenuBarPanel> panel;
};

}  // namespace

class TrayPanelTest : public QObject {
    Q_OBJECT
private slots:
    void withNoTrayClosingTheMainWindowQuits() {
        TrayApp tray(false);
        // With no tray available, no tray icon is created. The close must then be accepted and
        // quit called exactly once.
        QVERIFY(!tray.app->trayIcon());
        tray.app->mainWindow().show();
        QVERIFY(tray.closeMainWindow());
        QCOMPARE(tray.quits, 1);
    }

    void withATrayClosingHidesUntilTheTrayGoes() {
        TrayApp tray(true);
        QVERIFY(tray.app->trayIcon());
        MainWindow& window = tray.app->mainWindow();
        window.show();
        // With a tray, the close is refused and the window hidden instead, and quit stays at zero.
        QVERIFY(!tray.closeMainWindow());
        QVERIFY(!window.isVisible());
        QCOMPARE(tray.quits, 0);

        // "Open Spanwell" brings it back, and closes the panel.
        tray.app->trayIcon()->openPanel();
        // The QPointer turns null when the panel is deleted. QTRY_VERIFY below polls for that,
        // because the deletion comes after the click has returned.
        QPointer<MenuBarPanel> panel = tray.app->trayIcon()->panel();
        QVERIFY(panel && panel->isVisible());
        // 330 is also the panel width used in the placement cases at the end.
        QCOMPARE(panel->width(), 330);
        panel->actionButton(PanelAction::openMain)->click();
        QVERIFY(window.isVisible());
        QTRY_VERIFY(!panel);

        // A tray that disappears leaves no hidden window behind: closing now quits.
        tray.trayThere = false;
        QVERIFY(tray.closeMainWindow());
        QCOMPARE(tray.quits, 1);
    }

    void quitInThePanelEndsTheApplication() {
        TrayApp tray(true);
        tray.app->trayIcon()->openPanel();
        tray.app->trayIcon()->panel()->actionButton(PanelAction::quit)->click();
        QCOMPARE(tray.quits, 1);
    }

    void theTooltipCarriesTheLabelAndFollowsTheSettings() {
        TrayApp tray(true);
        TrayIcon* icon = tray.app->trayIcon();
        // Before the first scan no free space is known: the write rate.
        QVERIFY(icon->toolTip().startsWith(QStringLiteral("Spanwell \u2014 disk write ")));
        QVERIFY(icon->toolTip().endsWith(QStringLiteral("/s")));
        ScanResult scan = ScanResult::empty();
        // 500 GB total with 141'300'000'000 bytes free: the expected 141.3 GB shows decimal units.
        scan.volume.total = 500'000'000'000;
        scan.volume.free = 141'300'000'000;
        tray.app->store().scan.set(scan);
        ShellHarness::deliver();
        QCOMPARE(icon->toolTip(), QStringLiteral("Spanwell \u2014 141.3 GB free"));
        // Each setting change needs deliver() before the tooltip follows it. With free space off,
        // the rate text remains.
        tray.settings->set("menuBarFreeSpace", false);
        ShellHarness::deliver();
        QVERIFY(icon->toolTip().startsWith(QStringLiteral("Spanwell \u2014 disk write ")));
        QVERIFY(!icon->toolTip().contains(QStringLiteral("free")));
        tray.settings->set("menuBarRate", false);
        ShellHarness::deliver();
        // With both free space and rate off, only the bare label is left. Turning free space back
        // on restores that text alone, since the rate is still off.
        QCOMPARE(icon->toolTip(), QStringLiteral("Spanwell"));
        tray.settings->set("menuBarFreeSpace", true);
        ShellHarness::deliver();
        QCOMPARE(icon->toolTip(), QStringLiteral("Spanwell \u2014 141.3 GB free"));
    }

    void oneSettingsWindowIsRaisedAgain() {
        TrayApp tray(false);
        QVERIFY(!tray.app->settingsWindow());
        tray.app->mainWindow().setSettingsAvailable(true);
        // The signal is emitted directly, with no button involved. The second emission must return
        // the same object rather than make a new one.
        emit tray.app->mainWindow().settingsRequested();
        QPointer<SettingsWindow> first = tray.app->settingsWindow();
        QVERIFY(first && first->isVisible());
        emit tray.app->mainWindow().settingsRequested();
        QCOMPARE(tray.app->settingsWindow(), first.data());
        const QWidgetList windows = QApplication::topLevelWidgets();
        // Counting SettingsWindow instances among top-level widgets shows that the second request
        // did not also create a hidden window.
        QCOMPARE(std::count_if(windows.begin(), windows.end(),
                               [](QWidget* w) { return qobject_cast<SettingsWindow*>(w) != nullptr; }),
                 1);
        // Closed, it goes; the next one is made afresh.
        first->close();
        // Deletion follows the close asynchronously, so the guarded pointer is polled until it
        // clears.
        QTRY_VERIFY(!first);
        tray.app->openSettings();
        QVERIFY(tray.app->settingsWindow());
        QCOMPARE(tray.quits, 0);
    }

    void theSettingsWindowStandsOverTheMainWindowAndClosesFromTheKeyboard() {
        TrayApp tray(false);
        MainWindow& main = tray.app->mainWindow();
        main.move(100, 80);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        // Escape and Ctrl+W are each tried on a freshly opened settings window, because the
        // previous one is gone by the end of each pass.
        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
        } closers[] = {{Qt::Key_Escape, Qt::NoModifier}, {Qt::Key_W, Qt::ControlModifier}};
        for (const auto& closer : closers) {
            const TableRow tableRow(closer, closers);
            tray.app->openSettings();
            QPointer<SettingsWindow> settings = tray.app->settingsWindow();
            QVERIFY(settings && settings->isVisible());
            // The main window's transient, centred on it.
            QVERIFY(settings->isWindow());
            QCOMPARE(settings->parentWidget(), &main);
            QCOMPARE(settings->windowHandle()->transientParent(), main.windowHandle());
            // The expected corner comes from centredPosition, given the main window's frame, the
            // settings frame size and the screen's available area. The test therefore follows
            // whatever rule that function applies.
            QCOMPARE(settings->frameGeometry().topLeft(),
                     centredPosition(main.frameGeometry(), settings->frameGeometry().size(),
                                     main.screen()->availableGeometry()));
            // The settings window is made active, and the test waits for that, before the key is
            // sent. The key then arrives while it is the active window.
            QApplication::setActiveWindow(settings);
            QVERIFY(QTest::qWaitForWindowActive(settings));
            QTest::keyClick(settings->tabs()->tabBar(), closer.key, closer.modifiers);
            QTRY_VERIFY(!settings);
        }
        QCOMPARE(tray.quits, 0);
    }

    void returnChoosesTheFocusedRow() {
        ShellHarness harness;
        Panel shown(harness, 1000, 500);
        MenuBarPanel& panel = *shown.panel;
        int broughtForward = 0;
        connect(&panel, &MenuBarPanel::openMainWindowRequested, &panel, [&broughtForward] { ++broughtForward; });
        // Return and keypad Enter each hide the panel. The panel is shown again before each key,
        // and two presses give two openMainWindowRequested signals.
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            panel.show();
            PanelActionButton* row = panel.actionButton(PanelAction::openMain);
            row->setFocus();
            QTest::keyClick(row, key);
            QVERIFY(!panel.isVisible());
        }
        QCOMPARE(broughtForward, 2);
    }

    void theMenusQuitAndThePanelsAreOneCommand() {
        {
            TrayApp tray(true);
            menuEntry(tray.app->mainWindow(), "Quit")->trigger();
            QCOMPARE(tray.quits, 1);
        }
        TrayApp tray(true);
        tray.app->trayIcon()->openPanel();
        tray.app->trayIcon()->panel()->actionButton(PanelAction::quit)->click();
        QCOMPARE(tray.quits, 1);
        // The panel's quit goes through the same command as the menu, which also marks the
        // application as quitting.
        QVERIFY(tray.app->isQuitting());
    }

    void theFreeSpaceTurnsRedBelowTenPercent() {
        // With 1'000 GB total, 99 GB free is 9.9% and red. 100 GB is exactly 10% and keeps the
        // primary tone, so the threshold is strictly below ten percent.
        const std::pair<int64_t, bool> cases[] = {{99'000'000'000, true}, {100'000'000'000, false}};
        for (const auto& [free, red] : cases) {
            ShellHarness harness;
            Panel shown(harness, 1'000'000'000'000, free);
            const ColorScheme scheme = schemeOf(*shown.panel);
            QCOMPARE(shown.panel->freeSpaceColor(),
                     red ? namedColor(NamedColor::red, scheme) : toneColor(Tone::primary, shown.panel->palette()));
        }
    }

    void theLiveRowsFollowTheMemorySetting() {
        ShellHarness harness;
        Panel shown(harness, 1000, 500);
        // With memory shown there are five live rows, memory pressure first. Turning the setting
        // off leaves four, with swap first.
        QCOMPARE(shown.panel->meterRows().size(), size_t(5));
        QCOMPARE(shown.panel->meterRows().front()->nameLabel()->text(), QStringLiteral("Memory pressure"));
        harness.settings().set("menuBarMemory", false);
        ShellHarness::deliver();
        QCOMPARE(shown.panel->meterRows().size(), size_t(4));
        QCOMPARE(shown.panel->meterRows().front()->nameLabel()->text(), QStringLiteral("Swap in use"));
    }

    void theActionsCallTheStore() {
        ShellHarness harness;
        Panel shown(harness, 1000, 500);
        MenuBarPanel& panel = *shown.panel;
        int broughtForward = 0;
        connect(&panel, &MenuBarPanel::openMainWindowRequested, &panel, [&broughtForward] { ++broughtForward; });

        // Nothing selected: the dashboard is shown, no sheet opens, the window comes forward.
        harness.store().screen.set(Screen::largeFiles);
        panel.actionButton(PanelAction::cleanApproved)->click();
        QCOMPARE(harness.store().screen.get(), Screen::dashboard);
        QVERIFY(!harness.store().cleanupPhase.get());
        QCOMPARE(broughtForward, 1);
        QVERIFY(!panel.isVisible());

        // Emptying the Trash keeps the panel open and runs the store's
        // operation; with nothing measured in the Trash it does nothing, as
        // the menu's entry, which is the same command.
        panel.show();
        harness.takeEvents();
        // Runs ten rounds of worker tasks then main-thread tasks, so work that passes between the
        // two can finish. It then checks for an event whose name starts with trash_emptied; rfind
        // at position 0 is a prefix test.
        auto emptied = [&harness] {
            for (int round = 0; round < 10; ++round) {
                harness.workers.runAll();
                harness.main.runPending();
            }
            const auto events = harness.takeEvents();
            return std::any_of(events.begin(), events.end(),
                               [](const std::string& e) { return e.rfind("trash_emptied", 0) == 0; });
        };
        // With trashBytes 0 the row shows no trailing text, and the click below does not empty
        // anything.
        QCOMPARE(panel.actionButton(PanelAction::emptyTrash)->trailing(), QString());
        panel.actionButton(PanelAction::emptyTrash)->click();
        QVERIFY(panel.isVisible());
        QVERIFY(!emptied());
        // Once 4096 bytes are measured in the Trash, the same click runs the emptying, and the
        // panel still stays open.
        harness.store().scan.modify([](ScanResult& scan) { scan.trashBytes = 4096; });
        ShellHarness::deliver();
        panel.actionButton(PanelAction::emptyTrash)->click();
        QVERIFY(panel.isVisible());
        QVERIFY(emptied());

        // Rescan starts a scan and brings the window forward.
        panel.show();
        // Rescan is the second action that brings the window forward, so the counter reaches 2.
        // After delivery, both the row and the status text report the running scan.
        panel.actionButton(PanelAction::rescan)->click();
        QVERIFY(harness.store().scanState->isRunning());
        QCOMPARE(broughtForward, 2);
        ShellHarness::deliver();
        QCOMPARE(panel.actionButton(PanelAction::rescan)->trailing(), QStringLiteral("running"));
        QCOMPARE(panel.statusLabel()->text(), QStringLiteral("scanning"));
    }

    void beforeAScanThePanelSaysSo() {
        ShellHarness harness;
        // No scan is applied and nothing is delivered. The caption and footer then say so, the
        // space bar is hidden, and free space shows red.
        MenuBarPanel panel(harness.context());
        QCOMPARE(panel.captionLabel()->text(), QStringLiteral("NO SCAN YET"));
        QVERIFY(!panel.spaceBar()->isVisibleTo(&panel));
        QCOMPARE(panel.footerLabel()->text(), QStringLiteral("Not scanned yet"));
        QCOMPARE(panel.freeSpaceColor(), namedColor(NamedColor::red, schemeOf(panel)));
    }

    void thePanelOpensNearTheIconWithinTheScreen() {
        const QRect screen(0, 0, 1920, 1080);
        const QSize panel(330, 500);
        struct Case {
            const char* name;
            QRect icon;
            QPoint pointer;
            QPoint at;
        };
        // Screen 1920×1080, panel 330×500. Top bar: below the icon's bottom, y=24. Bottom bar:
        // 1056−500 gives y=556. Icon at x=1900: 1900+330 passes 1920, so x becomes 1920−330=1590.
        // Pointer at (1910, 1070): x is clamped to 1590 and y to 1080−500=580.
        const Case cases[] = {
            {"a top bar: under the icon", QRect(1500, 0, 24, 24), QPoint(), QPoint(1500, 24)},
            {"a bottom bar: above it", QRect(1500, 1056, 24, 24), QPoint(), QPoint(1500, 556)},
            {"at the right edge: kept on screen", QRect(1900, 0, 20, 24), QPoint(), QPoint(1590, 24)},
            {"no icon geometry: at the pointer", QRect(), QPoint(200, 300), QPoint(200, 300)},
            {"the pointer near the corner", QRect(), QPoint(1910, 1070), QPoint(1590, 580)},
        };
        for (const Case& c : cases) QVERIFY2(panelPosition(panel, c.icon, c.pointer, screen) == c.at, c.name);
    }
};

SPANWELL_UI_TEST(TrayPanelTest)
#include "TrayPanelTest.moc"
