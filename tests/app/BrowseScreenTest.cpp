/*
 * Tests the browse-by-size screen (BrowseBySizeView) against the store held by a ShellHarness.
 * Each test builds a small scan tree with the helpers below, applies it to the store and shows the
 * view. It then drives either the store's browseSelection or the widgets (table, breadcrumb,
 * treemap, context menu, inspector) and checks that both sides agree. Store changes reach the view
 * only through ShellHarness::deliver(). Widget actions write back into the store at once. A trash
 * move runs as a store task, so its result is visible only after the harness's worker and main
 * queues have run.
 */
#include <QAbstractButton>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTreeView>
#include <optional>
#include <thread>

#include "app/ShellHarness.h"
#include "app/TableRow.h"
#include "app/TestRegistry.h"
#include "app/components/ActionButton.h"
#include "screens/cleanup/browse/BreadcrumbBar.h"
#include "app/components/ToneLabel.h"
#include "screens/cleanup/browse/BrowseBySizeView.h"
#include "screens/cleanup/browse/BrowseTreeModel.h"
#include "screens/cleanup/browse/FolderDetails.h"
#include "screens/cleanup/browse/TreemapView.h"
#include "support/TreeBuilders.h"

using namespace spanwell;
using namespace spanwell::testing;

namespace {

// Builds one tree node whose name comes from its id: "/data/Films/a.mkv" gives "a.mkv" (the text
// after the last '/'), "/" keeps "/", and the empty id becomes the joined root "All Volumes".
// Leaving children as std::nullopt makes a file with no list, while an empty vector makes a folder
// with an empty list, as /srv-empty is built.
NodePtr item(std::string id, int64_t bytes, std::optional<std::vector<NodePtr>> children = std::nullopt) {
    auto node = std::make_shared<DirectoryNode>();
    // The name is worked out from id before id is moved into the node on the next line; in the
    // other order id would already be emptied.
    node->name = id.empty() ? "All Volumes" : id == "/" ? id : id.substr(id.rfind('/') + 1);
    node->id = std::move(id);
    node->bytes = bytes;
    node->fileCount = 1;
    if (children) node->children.emplace(children->begin(), children->end());
    return node;
}

// `node` counting `files` files.
NodePtr counting(const NodePtr& node, int64_t files) {
    // Replaces only the top node so its file count can differ (7 or 1,234,567 below) from the 1
    // that item gives; the node passed in is left as it was.
    auto copy = std::make_shared<DirectoryNode>(*node);
    copy->fileCount = files;
    return copy;
}

// "/" holding /data (Films with two films, and a folded group of small
// items holding /data/notes) and /srv, with a file /srv/log.
ScanResult browseScan(ShellHarness& harness) {
    // Starts from the harness's own result so every field not set here keeps the harness's values.
    // The sizes add up: "/" 10,000 = /data 8,000 + /srv 2,000 + /srv-empty 0, and /data 8,000 =
    // Films 7,000 + the folded group 1,000.
    ScanResult scan = harness.result(0);
    scan.tree = item(
        "/", 10'000,
        std::vector<NodePtr>{
            item("/data", 8'000,
                 std::vector<NodePtr>{
                     item("/data/Films", 7'000,
                          std::vector<NodePtr>{item("/data/Films/a.mkv", 4'000), item("/data/Films/b.mkv", 3'000)}),
                     item("/data/\u200Bsmaller", 1'000, std::vector<NodePtr>{item("/data/notes", 1'000)})}),
            item("/srv", 2'000, std::vector<NodePtr>{item("/srv/log", 2'000)}),
            item("/srv-empty", 0, std::vector<NodePtr>{})});
    // The measured bytes match the root's 10,000, and the volume total is twice that, which is
    // what the inspector's 40.0 share of /data rests on.
    scan.measuredBytes = 10'000;
    scan.volume.total = 20'000;
    scan.volume.free = 10'000;
    scan.volumeRoots = {{"/", "Disk", 10'000, 10'000}};
    return scan;
}

// A layout whose one scan root is "/", so that the folders of browseScan
// lie inside a scanned folder.
const std::function<void(StorePorts&)> scanningTheWholeDisk = [](StorePorts& ports) { ports.layout.scanRoots = {"/"}; };

// Fixture holding a harness and a shown view over browseScan, with an optional starting selection.
struct BrowseScreen {
    // Built with scanningTheWholeDisk, so every folder of browseScan lies inside a scan root and
    // may be offered to the Trash.
    ShellHarness harness{scanningTheWholeDisk};
    std::unique_ptr<BrowseBySizeView> view;

    // The scan and the selection are put in the store and delivered before the view exists, so the
    // view starts from store state rather than writing its own. Passing std::nullopt starts with
    // nothing selected.
    explicit BrowseScreen(std::optional<std::string> selection = std::string("/")) {
        harness.store().applyScan(browseScan(harness), true);
        harness.store().browseSelection.set(selection);
        ShellHarness::deliver();
        view = std::make_unique<BrowseBySizeView>(harness.context());
        view->resize(1100, 700);
        view->show();
        // The second delivery lets whatever the view queued while it was being built and shown
        // reach it before a test looks.
        ShellHarness::deliver();
    }
    OstrelStore& store() { return harness.store(); }
    // Returns an invalid index when the id is no longer in the model, which is how a trashed row
    // is checked to be gone.
    QModelIndex row(const std::string& id) { return view->model()->indexOf(id); }
    // Reads the first selected row of the table, or std::nullopt when nothing is selected.
    std::optional<std::string> tableSelection() {
        const QModelIndexList rows = view->table()->selectionModel()->selectedRows();
        if (rows.isEmpty()) return std::nullopt;
        return view->model()->idAt(rows.front());
    }
    // Scrolls first so that the row's rectangle lies inside the viewport before its centre is used
    // as a click point.
    QPoint pointOf(const std::string& id) {
        view->table()->scrollTo(row(id));
        return view->table()->visualRect(row(id)).center();
    }
    // Lets the store's task run: the move on the worker, then its end.
    void settle() {
        // Several rounds, because a step that ends on the main queue can queue more work for the
        // workers, and the reverse.
        for (int i = 0; i < 4; ++i) {
            harness.workers.runAll();
            harness.main.runPending();
        }
        ShellHarness::deliver();
    }
};

// The screen, shown over `scan`.
std::unique_ptr<BrowseBySizeView> showing(ShellHarness& harness, const ScanResult& scan) {
    harness.store().applyScan(scan, true);
    ShellHarness::deliver();
    auto view = std::make_unique<BrowseBySizeView>(harness.context());
    view->resize(1100, 700);
    view->show();
    ShellHarness::deliver();
    return view;
}

// Flattens a menu into one comparable list: a separator becomes "|" and a disabled action gets "
// (off)". For example, a folded group's menu reads {"Show in File Manager", "|", "Move to Trash
// (off)"}.
QStringList actionTexts(QMenu& menu) {
    QStringList texts;
    for (QAction* action : menu.actions())
        texts << (action->isSeparator() ? QStringLiteral("|") : action->text() + (action->isEnabled() ? "" : " (off)"));
    return texts;
}

// Returns the first action whose text matches exactly, or nullptr when none does.
QAction* action(QMenu& menu, const QString& text) {
    for (QAction* a : menu.actions())
        if (a->text() == text) return a;
    return nullptr;
}

}  // namespace

// Each private slot is one QtTest case; each builds its own harness and view, so no state passes
// from one to the next.
class BrowseScreenTest : public QObject {
    Q_OBJECT
private slots:
    void theTableFollowsTheStoreAndTheStoreTheTable() {
        BrowseScreen screen;
        // The fixture's default selection "/" is already on the table before any change.
        QCOMPARE(screen.tableSelection(), std::optional<std::string>("/"));

        // The store moves: the table selects the row and opens the folders above it.
        screen.store().browseSelection.set(std::string("/data/Films/b.mkv"));
        ShellHarness::deliver();
        QCOMPARE(screen.tableSelection(), std::optional<std::string>("/data/Films/b.mkv"));
        QVERIFY(screen.view->table()->isExpanded(screen.row("/data/Films")));
        QVERIFY(screen.view->table()->isExpanded(screen.row("/data")));

        // The person selects a row: the store follows.
        screen.view->table()->selectionModel()->setCurrentIndex(
            screen.row("/srv"), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // No deliver() here: a selection made in the table is written to the store at once.
        QCOMPARE(screen.store().browseSelection.get(), std::optional<std::string>("/srv"));
        // An item inside a folded group is found and selected as well.
        screen.store().browseSelection.set(std::string("/data/notes"));
        ShellHarness::deliver();
        QCOMPARE(screen.tableSelection(), std::optional<std::string>("/data/notes"));
        QCOMPARE(screen.view->inspector()->shownName(), QStringLiteral("notes"));

        // The table clears its selection: nothing is selected; the
        // breadcrumb and the inspector show the root.
        screen.view->table()->selectionModel()->clearSelection();
        // Clearing the table's selection writes std::nullopt to the store at once. Crumb index 0
        // is the root, which the breadcrumb and the inspector fall back to.
        QCOMPARE(screen.store().browseSelection.get(), std::nullopt);
        ShellHarness::deliver();
        QCOMPARE(screen.view->breadcrumb()->shownCrumbs(), std::vector<size_t>{0});
        QCOMPARE(screen.view->inspector()->shownName(), QStringLiteral("/"));
        QVERIFY(!screen.view->inspector()->trashButton()->isEnabled());
        // None of these selection changes leave an event in the harness.
        QCOMPARE(screen.harness.takeEvents().size(), size_t(0));
    }

    // Starts on a.mkv, so /data and /data/Films are already open; /srv is opened by hand next so
    // that an opening made by the person is also tested.
    void aNewTreeKeepsTheOpenFoldersAndTheSelectionWhereTheyRemain() {
        BrowseScreen screen(std::string("/data/Films/a.mkv"));
        QTreeView* table = screen.view->table();
        table->expand(screen.row("/srv"));
        QVERIFY(table->isExpanded(screen.row("/data/Films")));

        // The selected film goes to the Trash: the store selects its folder.
        screen.view->inspector()->trashButton()->click();
        QMessageBox* box = screen.view->inspector()->confirmation();
        QVERIFY(box);
        for (QAbstractButton* button : box->buttons())
            if (button->text() == QStringLiteral("Move to Trash")) button->click();
        screen.settle();
        QCOMPARE(screen.harness.trashed, std::vector<std::string>{"/data/Films/a.mkv"});
        // After the move the store drops the film from the tree, and its parent becomes both the
        // selection and an open row.
        QVERIFY(!screen.row("/data/Films/a.mkv").isValid());
        QCOMPARE(screen.tableSelection(), std::optional<std::string>("/data/Films"));
        QVERIFY(table->isExpanded(screen.row("/data/Films")));
        QVERIFY(table->isExpanded(screen.row("/srv")));

        // A scan whose tree no longer holds the selection: the root.
        ScanResult smaller = browseScan(screen.harness);
        smaller.tree = item("/", 10'000, std::vector<NodePtr>{item("/srv", 2'000, std::vector<NodePtr>{
                                                                                      item("/srv/log", 2'000)})});
        screen.store().applyScan(smaller, true);
        ShellHarness::deliver();
        QCOMPARE(screen.tableSelection(), std::optional<std::string>("/"));
        QVERIFY(table->isExpanded(screen.row("/srv")));
        QCOMPARE(screen.view->breadcrumb()->shownCrumbs(), std::vector<size_t>{0});
    }

    void aNewTreeUnderTheOpenScreenIsShownWhole() {
        // The screen shows a saved scan of another home, its selection picked
        // through the treemap inside a folded group; the scan that ends finds
        // a tree that holds none of it and counts other files, so the crumbs,
        // the file count, the table, the inspector and its treemap all change
        // in one turn, while the crumbs' own widgets are still being shown.
        ShellHarness harness;
        ScanResult saved = harness.result(0);
        saved.tree = item("/elsewhere", 9'000,
                          std::vector<NodePtr>{item(
                              "/elsewhere/a folder with a rather long name", 9'000,
                              std::vector<NodePtr>{
                                  item("/elsewhere/a folder with a rather long name/Projects", 6'000),
                                  item("/elsewhere/a folder with a rather long name/\u200B2 smaller items", 3'000,
                                       std::vector<NodePtr>{
                                           item("/elsewhere/a folder with a rather long name/notes", 2'000,
                                                std::vector<NodePtr>{}),
                                           item("/elsewhere/a folder with a rather long name/todo", 1'000)})})});
        // The root counts 7 files, so the later change to "1.2M files" shows that the count was
        // redrawn.
        saved.tree = counting(saved.tree, 7);
        saved.volume.total = 20'000;
        auto view = showing(harness, saved);
        harness.store().browseSelection.set(
            std::string("/elsewhere/a folder with a rather long name/\u200B2 smaller items"));
        ShellHarness::deliver();
        TreemapView* map = view->inspector()->treemap();
        // With the group selected, the treemap holds the group's two children; tile 0 is notes,
        // which the click below selects.
        QCOMPARE(map->tiles().size(), size_t(2));
        QTest::mouseClick(map, Qt::LeftButton, {}, map->tileRect(map->tiles()[0]).center().toPoint());
        ShellHarness::deliver();
        QCOMPARE(harness.store().browseSelection.get(),
                 std::optional<std::string>("/elsewhere/a folder with a rather long name/notes"));
        // Four crumbs: /elsewhere, the long-named folder, the group and notes.
        QCOMPARE(view->breadcrumb()->shownCrumbs(), (std::vector<size_t>{0, 1, 2, 3}));
        // Runs the posted widget events, so the crumbs' widgets are in the middle of being shown
        // when the new tree arrives.
        QCoreApplication::processEvents();

        ScanResult found = browseScan(harness);
        // 1,234,567 files, which the breadcrumb shows rounded as "1.2M files".
        found.tree = counting(found.tree, 1'234'567);
        harness.store().applyScan(found, true);
        ShellHarness::deliver();
        QCoreApplication::processEvents();

        // The model must hold the store's current root, not the saved tree.
        QCOMPARE(view->model()->tree(), harness.store().browseRoot());
        QCOMPARE(view->breadcrumb()->shownCrumbs(), std::vector<size_t>{0});
        QCOMPARE(view->breadcrumb()->crumbButton(0)->text(), QStringLiteral("/"));
        QCOMPARE(view->breadcrumb()->filesText(), QStringLiteral("1.2M files"));
        // No crumb of the old path is left on show.
        int shownButtons = 0;
        for (QAbstractButton* button : view->breadcrumb()->findChildren<QAbstractButton*>())
            if (button->isVisible() && button != view->breadcrumb()->inspectorButton()) ++shownButtons;
        QCOMPARE(shownButtons, 1);
        const QModelIndexList rows = view->table()->selectionModel()->selectedRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(view->model()->idAt(rows.front()), std::string("/"));
        QCOMPARE(view->inspector()->shownName(), QStringLiteral("/"));
        // The root has three children, but the 0-byte /srv-empty gets no tile, leaving /data and
        // /srv, with /data first.
        QCOMPARE(map->tiles().size(), size_t(2));
        QCOMPARE(map->tiles()[0].id, std::string("/data"));
    }

    void theTreeItReplacesIsFreedOnAWorker() {
        // The table keeps the tree it shows until the next one arrives, so
        // once the store has let go of the old tree the table is its last
        // owner; freeing a large tree in the event loop holds the window up.
        std::optional<std::thread::id> freedOn;
        ShellHarness harness(scanningTheWholeDisk);
        ScanResult saved = browseScan(harness);
        // The callback records the thread on which this tree is finally freed.
        saved.tree = watched(saved.tree, [&] { freedOn = std::this_thread::get_id(); });
        auto view = showing(harness, saved);
        // Drops the test's own hold, so only the store and the view's model still keep the old
        // tree.
        saved.tree.reset();
        QVERIFY(view->model()->tree());

        ScanResult found = harness.result(2);
        harness.store().applyScan(found, false);
        // The store's worker lets go of its own hold first.
        harness.workers.runAll();
        // Running the workers here only lets go of the store's hold; the model still keeps the
        // tree, so it is not freed yet.
        QVERIFY(!freedOn);
        ShellHarness::deliver();
        QCoreApplication::processEvents();
        QCOMPARE(view->model()->tree(), found.tree);
        QVERIFY(!freedOn);

        // Handed to a worker once the window has had time to draw the new tree.
        harness.main.advance(OstrelStore::releaseHoldOff);
        QVERIFY(!freedOn);
        std::thread::id worker;
        // The workers run on a new thread whose id is known, and join() finishes before worker and
        // freedOn are read.
        std::thread([&] {
            worker = std::this_thread::get_id();
            harness.workers.runAll();
        }).join();
        QCOMPARE(freedOn, std::optional<std::thread::id>(worker));
    }

    // Selecting /data/Films shows crumbs 0, 1 and 2, with the last one in DemiBold.
    void theBreadcrumbNamesThePathAndItsCrumbsSelect() {
        BrowseScreen screen(std::string("/data/Films"));
        BreadcrumbBar* bar = screen.view->breadcrumb();
        QCOMPARE(bar->shownCrumbs(), (std::vector<size_t>{0, 1, 2}));
        QCOMPARE(bar->crumbButton(2)->text(), QStringLiteral("Films"));
        QCOMPARE(bar->crumbButton(2)->font().weight(), QFont::DemiBold);
        QCOMPARE(bar->crumbButton(1)->font().weight(), QFont::Normal);
        // Each crumb has the room its name needs.
        for (size_t i : bar->shownCrumbs())
            QVERIFY(bar->crumbButton(i)->width() >= bar->crumbButton(i)->sizeHint().width());
        // The file count belongs to the tree, not to the selection, so it must not change when a
        // crumb selects /data.
        const QString files = bar->filesText();
        // Clicking a crumb writes the store at once; the breadcrumb then shortens to {0, 1} after
        // delivery.
        QTest::mouseClick(bar->crumbButton(1), Qt::LeftButton);
        QCOMPARE(screen.store().browseSelection.get(), std::optional<std::string>("/data"));
        ShellHarness::deliver();
        QCOMPARE(bar->shownCrumbs(), (std::vector<size_t>{0, 1}));
        QCOMPARE(screen.tableSelection(), std::optional<std::string>("/data"));
        QCOMPARE(bar->filesText(), files);
    }

    void theContextMenuOnEachKindOfRow() {
        BrowseScreen screen;
        const QString reveal = QStringLiteral("Show in File Manager");
        const QString trash = QStringLiteral("Move to Trash");
        // One row per kind of place clicked, with the exact menu expected there.
        const struct {
            const char* name;
            std::string id;  // empty: a click on empty space
            QStringList texts;
        } cases[] = {
            {"empty space", "", {reveal}},
            {"the root", "/", {reveal, "|", trash + " (off)"}},
            {"a folded group", "/data/\u200Bsmaller", {reveal, "|", trash + " (off)"}},
            {"a folder", "/data/Films", {reveal, "|", trash}},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            // With only a few rows open, a point 5 pixels above the bottom of the viewport lies
            // below every row, which counts as empty space.
            const QPoint at = c.id.empty() ? QPoint(200, screen.view->table()->viewport()->height() - 5)
                                           : screen.pointOf(c.id);
            std::unique_ptr<QMenu> menu(screen.view->contextMenuAt(at));
            QVERIFY2(actionTexts(*menu) == c.texts, c.name);
            // Triggers the reveal action in every case; the results are checked together after the
            // loop.
            action(*menu, reveal)->trigger();
        }
        // What each "Show in File Manager" showed: the root, the root, the
        // folder holding the folded group, the folder.
        QCOMPARE(screen.harness.desktop.revealer->revealed,
                 (std::vector<std::string>{"/", "/", "/data", "/data/Films"}));

        // "Move to Trash" selects the row and moves it at once.
        std::unique_ptr<QMenu> menu(screen.view->contextMenuAt(screen.pointOf("/srv/log")));
        // The selection moves to the row synchronously; the move itself only happens once settle()
        // runs the queues, after which the selection falls back to the parent /srv.
        action(*menu, trash)->trigger();
        QCOMPARE(screen.store().browseSelection.get(), std::optional<std::string>("/srv/log"));
        screen.settle();
        QCOMPARE(screen.harness.trashed, std::vector<std::string>{"/srv/log"});
        QCOMPARE(screen.store().browseSelection.get(), std::optional<std::string>("/srv"));
    }

    void aVolumeRowOffersNoTrashAndTheStoreRemovesNothing() {
        ShellHarness harness(scanningTheWholeDisk);
        ScanResult scan = harness.result(0);
        // A joined root with the empty id over two volume roots, "/" and /media/d.
        scan.tree = item("", 1'000,
                         std::vector<NodePtr>{item("/", 600, std::vector<NodePtr>{item("/home", 600)}),
                                              item("/media/d", 400, std::vector<NodePtr>{item("/media/d/x", 400)})});
        scan.volumeRoots = {{"/", "Disk", 600, 600}, {"/media/d", "d", 400, 400}};
        const std::unique_ptr<BrowseBySizeView> shown = showing(harness, scan);
        BrowseBySizeView& view = *shown;
        view.table()->scrollTo(view.model()->indexOf("/media/d"));
        std::unique_ptr<QMenu> menu(view.contextMenuAt(view.table()->visualRect(view.model()->indexOf("/media/d")).center()));
        QCOMPARE(actionTexts(*menu), (QStringList{"Show in File Manager", "|", "Move to Trash (off)"}));
        // Asked all the same, the store declines.
        harness.store().browseSelection.set(std::string("/media/d"));
        // Even when the volume root is selected directly, trashBrowseSelection returns false and
        // queues no move; running both queues confirms that nothing is trashed.
        QVERIFY(!harness.store().trashBrowseSelection());
        harness.workers.runAll();
        harness.main.runPending();
        QVERIFY(harness.trashed.empty());

        // The joined root is no path: nothing to show, from the menu or the inspector.
        std::unique_ptr<QMenu> onRoot(view.contextMenuAt(view.table()->visualRect(view.model()->indexOf("")).center()));
        QCOMPARE(actionTexts(*onRoot), (QStringList{"Show in File Manager (off)", "|", "Move to Trash (off)"}));
        harness.store().browseSelection.set(std::string(""));
        ShellHarness::deliver();
        QVERIFY(!view.inspector()->revealButton()->isEnabled());
    }

    // The home folder and every scan root stay: the menu and the inspector
    // do not offer to move them, while what lies inside them may go.
    void theHomeFolderAndTheScanRootsOfferNoTrash() {
        // The default layout, whose scan roots are the home folder and usr under the harness
        // folder's root directory.
        ShellHarness harness;
        const std::string home = harness.home();
        // The layout's scan roots: the home folder, then /usr below the system root.
        const std::string usr = (harness.folder.path() + QStringLiteral("/root/usr")).toStdString();
        ScanResult scan = harness.result(0);
        scan.tree = item("/", 3'000,
                         std::vector<NodePtr>{item(home, 2'000, std::vector<NodePtr>{item(home + "/Films", 2'000)}),
                                              item(usr, 1'000, std::vector<NodePtr>{item(usr + "/lib", 1'000)})});
        const std::unique_ptr<BrowseBySizeView> shown = showing(harness, scan);
        BrowseBySizeView& view = *shown;
        const struct {
            std::string id;
            bool offered;
        } cases[] = {{home, false}, {usr, false}, {home + "/Films", true}, {usr + "/lib", true}};
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            view.table()->scrollTo(view.model()->indexOf(c.id));
            std::unique_ptr<QMenu> menu(view.contextMenuAt(view.table()->visualRect(view.model()->indexOf(c.id)).center()));
            // The trash entry is the menu's last action, so only that one is compared.
            QCOMPARE(actionTexts(*menu).last(), QStringLiteral("Move to Trash") + (c.offered ? "" : " (off)"));
            // The inspector's trash button must agree with the menu for the same row.
            harness.store().browseSelection.set(c.id);
            ShellHarness::deliver();
            QCOMPARE(view.inspector()->trashButton()->isEnabled(), c.offered);
        }
    }

    void aDoubleClickShowsTheRowInTheFileManager() {
        BrowseScreen screen;
        screen.view->table()->expand(screen.row("/data"));
        // /data is opened first so that /data/Films has a row on screen to click.
        const QPoint at = screen.pointOf("/data/Films");
        // The first click of the two selects, the second shows.
        QTest::mouseClick(screen.view->table()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(screen.view->table()->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(screen.harness.desktop.revealer->revealed, std::vector<std::string>{"/data/Films"});
        // It neither opens the folder nor moves anywhere else.
        QVERIFY(!screen.view->table()->isExpanded(screen.row("/data/Films")));
        QCOMPARE(screen.store().browseSelection.get(), std::optional<std::string>("/data/Films"));
        // Return on the current row does the same.
        screen.store().browseSelection.set(std::string("/srv"));
        ShellHarness::deliver();
        // Return acts on the current row, which follows the store's selection /srv.
        QTest::keyClick(screen.view->table(), Qt::Key_Return);
        QCOMPARE(screen.harness.desktop.revealer->revealed, (std::vector<std::string>{"/data/Films", "/srv"}));
    }

    void theInspectorShowsTheSelectionAndItsChildren() {
        BrowseScreen screen(std::string("/data"));
        FolderDetails* inspector = screen.view->inspector();
        QCOMPARE(inspector->shownName(), QStringLiteral("data"));
        // 40.0 fits /data's 8,000 bytes against the 20,000-byte volume total, rather than the
        // 10,000 bytes measured.
        QCOMPARE(inspector->shareText(), QStringLiteral("40.0"));
        QVERIFY(!inspector->showsNoChildren());
        // /data's two children are Films (7,000) and the folded group (1,000), with the larger one
        // first.
        QCOMPARE(inspector->treemap()->tiles().size(), size_t(2));
        QCOMPARE(inspector->treemap()->tiles()[0].id, std::string("/data/Films"));
        QVERIFY(inspector->trashButton()->isEnabled());

        // A click on a tile selects that child everywhere.
        TreemapView* map = inspector->treemap();
        const QPoint tile = map->tileRect(map->tiles()[0]).center().toPoint();
        // A click on a tile writes the store at once; the table, the crumbs and the inspector
        // follow after delivery.
        QTest::mouseClick(map, Qt::LeftButton, {}, tile);
        QCOMPARE(screen.store().browseSelection.get(), std::optional<std::string>("/data/Films"));
        ShellHarness::deliver();
        QCOMPARE(screen.tableSelection(), std::optional<std::string>("/data/Films"));
        QCOMPARE(screen.view->breadcrumb()->shownCrumbs(), (std::vector<size_t>{0, 1, 2}));
        QCOMPARE(inspector->shownName(), QStringLiteral("Films"));

        // A file, and a folder with an empty list: "No child folders".
        for (const char* id : {"/data/Films/a.mkv", "/srv-empty"}) {
            screen.store().browseSelection.set(std::string(id));
            ShellHarness::deliver();
            QVERIFY2(inspector->showsNoChildren(), id);
            QVERIFY(inspector->treemap()->tiles().empty());
        }
        // A folder whose children are all files still has its treemap.
        screen.store().browseSelection.set(std::string("/srv"));
        ShellHarness::deliver();
        QVERIFY(!inspector->showsNoChildren());
        // /srv holds only the file /srv/log, which still gets one tile.
        QCOMPARE(inspector->treemap()->tiles().size(), size_t(1));

        inspector->revealButton()->click();
        QCOMPARE(screen.harness.desktop.revealer->revealed, std::vector<std::string>{"/srv"});
    }

    void moveToTrashAsksFirstAndCancelLeavesEverything() {
        BrowseScreen screen(std::string("/data/Films"));
        FolderDetails* inspector = screen.view->inspector();
        inspector->trashButton()->click();
        QMessageBox* box = inspector->confirmation();
        QVERIFY(box);
        // The item's name is quoted with curly quotes in both the question and the explanation.
        QCOMPARE(box->text(), QStringLiteral("Move \u201CFilms\u201D to the Trash?"));
        QVERIFY(box->informativeText().startsWith(QStringLiteral("\u201CFilms\u201D and everything inside it")));
        QStringList buttons;
        for (QAbstractButton* button : box->buttons()) buttons << button->text();
        QVERIFY(buttons.contains(QStringLiteral("Move to Trash")));
        QVERIFY(buttons.contains(QStringLiteral("Cancel")));
        for (QAbstractButton* button : box->buttons())
            if (button->text() == QStringLiteral("Cancel")) button->click();
        screen.settle();
        QVERIFY(screen.harness.trashed.empty());
        QVERIFY(screen.row("/data/Films").isValid());
        QCOMPARE(screen.store().browseSelection.get(), std::optional<std::string>("/data/Films"));

        // When the move fails, the row stays and the store keeps the failure.
        screen.harness.trashSucceeds = false;
        inspector->trashButton()->click();
        // Waits for the second confirmation box to be shown before its buttons are pressed.
        QTRY_VERIFY(inspector->confirmation() == nullptr || inspector->confirmation()->isVisible());
        for (QAbstractButton* button : inspector->confirmation()->buttons())
            if (button->text() == QStringLiteral("Move to Trash")) button->click();
        // The move has not run yet, so no failure is shown until settle().
        QVERIFY(inspector->failureNote()->isHidden());
        // Set after the click but before settle(), because the failing move reads the message only
        // when it runs.
        screen.harness.trashFailure = "/data/Films \u2014 changed since it was listed";
        screen.settle();
        // The harness records the attempt even though the move fails, while the row stays in the
        // tree.
        QCOMPARE(screen.harness.trashed, std::vector<std::string>{"/data/Films"});
        QVERIFY(screen.row("/data/Films").isValid());
        // The inspector tells why, while it shows that item.
        QVERIFY(!inspector->failureNote()->isHidden());
        QCOMPARE(inspector->failureNote()->text(),
                 QStringLiteral("Not moved to the Trash: /data/Films \u2014 changed since it was listed"));
        QVERIFY(screen.store().lastOutcome.get().has_value());
        QCOMPARE(screen.tableSelection(), std::optional<std::string>("/data/Films"));
        screen.store().browseSelection.set(std::string("/srv"));
        ShellHarness::deliver();
        // The failure note belongs to the item it was about; selecting /srv hides it.
        QVERIFY(inspector->failureNote()->isHidden());

        // The root, a folded group: the button is off.
        for (const char* id : {"/", "/data/\u200Bsmaller"}) {
            screen.store().browseSelection.set(std::string(id));
            ShellHarness::deliver();
            QVERIFY2(!inspector->trashButton()->isEnabled(), id);
        }
    }

    void theInspectorColumnFollowsItsSwitch() {
        BrowseScreen screen;
        QVERIFY(screen.view->inspector()->isVisible());
        QVERIFY(screen.view->breadcrumb()->inspectorButton()->isChecked());
        screen.view->breadcrumb()->inspectorButton()->click();
        // The toggle writes the store at once; the column hides only after delivery.
        QCOMPARE(screen.store().inspectorPresented.get(), false);
        ShellHarness::deliver();
        QVERIFY(!screen.view->inspector()->isVisible());
        QVERIFY(!screen.view->breadcrumb()->inspectorButton()->isChecked());
        // The selection stays.
        QCOMPARE(screen.store().browseSelection.get(), std::optional<std::string>("/"));
        // Setting the store's flag directly shows the column again, so the switch and the store
        // stay in step both ways.
        screen.store().inspectorPresented.set(true);
        ShellHarness::deliver();
        QVERIFY(screen.view->inspector()->isVisible());
    }

    void aSelectionThousandsOfFoldersDeepIsShown() {
        ShellHarness harness;
        ScanResult scan = harness.result(0);
        std::string id = "/d";
        // The deepest id is "/d" repeated 3,000 times, that is 3,000 levels below "/".
        for (int level = 1; level < 3'000; ++level) id += "/d";
        const std::string deepest = id;
        NodePtr node = item(id, 1);
        // Wraps the node from the bottom up; each pass drops the last "/d", so the top node is
        // "/d", held directly by "/".
        for (int level = 2'999; level > 0; --level) {
            id.resize(id.size() - 2);
            node = item(id, 1, std::vector<NodePtr>{node});
        }
        scan.tree = item("/", 1, std::vector<NodePtr>{node});
        harness.store().applyScan(scan, true);
        harness.store().browseSelection.set(deepest);
        ShellHarness::deliver();
        BrowseBySizeView view(harness.context());
        view.resize(1100, 700);
        view.show();
        ShellHarness::deliver();
        const QModelIndexList rows = view.table()->selectionModel()->selectedRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(view.model()->idAt(rows.front()), deepest);
        // The root, an ellipsis and the nearest crumbs, the selection last.
        const std::vector<size_t>& crumbs = view.breadcrumb()->shownCrumbs();
        QCOMPARE(crumbs.front(), size_t(0));
        // Crumb 0 is "/", and crumb 3,000 is the deepest folder, counted in levels below the root.
        QCOMPARE(crumbs.back(), size_t(3'000));
        // Fewer than 100 crumbs are shown, so the ones in the middle are left out behind an
        // ellipsis.
        QVERIFY(crumbs.size() < 100);
    }

    void buildingTheScreenWritesNothing() {
        ShellHarness harness;
        harness.store().applyScan(browseScan(harness), true);
        harness.store().browseSelection.set(std::string("/data/Films/b.mkv"));
        harness.store().inspectorPresented.set(false);
        ShellHarness::deliver();
        // Clears the events left by setting up the store, so only what the view does is counted.
        harness.takeEvents();
        int writes = 0;
        // Counts every change the view might write to either store value while it is built, shown
        // and given its first delivery.
        QObject::connect(&harness.bridge(), &StoreBridge::browseSelectionChanged, [&writes] { ++writes; });
        QObject::connect(&harness.bridge(), &StoreBridge::inspectorPresentedChanged, [&writes] { ++writes; });
        BrowseBySizeView view(harness.context());
        view.resize(1100, 700);
        view.show();
        ShellHarness::deliver();
        QCOMPARE(writes, 0);
        // The view must take on b.mkv and the closed inspector as they are, writing neither back.
        QCOMPARE(harness.store().browseSelection.get(), std::optional<std::string>("/data/Films/b.mkv"));
        QVERIFY(harness.takeEvents().empty());
    }
};

SPANWELL_UI_TEST(BrowseScreenTest)
#include "BrowseScreenTest.moc"
