/*
 * Drives the main window from the keyboard and checks its menus, mnemonics, Delete key, Tab order
 * and shared rescan command against the store and the pure helpers behind them. Shown wraps a
 * ShellHarness with stubbed ports, builds the MainWindow, applies a small fixed scan, then shows
 * and activates the window; its show, press and openMenu methods are the steps the tests use.
 * After every store change or key press, ShellHarness::deliver runs so queued updates reach the
 * widgets before the next check. Most tests loop over a case table, and some call only pure
 * functions such as mnemonicText, withMnemonics, deleteKeyNote, canMoveToTrash and menuStates.
 */
#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QMessageBox>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <QToolTip>
#include <QTreeView>

#include "app/AppActions.h"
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
#include "app/ToolbarSearchField.h"
#include "app/components/ActionButton.h"
#include "app/components/SegmentedControl.h"
#include "entry/AllScreens.h"
#include "screens/cleanup/browse/BrowseBySizeView.h"
#include "screens/cleanup/browse/FolderDetails.h"

using namespace spanwell;
using namespace spanwell::testing;

namespace {

// Builds one directory node for the fixed scan; every node reports one file, and children are set
// only when a vector is passed.
NodePtr folder(std::string id, int64_t bytes, std::optional<std::vector<NodePtr>> children = std::nullopt) {
    auto node = std::make_shared<DirectoryNode>();
    // The name is taken before id is moved from on the next line. For "/data/Films", rfind finds
    // the slash at index 5, so the name is "Films"; the root keeps "/" because it has nothing
    // after its slash.
    node->name = id == "/" ? id : id.substr(id.rfind('/') + 1);
    node->id = std::move(id);
    node->bytes = bytes;
    node->fileCount = 1;
    if (children) node->children.emplace(children->begin(), children->end());
    return node;
}

// A scan of "/" holding /data/Films, with one large file and one unused application.
ScanResult scanned(ShellHarness& harness) {
    // Starts from the harness's result and overwrites the tree, sizes and lists, so every test
    // sees the same known shape.
    ScanResult scan = harness.result(0);
    // Each level carries the same 10'000 bytes as measuredBytes, on a volume of 20'000 with 10'000
    // free.
    scan.tree = folder("/", 10'000,
                       std::vector<NodePtr>{folder("/data", 10'000, std::vector<NodePtr>{folder("/data/Films", 10'000)})});
    scan.measuredBytes = 10'000;
    scan.volume.total = 20'000;
    scan.volume.free = 10'000;
    scan.volumeRoots = {{"/", "Disk", 10'000, 10'000}};
    // These paths are the ones that the Delete tests tick through selectedLargeFiles and
    // selectedApps, so a tick matches a real row.
    scan.largeFiles = {{FileURL("/data/Films/big.iso"), 900'000'000, Date::fromUnix(0), "Disk image"}};
    InstalledApp app;
    app.url = FileURL("/data/apps/Old.AppImage");
    app.name = "Old";
    app.bytes = 5'000;
    scan.apps = {app};
    return scan;
}

// The main window over a scan, shown and active so that keys reach it.
struct Shown {
    // The ports are stubbed: the only scan root is "/", leftoverURLs returns just the app it is
    // given, and readItem finds nothing.
    ShellHarness harness{std::function<void(StorePorts&)>([](StorePorts& ports) {
        ports.layout.scanRoots = {"/"};
        ports.leftoverURLs = [](const FileURL& app) { return std::vector<FileURL>{app}; };
        ports.readItem = [](const std::string&) { return std::optional<ListedItem>(); };
    })};
    std::unique_ptr<MainWindow> window;

    // The order matters: screens exist before the window, and the window exists before the scan is
    // applied, so the test covers a window that receives its data after it is built.
    Shown() {
        harness.screens = allScreens();
        // As at launch: the window is made before the saved scan is shown.
        window = std::make_unique<MainWindow>(harness.context(), harness.screens);
        window->setSettingsAvailable(true);
        harness.store().applyScan(scanned(harness), true);
        ShellHarness::deliver();
        window->show();
        window->activateWindow();
        // Keys only reach an active window, so each test checks ok before pressing anything.
        ok = QTest::qWaitForWindowActive(window.get());
        ShellHarness::deliver();
    }
    // Switches the store's screen and delivers so that the detail view rebuilds before the next
    // step.
    void show(Screen screen) {
        harness.store().screen.set(screen);
        ShellHarness::deliver();
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Sends the key to whatever has focus and falls back to the window when nothing does. The
        // delivery afterwards lets the command's store changes land before the caller checks them.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QTest::keyClick(target, key, modifiers);
        ShellHarness::deliver();
    }
    // Returns a menu only while the menu bar has an active action whose popup is visible, and null
    // otherwise; QTRY_VERIFY polls this to wait for menus to close.
    QMenu* openMenu() const {
        QAction* active = window->menuBar()->activeAction();
        return active && active->menu() && active->menu()->isVisible() ? active->menu() : nullptr;
    }
    bool ok = false;
};

}  // namespace

class KeyboardTest : public QObject {
    Q_OBJECT
private slots:
    // F10 and each Alt+letter must open the named top-level menu.
    void theMenusOpenFromTheKeyboard() {
        Shown shown;
        QVERIFY(shown.ok);
        QStringList titles;
        for (QAction* menu : shown.window->menuBar()->actions()) titles << menu->text();
        // The "&" before a letter marks its mnemonic, so Alt+F, Alt+S and Alt+V below are the keys
        // these titles promise.
        QCOMPARE(titles, (QStringList{"&File", "&Scan", "&View"}));
        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            QString opens;
        } cases[] = {
            {Qt::Key_F10, Qt::NoModifier, "&File"},
            {Qt::Key_F, Qt::AltModifier, "&File"},
            {Qt::Key_S, Qt::AltModifier, "&Scan"},
            {Qt::Key_V, Qt::AltModifier, "&View"},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            shown.press(c.key, c.modifiers);
            QMenu* open = shown.openMenu();
            QVERIFY2(open, qPrintable(c.opens));
            QCOMPARE(shown.window->menuBar()->activeAction()->text(), c.opens);
            // The first Escape goes to the popup and the second to the menu bar itself, and the
            // test then waits until no menu is open, so each case starts from a closed bar.
            QTest::keyClick(open, Qt::Key_Escape);
            QTest::keyClick(shown.window->menuBar(), Qt::Key_Escape);
            QTRY_VERIFY(!shown.openMenu());
        }
    }

    // mnemonicText marks the first letter and doubles any literal "&", because Qt reads a single
    // "&" as a mnemonic and "&&" as a visible ampersand; an empty key stays empty.
    void escapedTextsKeepTheirAmpersands() {
        const struct {
            const char* key;
            QString menu;
        } cases[] = {{"File", "&File"}, {"Large & Old Files", "&Large && Old Files"}, {"", ""}};
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            QCOMPARE(mnemonicText(c.key), c.menu);
        }
    }

    // Within each menu, every entry must carry exactly one mnemonic, and no two entries may share
    // a letter, whatever its case.
    void everyMenuEntryHasALetterOfItsOwn() {
        Shown shown;
        QVERIFY(shown.ok);
        const QMap<QString, QStringList> expected{
            {"&File", {"&Settings\u2026", "&Quit"}},
            {"&Scan",
             {"&Rescan Now", "&Stop Scan", "&Find Duplicates", "&Clean Approved Items\u2026", "&Empty Trash",
              "Show Selected Folder in File &Manager"}},
            {"&View",
             {"&Dashboard", "&Performance Report", "&Browse by Size", "&Large && Old Files", "D&uplicates",
              "&Temporary Files", "Unused &Apps", "&Snapshots && Volumes", "Storage &Health"}},
        };
        for (QAction* menu : shown.window->menuBar()->actions()) {
            QStringList texts;
            QSet<QChar> letters;
            for (QAction* entry : menu->menu()->actions()) {
                if (entry->isSeparator()) continue;
                texts << entry->text();
                // One "&" that is not doubled, before a letter no other entry uses.
                const QString single = QString(entry->text()).replace(QLatin1String("&&"), QString());
                // Once the "&&" pairs are removed, "&Large && Old Files" becomes "&Large  Old
                // Files", which has a single "&" before "L". "D&uplicates" uses "u" because
                // "&Dashboard" already holds "d".
                QCOMPARE(single.count(QLatin1Char('&')), qsizetype{1});
                const QChar letter = single[single.indexOf(QLatin1Char('&')) + 1].toLower();
                QVERIFY2(!letters.contains(letter), qPrintable(entry->text()));
                letters.insert(letter);
            }
            // QMap::value returns an empty list for an unknown title, so an unexpected extra menu
            // fails here.
            QCOMPARE(texts, expected.value(menu->text()));
        }
        // The letter chooses the entry in the open menu.
        shown.press(Qt::Key_V, Qt::AltModifier);
        QMenu* open = shown.openMenu();
        QVERIFY(open);
        // With View open, "h" picks "Storage &Health", and the test expects that entry to set the
        // screen to Screen::ssd.
        QTest::keyClick(open, Qt::Key_H);
        ShellHarness::deliver();
        QCOMPARE(shown.harness.store().screen.get(), Screen::ssd);
    }

    // A capital that starts a word wins where it is free; otherwise a later free letter is used,
    // and if none is left the entry stays unmarked. "Other" gets "t" because "O" is taken, and
    // "ooo" has no free letter. In "a b" / "A C", the first entry takes "a", so the second falls
    // to "C". An ellipsis has no letter at all, a non-ASCII capital such as "Ç" counts as a
    // letter, and an empty list maps to an empty list.
    void mnemonicsPreferCapitalsThatStartAWord() {
        const struct {
            QStringList entries;
            QStringList marked;
        } cases[] = {
            {{"Open", "Other", "ooo"}, {"&Open", "O&ther", "ooo"}},
            {{"Tom & Jerry", "Two"}, {"&Tom && Jerry", "T&wo"}},
            {{"a b", "A C"}, {"&a b", "A &C"}},
            {{"\u2026", "Ça va"}, {"\u2026", "&Ça va"}},
            {{}, {}},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            QCOMPARE(withMnemonics(c.entries), c.marked);
        }
    }

    // Each case builds a new Shown, so a tick or a cleanup phase from an earlier case cannot carry
    // over.
    void deleteDoesWhatTheScreensMoveToTrashDoes() {
        // Each list screen: nothing chosen, Delete does nothing; once an item
        // is ticked, the cleanup sheet asks, as "Move to Trash" does.
        const struct {
            Screen screen;
            std::function<void(OstrelStore&)> choose;
        } cases[] = {
            {Screen::largeFiles,
             [](OstrelStore& store) { store.selectedLargeFiles.set({FileURL("/data/Films/big.iso")}); }},
            {Screen::apps, [](OstrelStore& store) { store.selectedApps.set({FileURL("/data/apps/Old.AppImage")}); }},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            Shown shown;
            QVERIFY(shown.ok);
            shown.show(c.screen);
            // Focus goes to the screen view so that Delete reaches the screen rather than the
            // sidebar or the header.
            shown.window->rootView()->detail()->screenView()->setFocus();
            shown.press(Qt::Key_Delete);
            // With nothing ticked, Delete must leave cleanupPhase unset.
            QVERIFY(!shown.harness.store().cleanupPhase.get());
            c.choose(shown.harness.store());
            ShellHarness::deliver();
            // After the tick and a delivery, the same key must open the confirming phase.
            shown.press(Qt::Key_Delete);
            QCOMPARE(shown.harness.store().cleanupPhase.get(), std::optional<CleanupPhase>(CleanupPhase::confirming));
        }
    }

    // In Browse by Size, Delete asks through the inspector's message box and trashes nothing until
    // the user answers.
    void deleteInBrowseAsksFirst() {
        Shown shown;
        QVERIFY(shown.ok);
        shown.show(Screen::browse);
        // The browse view may be nested inside the screen view or be the screen view itself, so
        // both are tried.
        auto* browse = shown.window->rootView()->detail()->screenView()->findChild<BrowseBySizeView*>();
        if (!browse) browse = qobject_cast<BrowseBySizeView*>(shown.window->rootView()->detail()->screenView());
        QVERIFY(browse);
        // The root may not go: nothing is asked.
        shown.harness.store().browseSelection.set(std::string("/"));
        ShellHarness::deliver();
        browse->table()->setFocus();
        shown.press(Qt::Key_Delete);
        // The root "/" is selected here, so no confirmation box may appear.
        QVERIFY(!browse->inspector()->confirmation());
        shown.harness.store().browseSelection.set(std::string("/data/Films"));
        ShellHarness::deliver();
        shown.press(Qt::Key_Delete);
        // "/data/Films" may be trashed, so the inspector now holds a confirmation box.
        QMessageBox* asked = browse->inspector()->confirmation();
        QVERIFY(asked);
        // Nothing is trashed either while the box is open or after it is rejected, and the
        // selection survives the rejection.
        QVERIFY(shown.harness.trashed.empty());
        asked->reject();
        QVERIFY(shown.harness.trashed.empty());
        QCOMPARE(shown.harness.store().browseSelection.get(), std::optional<std::string>("/data/Films"));
    }

    // While the search field has focus, Delete edits the text, even though a file is ticked.
    void deleteInTheSearchFieldEditsTheText() {
        Shown shown;
        QVERIFY(shown.ok);
        shown.show(Screen::largeFiles);
        shown.harness.store().selectedLargeFiles.set({FileURL("/data/Films/big.iso")});
        ShellHarness::deliver();
        QLineEdit* field = shown.window->rootView()->detail()->searchField();
        QVERIFY(field);
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("iso"));
        field->setCursorPosition(0);
        // With the cursor at 0, Delete removes the character after it, so "iso" becomes "so"; no
        // cleanup starts.
        shown.press(Qt::Key_Delete);
        QCOMPARE(field->text(), QStringLiteral("so"));
        QVERIFY(!shown.harness.store().cleanupPhase.get());
    }

    // The list starts with the widget that has focus before any key is pressed, so three Tabs give
    // four entries: sidebar list, settings button, appearance picker and rescan button.
    void tabStartsAtTheScreensAndFollowsTheColumns() {
        Shown shown;
        QVERIFY(shown.ok);
        SidebarView* sidebar = shown.window->rootView()->sidebar();
        DetailView* detail = shown.window->rootView()->detail();
        // Where the keyboard starts in the shown window, then each Tab.
        QWidgetList order{QApplication::focusWidget()};
        for (int step = 0; step < 3; ++step) {
            shown.press(Qt::Key_Tab);
            order << QApplication::focusWidget();
        }
        QCOMPARE(order, (QWidgetList{sidebar->list(), sidebar->settingsButton(), detail->appearancePicker(),
                                     detail->rescanButton()}));
    }

    // Positions are mapped into the detail view, so the comparison ignores where the window itself
    // sits.
    void rescanAndStopSwapWithoutMovingTheHeader() {
        Shown shown;
        QVERIFY(shown.ok);
        DetailView* detail = shown.window->rootView()->detail();
        auto place = [detail](QWidget* widget) { return widget->mapTo(detail, QPoint(0, 0)); };
        const QPoint picker = place(detail->appearancePicker());
        const QPoint search = place(detail->searchField());
        QVERIFY(detail->rescanButton()->isVisible());
        // Starting a full scan swaps Rescan for Stop. The stop button must take the rescan
        // button's spot, and the picker and search field must not move.
        shown.harness.store().startFullScan();
        ShellHarness::deliver();
        QVERIFY(detail->stopButton()->isVisible());
        QCOMPARE(place(detail->stopButton()), place(detail->rescanButton()));
        // Each button must be at least as wide as its size hint, so neither label is clipped in
        // the shared slot.
        QCOMPARE(place(detail->appearancePicker()), picker);
        QCOMPARE(place(detail->searchField()), search);
        for (ActionButton* button : {detail->rescanButton(), detail->stopButton()})
            QVERIFY(button->width() >= button->sizeHint().width());
    }

    // The splitter handle must be at least 5 pixels wide and show the horizontal split cursor.
    void theSidebarsEdgeCanBeTaken() {
        Shown shown;
        QSplitter* splitter = shown.window->rootView()->splitter();
        QVERIFY(splitter->handleWidth() >= 5);
        // The test checks handle 1 because QSplitter never shows the handle before its first
        // widget.
        QCOMPARE(splitter->handle(1)->cursor().shape(), Qt::SplitHCursor);
    }

    // This test uses a bare ShellHarness and a window that is never shown, because only actions
    // and mouse clicks are involved.
    void everyPlaceRunsTheSameCommand() {
        // The header's Rescan, the placeholder's button and the menu entry
        // are one command: each enables and disables with it.
        ShellHarness harness;
        // menuEntry must return the very QAction that actions.rescan returns, so the menu, the
        // header button and the action are one object.
        MainWindow window(harness.context(), harness.screens);
        ShellHarness::deliver();
        AppActions& actions = *harness.context().actions;
        DetailView* detail = window.rootView()->detail();
        QCOMPARE(menuEntry(window, "Rescan Now"), actions.rescan());
        QTest::mouseClick(detail->rescanButton(), Qt::LeftButton);
        // The scan state is running at once, before delivery, but the enabled flags only change
        // after deliver.
        QVERIFY(harness.store().scanState->isRunning());
        ShellHarness::deliver();
        // While scanning, Rescan is disabled everywhere and Stop is enabled.
        QVERIFY(!actions.rescan()->isEnabled());
        QVERIFY(!detail->rescanButton()->isEnabled());
        QVERIFY(actions.stopScan()->isEnabled());
        QVERIFY(detail->stopButton()->isEnabled());
        QTest::mouseClick(detail->stopButton(), Qt::LeftButton);
        // Clicking Stop cancels the scan, and after delivery Rescan is enabled again.
        QVERIFY(harness.store().scanState->isCancelled());
        ShellHarness::deliver();
        QVERIFY(actions.rescan()->isEnabled());
        QVERIFY(detail->rescanButton()->isEnabled());
    }

    // deleteKeyNote explains why Delete does nothing: on a list screen with no ticks, on the
    // browse root, or on a screen that has its own cleanup command. Before any scan it returns no
    // note.
    void deleteWhereItDoesNothingSaysWhy() {
        const struct {
            const char* what;
            TrashTarget target;
            std::optional<std::string> note;
        } cases[] = {
            {"before a scan", {false, Screen::dashboard, false, 0, 0}, std::nullopt},
            {"large files, one ticked", {true, Screen::largeFiles, false, 1, 0}, std::nullopt},
            {"browse, a folder that may go", {true, Screen::browse, true, 0, 0}, std::nullopt},
            {"large files, none ticked", {true, Screen::largeFiles, false, 0, 3},
             "Tick the files to move to the Trash, then press Delete."},
            {"apps, none ticked", {true, Screen::apps, false, 3, 0},
             "Tick the applications to uninstall, then press Delete."},
            {"browse, the root", {true, Screen::browse, false, 0, 0}, "This item cannot be moved to the Trash."},
            {"the dashboard", {true, Screen::dashboard, false, 0, 0},
             "Delete does nothing here: tick the plan's items and choose Approve and Clean."},
            {"duplicates", {true, Screen::duplicates, false, 0, 0},
             "Delete does nothing here: choose Keep Newest, Trash Rest to move the extra copies."},
            {"temporary files", {true, Screen::temporary, false, 0, 0},
             "Delete does nothing here: caches are removed directly. Tick them and choose Clean Selected."},
            {"snapshots", {true, Screen::snapshots, false, 0, 0}, "Delete does nothing on this screen."},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            // The second check ties the two helpers together: a note appears exactly when a scan
            // exists and canMoveToTrash is false, as in "large files, none ticked".
            QCOMPARE(deleteKeyNote(c.target), c.note);
            // A note exactly where the command cannot act.
            QCOMPARE(c.note.has_value(), c.target.hasScanned && !canMoveToTrash(c.target));
        }

        // Pressed on a row of such a screen, Delete shows the note beside it.
        const Screen screens[] = {Screen::temporary, Screen::largeFiles};
        // This part repeats the check through the real window, on one screen with a note of its
        // own and on one list screen with nothing ticked.
        for (const Screen& screen : screens) {
            const TableRow tableRow(screen, screens);
            Shown shown;
            QVERIFY(shown.ok);
            shown.show(screen);
            QWidget* view = shown.window->rootView()->detail()->screenView();
            view->setFocus();
            // Focus and a current row are set in the table, when one exists, so that Delete is
            // pressed on a row.
            if (auto* table = view->findChild<QTableView*>()) {
                table->setFocus();
                table->setCurrentIndex(table->model()->index(0, 1));
            }
            // Any earlier tooltip is hidden first, so only one raised by this Delete can pass the
            // visibility check.
            QToolTip::hideText();
            shown.press(Qt::Key_Delete);
            QVERIFY(!shown.harness.store().cleanupPhase.get());
            // The test polls until the tooltip is visible, and no cleanup may start.
            QTRY_VERIFY(QToolTip::isVisible());
            const std::optional<std::string> note = deleteKeyNote({true, screen, false, 0, 0});
            // Both screens have a note when nothing is ticked, so value_or("") never hides a
            // missing one here.
            QCOMPARE(QToolTip::text(), QString::fromStdString(note.value_or("")));
            QToolTip::hideText();
        }
    }

    // Each case fills in fields that belong to other screens, so an enabled result must come from
    // the shown screen's own choice. For example, "large files, none ticked" stays disabled even
    // though its browse flag and the fifth count are set.
    void moveToTrashFollowsTheShownScreensChoice() {
        const struct {
            const char* what;
            TrashTarget target;
            bool enabled;
        } cases[] = {
            {"before a scan", {false, Screen::largeFiles, true, 3, 3}, false},
            {"browse, a folder that may go", {true, Screen::browse, true, 0, 0}, true},
            {"browse, the root", {true, Screen::browse, false, 5, 5}, false},
            {"large files, one ticked", {true, Screen::largeFiles, false, 1, 0}, true},
            {"large files, none ticked", {true, Screen::largeFiles, true, 0, 4}, false},
            {"apps, two ticked", {true, Screen::apps, false, 0, 2}, true},
            {"apps, none ticked", {true, Screen::apps, true, 4, 0}, false},
            {"the dashboard", {true, Screen::dashboard, true, 4, 4}, false},
            {"duplicates", {true, Screen::duplicates, true, 4, 4}, false},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            // canMoveToTrash and the moveToTrash flag in menuStates must agree on every case.
            QVERIFY2(canMoveToTrash(c.target) == c.enabled, c.what);
            QCOMPARE(menuStates(ScanState::idle(), ScanState::idle(), 0, c.target, false).moveToTrash, c.enabled);
        }
        // The settings entry follows only menuStates' last argument.
        QVERIFY(menuStates(ScanState::idle(), ScanState::idle(), 0, {}, true).settings);
        QVERIFY(!menuStates(ScanState::idle(), ScanState::idle(), 0, {}, false).settings);
    }
};

SPANWELL_UI_TEST(KeyboardTest)
#include "KeyboardTest.moc"
