/*
 * Checks MainWindow as built from a ShellHarness's context and screens. Covered are its sizes and
 * title, the Ctrl+digit screen shortcuts, sidebar clicks, which menu entries are enabled for each
 * scan, duplicate and trash state, the entries that call the store, revealing a folder, hiding on
 * close, and the settings entry. Store changes reach the window through ShellHarness::deliver,
 * called before each check. Analytics events are read with harness.takeEvents, which is also
 * called only to drop events a step leaves behind.
 */
#include <QAction>
#include <QCloseEvent>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

#include "app/components/ActionButton.h"
#include "app/DetailView.h"
#include "app/MainWindow.h"
#include "app/MenuCommands.h"
#include "app/MenuEntries.h"
#include "app/MenuStates.h"
#include "app/RootView.h"
#include "app/ShellHarness.h"
#include "app/SidebarView.h"
#include "app/TableRow.h"
#include "app/TestRegistry.h"
#include "app/style/Texts.h"
#include "model/RawValueEnum.h"

using namespace spanwell;
using namespace spanwell::testing;

namespace {

// A running scan state for the menu table, with a stage text filled in.
ScanState running() {
    ScanProgress progress;
    progress.stage = "Walking the filesystem";
    return ScanState::running(progress);
}

// The main window of a harness, shown and active, so that shortcuts reach it.
struct ShownWindow {
    // Waits for the window to become active, since key sequences only reach an active window. ok
    // is false if that did not happen in time. deliver then lets pending store updates reach it.
    explicit ShownWindow(ShellHarness& harness) : window(harness.context(), harness.screens) {
        window.show();
        window.activateWindow();
        ok = QTest::qWaitForWindowActive(&window);
        ShellHarness::deliver();
    }
    MainWindow window;
    bool ok = false;
};

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void theWindowHasItsSizesAndTheScreensTitle() {
        ShellHarness harness;
        MainWindow window(harness.context(), harness.screens);
        QCOMPARE(window.size(), QSize(1380, 840));
        QCOMPARE(window.minimumSize(), QSize(1020, 660));
        QCOMPARE(window.windowTitle(), QStringLiteral("Dashboard"));
    }

    void ctrlAndADigitChoosesTheScreenEverywhere() {
        ShellHarness harness;
        ShownWindow shown(harness);
        QVERIFY(shown.ok);
        MainWindow& window = shown.window;
        Screen previous = Screen::dashboard;
        // Ctrl+1 first: the screen already shown, so no event; then each
        // screen in turn, and back to the dashboard.
        constexpr auto screens = allCases<Screen>();
        std::vector<Screen> order(screens.begin(), screens.end());
        order.push_back(Screen::dashboard);
        // The first shortcut chooses the screen already shown, so no event is expected. Each later
        // one sends a single screen_viewed, and the sidebar, detail title, window title and
        // shortcut all agree.
        for (Screen screen : order) {
            const char digit = shortcut(screen);
            QTest::keySequence(&window, QKeySequence(QStringLiteral("Ctrl+") + QChar::fromLatin1(digit)));
            ShellHarness::deliver();
            const QString title = fromUtf8(spanwell::title(screen));
            QCOMPARE(harness.store().screen.get(), screen);
            QCOMPARE(window.rootView()->detail()->title(), title);
            QCOMPARE(window.windowTitle(), title);
            QCOMPARE(window.rootView()->sidebar()->selectedScreen(), std::optional<Screen>(screen));
            QCOMPARE(window.commands()->screenAction(screen)->shortcut(),
                     QKeySequence(QStringLiteral("Ctrl+") + QChar::fromLatin1(digit)));
            std::vector<std::string> expected;
            // Events are expected only when the screen changes, compared with the one chosen
            // before.
            if (screen != previous) expected.push_back("screen_viewed screen=" + std::string(rawValue(screen)));
            QCOMPARE(harness.takeEvents(), expected);
            previous = screen;
        }
    }

    void aClickOnTheChosenRowSendsNothing() {
        ShellHarness harness;
        ShownWindow shown(harness);
        SidebarView* sidebar = shown.window.rootView()->sidebar();
        QListWidget* list = sidebar->list();
        auto click = [&](Screen screen) {
            QRect row = list->visualItemRect(sidebar->rowOf(screen));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
            ShellHarness::deliver();
        };
        // The second click on the same row changes nothing and sends no event.
        click(Screen::duplicates);
        QCOMPARE(harness.store().screen.get(), Screen::duplicates);
        QCOMPARE(harness.takeEvents(), std::vector<std::string>{"screen_viewed screen=duplicates"});
        click(Screen::duplicates);
        QCOMPARE(harness.takeEvents(), std::vector<std::string>{});
        QCOMPARE(shown.window.rootView()->detail()->title(), QStringLiteral("Duplicates"));
        // A group header is no row to choose.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        ShellHarness::deliver();
        QCOMPARE(harness.store().screen.get(), Screen::duplicates);
        QCOMPARE(harness.takeEvents(), std::vector<std::string>{});
    }

    void menuStatesFollowScanDuplicatesAndTrash() {
        const ScanState idle = ScanState::idle();
        const ScanState failed = ScanState::failed("boom", std::nullopt);
        const ScanState cancelled = ScanState::cancelled();
        const struct {
            ScanState scan, duplicates;
            int64_t trash;
            MenuStates expected;
        } cases[] = {
            // rescan, stop, find duplicates, empty trash
            {idle, idle, 0, {true, false, true, false}},
            {idle, idle, 1, {true, false, true, true}},
            {running(), idle, 0, {false, true, true, false}},
            {running(), running(), 5, {false, true, false, true}},
            {idle, running(), 0, {true, false, false, false}},
            {failed, idle, 7, {true, false, true, true}},
            {cancelled, running(), 0, {true, false, false, false}},
            {failed, running(), -1, {true, false, false, false}},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            // Stop is enabled only while a scan runs, and Rescan only while none does. Find
            // Duplicates is disabled while duplicates run. Failed and cancelled scans act like
            // idle. Empty Trash needs a trash size above zero: -1 counts like 0.
            QCOMPARE(menuStates(c.scan, c.duplicates, c.trash), c.expected);
            // The window's entries show the same.
            ShellHarness harness;
            harness.store().scanState.set(c.scan);
            harness.store().duplicateState.set(c.duplicates);
            harness.store().scan.modify([&](ScanResult& scan) { scan.trashBytes = c.trash; });
            MainWindow window(harness.context(), harness.screens);
            ShellHarness::deliver();
            QCOMPARE(menuEntry(window, "Rescan Now")->isEnabled(), c.expected.rescan);
            QCOMPARE(menuEntry(window, "Stop Scan")->isEnabled(), c.expected.stopScan);
            QCOMPARE(menuEntry(window, "Find Duplicates")->isEnabled(), c.expected.findDuplicates);
            QCOMPARE(menuEntry(window, "Empty Trash")->isEnabled(), c.expected.emptyTrash);
            // Clean and Reveal are enabled in every row of the table.
            QVERIFY(menuEntry(window, "Clean Approved Items…")->isEnabled());
            QVERIFY(menuEntry(window, "Reveal Selected Folder in Finder")->isEnabled());
        }
    }

    void theScanEntriesCallTheStore() {
        ShellHarness harness;
        MainWindow window(harness.context(), harness.screens);
        QCOMPARE(menuEntry(window, "Rescan Now")->shortcut(), QKeySequence(QStringLiteral("Ctrl+R")));
        QCOMPARE(menuEntry(window, "Stop Scan")->shortcut(), QKeySequence(QStringLiteral("Ctrl+.")));
        QCOMPARE(menuEntry(window, "Clean Approved Items…")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+S")));
        QCOMPARE(menuEntry(window, "Reveal Selected Folder in Finder")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+R")));
        QCOMPARE(menuEntry(window, "Quit")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
        // The shown text differs from the name the entry is looked up by.
        QCOMPARE(menuEntry(window, "Reveal Selected Folder in Finder")->text(), QStringLiteral("Show Selected Folder in File &Manager"));

        menuEntry(window, "Rescan Now")->trigger();
        // Rescan sets the store's state to running right away. Only after deliver does the menu
        // disable the entry.
        QVERIFY(harness.store().scanState->isRunning());
        ShellHarness::deliver();
        QVERIFY(!menuEntry(window, "Rescan Now")->isEnabled());
        menuEntry(window, "Stop Scan")->trigger();
        QVERIFY(harness.store().scanState->isCancelled());
        menuEntry(window, "Find Duplicates")->trigger();
        QVERIFY(harness.store().duplicateState->isRunning());
        QCOMPARE(harness.takeEvents(), (std::vector<std::string>{"scan_started type=full", "scan_cancelled type=user",
                                                                 "duplicates_started"}));

        harness.store().screen.set(Screen::temporary);
        // Drops the screen_viewed for temporary, so that only the clean entry's events remain.
        harness.takeEvents();
        menuEntry(window, "Clean Approved Items…")->trigger();
        QCOMPARE(harness.store().screen.get(), Screen::dashboard);
        // With nothing chosen, the screen change is all that happens.
        QCOMPARE(harness.takeEvents(), std::vector<std::string>{"screen_viewed screen=dashboard"});
        // No cleanup phase begins when nothing is chosen.
        QVERIFY(!harness.store().cleanupPhase.get());
    }

    void revealShowsTheBrowseSelectionOrTheHomeFolder() {
        // The menu asks the store, which decides what is shown (tested as a
        // table with the store) and hands it to the desktop's revealer.
        ShellHarness harness;
        MainWindow window(harness.context(), harness.screens);
        for (std::optional<std::string> selection :
             {std::optional<std::string>("/data/Films"), std::optional<std::string>(), std::optional<std::string>(""),
              std::optional<std::string>("/data/\u200Bsmaller items")}) {
            harness.store().browseSelection.set(selection);
            menuEntry(window, "Reveal Selected Folder in Finder")->trigger();
        }
        // Four selections give three reveals: the path as given, the home folder, and "/data" for
        // the path holding a zero-width space. One of the two empty selections reveals nothing.
        QCOMPARE(harness.desktop.revealer->revealed,
                 (std::vector<std::string>{"/data/Films", harness.home(), "/data"}));
    }

    void closingHidesOnlyWhereSomethingKeepsTheApplicationReachable() {
        ShellHarness harness;
        MainWindow window(harness.context(), harness.screens);
        window.show();
        // By default close() succeeds and hides the window.
        QVERIFY(window.close());
        QVERIFY(!window.isVisible());
        window.setHideOnClose(true);
        window.show();
        QCloseEvent event;
        QApplication::sendEvent(&window, &event);
        // With hide on close, the close event is ignored and the window is hidden instead.
        QVERIFY(!event.isAccepted());
        QVERIFY(!window.isVisible());
    }

    void settingsAreOfferedOnceSomethingOpensThem() {
        ShellHarness harness;
        MainWindow window(harness.context(), harness.screens);
        QSignalSpy asked(&window, &MainWindow::settingsRequested);
        // Both the menu entry and the sidebar button stay disabled until settings are made
        // available.
        QVERIFY(!menuEntry(window, "Settings…")->isEnabled());
        QVERIFY(!window.rootView()->sidebar()->settingsButton()->isEnabled());
        window.setSettingsAvailable(true);
        menuEntry(window, "Settings…")->trigger();
        QTest::mouseClick(window.rootView()->sidebar()->settingsButton(), Qt::LeftButton);
        // Once settings are made available, the menu entry and the sidebar button each emit
        // settingsRequested once.
        QCOMPARE(asked.count(), 2);
    }
};

SPANWELL_UI_TEST(MainWindowTest)
#include "MainWindowTest.moc"
