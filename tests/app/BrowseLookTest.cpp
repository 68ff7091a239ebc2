/*
 * Tests the browse screen's presentation rules: each row's share of its parent and the colour band
 * it falls in, the swatch and root styling, breadcrumbs and how they shrink to fit, the context
 * menu's offers, the inspector's figures and texts, single-line names and column widths. Two
 * builders make small scans with hand-picked byte counts, one volume and two volumes under a
 * joined root, which the store-based tests load with store.scan.set before querying.
 */
#include <QTest>

#include "app/ShellHarness.h"
#include "app/TableRow.h"
#include "app/TestRegistry.h"
#include "model/Formatters.h"
#include "screens/cleanup/browse/BrowseLook.h"
#include "screens/cleanup/browse/ShownName.h"

using namespace spanwell;
using namespace spanwell::testing;

namespace {

// Builds a node named after its id: the empty id is the joined root, named All Volumes, "/" keeps
// its own name, and any other id takes the part after the last slash, so "/red/deep" is named
// deep. A node given no children vector is a file, and files defaults to 1.
NodePtr item(std::string id, int64_t bytes, std::optional<std::vector<NodePtr>> children = std::nullopt,
             int64_t files = 1) {
    auto node = std::make_shared<DirectoryNode>();
    node->name = id.empty() ? "All Volumes" : id == "/" ? id : id.substr(id.rfind('/') + 1);
    node->id = std::move(id);
    node->bytes = bytes;
    node->fileCount = files;
    if (children) node->children.emplace(children->begin(), children->end());
    return node;
}

// One volume of 10,000 bytes in use, measured exactly: sizes on disk are
// the nodes' bytes.
ScanResult oneVolume() {
    ScanResult scan = ScanResult::empty();
    scan.volume.total = 20'000;
    scan.volume.free = 10'000;
    // The root's children add up to its 10,000 bytes (4,000 + 1,800 + 1,799 + 0 + 2,401); 4,000
    // sits exactly on 40 %, 1,800 on 18 % and 1,799 just below it.
    scan.tree = item("/", 10'000,
                     std::vector<NodePtr>{
                         item("/red", 4'000,
                              std::vector<NodePtr>{item("/red/deep", 1'000, std::vector<NodePtr>{item(
                                                                                 "/red/deep/down", 250,
                                                                                 std::vector<NodePtr>{item(
                                                                                     "/red/deep/down/file", 50)})})}),
                         item("/orange", 1'800), item("/accent", 1'799),
                         item("/empty", 0, std::vector<NodePtr>{item("/empty/none", 0)}),
                         item("/\u200Bsmaller", 2'401, std::vector<NodePtr>{item("/folded", 2'401)})},
                     1'284'512);
    scan.measuredBytes = 10'000;
    scan.volumeRoots = {{"/", "Disk", 10'000, 10'000}};
    return scan;
}

// Two volumes under the joined root: 600 and 400 bytes in use.
ScanResult twoVolumes() {
    ScanResult scan = ScanResult::empty();
    // Zero total and free, as for a joined root; the inspector test sets its own total when it
    // needs one.
    scan.volume.total = 0;
    scan.volume.free = 0;
    // The joined root has the empty id and both volumes' 1,000 bytes, so the volumes' shares are
    // 600/1,000 and 400/1,000.
    scan.tree = item("", 1'000,
                     std::vector<NodePtr>{item("/", 600, std::vector<NodePtr>{item("/home", 300)}),
                                          item("/media/d", 400, std::vector<NodePtr>{item("/media/d/x", 100)})});
    scan.measuredBytes = 1'000;
    scan.volumeRoots = {{"/", "Disk", 600, 600}, {"/media/d", "d", 400, 400}};
    return scan;
}

}  // namespace

class BrowseLookTest : public QObject {
    Q_OBJECT
private slots:
    // Each case loads a scan, finds the node by id and checks its share, the colour band and the
    // help text; the help rounds to one decimal, so 17.99 reads 18.0% yet stays accent.
    void shareAndColourOfEachRow() {
        ShellHarness harness;
        OstrelStore& store = harness.store();
        const struct {
            const char* name;
            ScanResult scan;
            std::string id;
            double share;
            NamedColor color;
            std::string help;
        } cases[] = {
            {"the root", oneVolume(), "/", 100, NamedColor::red, "100.0% of its parent folder"},
            {"exactly 40", oneVolume(), "/red", 40, NamedColor::red, "40.0% of its parent folder"},
            {"exactly 18", oneVolume(), "/orange", 18, NamedColor::orange, "18.0% of its parent folder"},
            {"17.99", oneVolume(), "/accent", 17.99, NamedColor::accent, "18.0% of its parent folder"},
            {"a parent of 0 bytes", oneVolume(), "/empty/none", 0, NamedColor::accent, "0.0% of its parent folder"},
            {"three levels down, against its own parent", oneVolume(), "/red/deep/down", 25, NamedColor::orange,
             "25.0% of its parent folder"},
            {"a folded item, against the folder of its path", oneVolume(), "/folded", 24.01, NamedColor::orange,
             "24.0% of its parent folder"},
            {"a volume against the joined root", twoVolumes(), "/", 60, NamedColor::red,
             "60.0% of its parent folder"},
            {"another volume", twoVolumes(), "/media/d", 40, NamedColor::red, "40.0% of its parent folder"},
            {"the joined root", twoVolumes(), "", 100, NamedColor::red, "100.0% of its parent folder"},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            store.scan.set(c.scan);
            const NodePtr node = nodeWithID(store.scan->tree, c.id);
            QVERIFY2(node, c.name);
            // Measured against the parent folder by path: /red/deep/down is 250 of 1,000, so 25,
            // and /folded is 2,401 of the root's 10,000, so 24.01, not 100 of its fold.
            const double share = shareOfParent(store, *node);
            QVERIFY2(std::abs(share - c.share) < 1e-9, qPrintable(QStringLiteral("%1: %2").arg(c.name).arg(share)));
            QVERIFY2(shareColor(share) == c.color, c.name);
            QCOMPARE(shareHelp(share), c.help);
        }
        // The boundaries themselves.
        QCOMPARE(shareColor(40), NamedColor::red);
        QCOMPARE(shareColor(39.999), NamedColor::orange);
        QCOMPARE(shareColor(18), NamedColor::orange);
        QCOMPARE(shareColor(17.99), NamedColor::accent);
        QCOMPARE(shareColor(0), NamedColor::accent);
    }

    void theHolderSavesTheSearchButNeverChangesTheShare() {
        ShellHarness harness;
        OstrelStore& store = harness.store();
        store.scan.set(oneVolume());
        const NodePtr deep = nodeWithID(store.scan->tree, "/red/deep");
        const NodePtr down = nodeWithID(store.scan->tree, "/red/deep/down");
        // Passing the parent as holder only spares the search; the share equals the one computed
        // without a holder.
        QCOMPARE(shareOfParent(store, *down, deep.get()), shareOfParent(store, *down));
        // A holder that is not the parent folder (a folded group) is passed over.
        const NodePtr fold = nodeWithID(store.scan->tree, "/\u200Bsmaller");
        const NodePtr folded = nodeWithID(store.scan->tree, "/folded");
        QCOMPARE(shareOfParent(store, *folded, fold.get()), shareOfParent(store, *folded));
    }

    void theSwatchIsADotForAFileAndTheRootIsNamedInSemibold() {
        ShellHarness harness;
        OstrelStore& store = harness.store();
        store.scan.set(oneVolume());
        const NodePtr& tree = store.scan->tree;
        // /orange has no children and gets a file's 3.5 radius; the folder /red gets 2.0.
        QCOMPARE(swatchRadius(*nodeWithID(tree, "/orange")), 3.5);
        QCOMPARE(swatchRadius(*nodeWithID(tree, "/red")), 2.0);
        // The scan's own tree counts as the root; a child folder does not.
        QVERIFY(isTreeRoot(store, *tree));
        QVERIFY(!isTreeRoot(store, *nodeWithID(tree, "/red")));
    }

    void theBreadcrumbRunsFromTheRootToTheSelection() {
        ShellHarness harness;
        OstrelStore& store = harness.store();
        store.scan.set(oneVolume());
        const struct {
            std::optional<std::string> selection;
            std::vector<Crumb> crumbs;
        } cases[] = {
            {"/", {{"/", "/", true}}},
            {std::nullopt, {{"/", "/", true}}},
            {"/nowhere", {{"/", "/", true}}},
            {"/red/deep", {{"/", "/", false}, {"/red", "red", false}, {"/red/deep", "deep", true}}},
            {"/folded",
             {{"/", "/", false}, {"/\u200Bsmaller", "\u200Bsmaller", false}, {"/folded", "folded", true}}},
        };
        // A selection that is missing or not in the tree leaves only the root crumb; in each case
        // the last crumb is the one flagged true, and /folded is reached through its fold as the
        // tree holds it.
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            store.browseSelection.set(c.selection);
            QCOMPARE(breadcrumbCrumbs(store.browsePath()), c.crumbs);
            // The count of files is the scan's, whatever is selected.
            QCOMPARE(scanFilesText(store), std::string("1.3M files"));
        }
        // A name that is not one line of valid text is shown as one.
        QCOMPARE(breadcrumbCrumbs({item("/a\nb\xff", 1)}).front().name, std::string("a b\uFFFD"));
    }

    void crumbsThatDoNotFitLeaveTheRootAndTheNearestOnes() {
        const struct {
            std::vector<double> widths;
            double room;
            std::vector<size_t> shown;
        } cases[] = {
            {{}, 100, {}},
            {{40}, 10, {0}},
            {{40, 50}, 10, {0, 1}},
            {{40, 50, 60}, 150, {0, 1, 2}},
            {{40, 50, 60}, 149, {0, 2}},
            {{40, 50, 60, 70}, 40 + 10 + 60 + 70, {0, 2, 3}},
            {{40, 50, 60, 70}, 40 + 10 + 60 + 70 - 1, {0, 3}},
            {{40, 50, 60, 70}, 0, {0, 3}},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            // The 10 is charged once whenever crumbs are left out: for 40, 50, 60, 70 the root,
            // third and last fit in 40 + 10 + 60 + 70 = 180, and one less leaves only root and
            // last. Root and last stay even with no room, and every crumb shows when their plain
            // sum fits, as 150 does for 40, 50, 60.
            QCOMPARE(fittingCrumbs(c.widths, 10, c.room), c.shown);
        }
        // A path thousands of folders deep shows a handful of crumbs.
        const std::vector<double> deep(3'000, 30);
        // At 30 each, root, last and the 10 already take 70, so only a few of the nearest crumbs
        // fit however deep the path.
        const std::vector<size_t> shown = fittingCrumbs(deep, 10, 600);
        QCOMPARE(shown.front(), size_t(0));
        QCOMPARE(shown.back(), size_t(2'999));
        QVERIFY(shown.size() < 25);
    }

    void theContextMenuOffersWhatTheClickedRowAllows() {
        // A folded group's id, marked by U+200B before its name.
        const std::string fold = "/home/u/\u200Bsmaller";
        const struct {
            const char* name;
            std::vector<std::string> ids;
            std::string tree;
            BrowseMenu menu;
        } cases[] = {
            {"empty space", {}, "/", {"/", true, false, false, ""}},
            {"empty space, several volumes", {}, "", {"", false, false, false, ""}},
            {"the root", {"/"}, "/", {"/", true, true, false, "/"}},
            {"the joined root", {""}, "", {"", false, true, false, ""}},
            {"a folded group", {fold}, "/", {fold, true, true, false, fold}},
            {"a volume (the store declines it)", {"/media/d"}, "", {"/media/d", true, true, false, "/media/d"}},
            {"the home folder (the store declines it)", {"/home/u"}, "/", {"/home/u", true, true, false, "/home/u"}},
            {"a folder", {"/home/u/Videos"}, "/", {"/home/u/Videos", true, true, true, "/home/u/Videos"}},
        };
        // The store's rule, as it answers for these ids.
        const auto canTrash = [](const std::string& id) { return id == "/home/u/Videos"; };
        // The fourth field is true only for /home/u/Videos, the one id canTrash accepts; the
        // second is false only when the row is the joined root, id empty; the last is empty for
        // empty space and the joined root, otherwise the clicked id.
        for (const auto& c : cases) QVERIFY2(browseMenu(c.ids, c.tree, canTrash) == c.menu, c.name);
    }

    void theInspectorsFigures() {
        ShellHarness harness;
        OstrelStore& store = harness.store();
        ScanResult scan = oneVolume();
        // The tree is swapped for one with a Films folder under the harness's home while
        // volume.total stays 20,000, so Films' 2,500 bytes are 12.5 % of the volume.
        scan.tree = item("/", 10'000, std::vector<NodePtr>{item(harness.home() + "/Films", 2'500)});
        store.scan.set(scan);
        const NodePtr films = nodeWithID(store.scan->tree, harness.home() + "/Films");
        InspectorFigures figures = inspectorFigures(store, *films);
        QCOMPARE(figures.name, std::string("Films"));
        QCOMPARE(figures.size, formatBytes(2'500));
        QCOMPARE(figures.shareOfVolume, std::string("12.5"));
        QCOMPARE(figures.files, std::string("1"));
        // Either the path with ~ for the home or the full path is accepted.
        QVERIFY(figures.path == "~/Films" || figures.path == harness.home() + "/Films");

        // A folded group of small items shows the folder that holds them, a path that exists.
        const NodePtr fold = item(harness.home() + "/Films/\u200B12 smaller items", 40);
        figures = inspectorFigures(store, *fold);
        QVERIFY2(figures.path == "~/Films" || figures.path == harness.home() + "/Films", figures.path.c_str());
        const NodePtr topFold = item("/\u200B3 smaller items", 40);
        QCOMPARE(inspectorFigures(store, *topFold).path, std::string("/"));

        // A volume of 0 bytes: "0".
        scan.volume.total = 0;
        store.scan.set(scan);
        QCOMPARE(shareOfVolumeText(store, *films), std::string("0"));

        // The joined root of several volumes has no path, and can pass 100 %.
        ScanResult joined = twoVolumes();
        // Against a total of 800, the joined root's 1,000 bytes give 1,000 / 800 = 125.0.
        joined.volume.total = 800;
        store.scan.set(joined);
        figures = inspectorFigures(store, *store.scan->tree);
        QCOMPARE(figures.path, std::string());
        QCOMPARE(figures.shareOfVolume, std::string("125.0"));

        // Question and message both quote the node's name in curly quotes.
        QCOMPARE(trashQuestion(*films), std::string("Move \u201CFilms\u201D to the Trash?"));
        QCOMPARE(trashMessage(*films), std::string("\u201CFilms\u201D and everything inside it moves to the Trash. You "
                                                   "can put it back until you empty it; the space is freed then."));
    }

    void namesAreShownOnOneLineOfValidText() {
        const struct {
            std::string raw, shown;
        } cases[] = {
            {"plain", "plain"},
            {"two\nlines", "two lines"},
            {"tab\tand\rreturn", "tab and return"},
            {"bad\xff\xfe", "bad\uFFFD\uFFFD"},
            {"caf\u00E9 \u200B", "caf\u00E9 \u200B"},
            {"", ""},
        };
        // Tabs, carriage returns and newlines each become one space, each invalid byte becomes
        // U+FFFD, and valid characters such as é and U+200B stay as they are.
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            QCOMPARE(shownName(c.raw), c.shown);
        }
    }

    void theColumnsShareTheWidth() {
        const struct {
            int available;
            std::array<int, 5> widths;
        } cases[] = {
            {270 + 490, {360, 96, 130, 78, 96}},
            {270 + 310, {220, 96, 90, 78, 96}},
            {100, {220, 96, 90, 78, 96}},
            {270 + 980, {720, 96, 260, 78, 96}},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            // The second, fourth and fifth columns stay at 96, 78 and 96, 270 in all; what remains
            // goes to the first and third, 360 and 130 for 490 and 720 and 260 for 980, and they
            // never drop below 220 and 90, as with 310 or a total of only 100.
            QCOMPARE(browseColumnWidths(c.available), c.widths);
        }
    }
};

SPANWELL_UI_TEST(BrowseLookTest)
#include "BrowseLookTest.moc"
