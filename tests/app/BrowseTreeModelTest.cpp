/*
 * Checks the browse tree model against Qt's model tester and against trees built by hand: a
 * scanned folder tree with awkward names, a folder with 50,000 children, a chain 3,000 levels
 * deep, and the headers and roles of a small scan result. The helpers write files of a given size,
 * build nodes whose name is the last part of their id, and collect every index depth first so that
 * each row can be checked against the node behind it. Where the size column is compared, the scan
 * is first set in the store, because the model reads disk bytes from there.
 */
#include <QAbstractItemModelTester>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <filesystem>

#include "app/ShellHarness.h"
#include "app/TestRegistry.h"
#include "model/Formatters.h"
#include "platform/Layout.h"
#include "scan/FileScanner.h"
#include "screens/cleanup/browse/BrowseTreeModel.h"

using namespace spanwell;
using namespace spanwell::testing;

namespace {

// Creates any missing parent folders, then writes `bytes` copies of 'x'. The stream is a
// temporary, so the file is closed at the end of the statement, before the scanner reads it.
void writeFile(const std::filesystem::path& path, size_t bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << std::string(bytes, 'x');
}

// A tree measured by the scanner from real folders and files, the names
// among them a newline and bytes that are not UTF-8.
NodePtr scannedTree(const QTemporaryDir& folder, Settings& settings) {
    // The walked tree sits beside the home and root folders that the layout names, all of them
    // under the temporary folder.
    const std::filesystem::path top = folder.path().toStdString() + "/walked";
    writeFile(top / "big" / "a.bin", 300'000);
    writeFile(top / "big" / "deeper" / "deepest" / "b.bin", 120'000);
    writeFile(top / "small" / "c.txt", 5'000);
    // This name holds a newline; the first test checks that no shown name contains '\n'.
    writeFile(top / "two\nlines" / "d.txt", 9'000);
    writeFile(top / "bad\xff" / "e.txt", 7'000);
    std::filesystem::create_directories(top / "empty");
    writeFile(top / "loose.bin", 40'000);
    // The layout's home and root folders are inside the temporary folder but are not part of the
    // measured tree.
    const Layout layout = Layout::linux(folder.path().toStdString() + "/home", folder.path().toStdString() + "/root");
    FileScanner scanner(layout, settings);
    // Measures the walked folder under the id "walked" with empty options and keeps only the root
    // node of the result.
    return scanner.measure(top.string(), "walked", {}).root;
}

// The name is the text after the last '/' of `id`, with "/" kept whole. For example, "/wide/f7"
// gives the name "f7". Every node counts one file. Leaving `children` unset gives a node with no
// child list at all, which is not the same as an empty list.
NodePtr item(std::string id, int64_t bytes, std::optional<std::vector<NodePtr>> children = std::nullopt) {
    auto node = std::make_shared<DirectoryNode>();
    node->name = id == "/" ? id : id.substr(id.rfind('/') + 1);
    node->id = std::move(id);
    node->bytes = bytes;
    node->fileCount = 1;
    // Builds the child container from the given range, so the node shares the child pointers
    // rather than copying the nodes.
    if (children) node->children.emplace(children->begin(), children->end());
    return node;
}

// Every row below `parent`, depth first.
void visitAll(QAbstractItemModel& model, const QModelIndex& parent, std::vector<QModelIndex>& out) {
    // rowCount is asked at each level as the walk reaches it, and the recursion goes as deep as
    // the tree.
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex at = model.index(row, 0, parent);
        out.push_back(at);
        visitAll(model, at, out);
    }
}

}  // namespace

class BrowseTreeModelTest : public QObject {
    Q_OBJECT
private slots:
    void aScannedTreePassesTheModelTester() {
        ShellHarness harness;
        // Keeps the rest of the harness's scan result and swaps in the freshly scanned tree.
        ScanResult scan = harness.result(3);
        scan.tree = scannedTree(harness.folder, harness.settings());
        // Folders this small are folded into a "smaller items" entry that
        // holds them under their own paths.
        QVERIFY(scan.tree && scan.tree->children && !scan.tree->children->empty());
        // The store gets the scan before the model exists, since the size column reads disk bytes
        // from the store.
        harness.store().scan.set(scan);

        BrowseTreeModel model(harness.store());
        // The tester is attached before setTree, so it sees the reset and checks every later
        // change, reporting failures through QtTest.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setTree(scan.tree);
        std::vector<QModelIndex> rows;
        visitAll(model, QModelIndex(), rows);
        // This is a lower bound, not an exact count, since folding small folders into one entry
        // changes how many rows the walk sees.
        QVERIFY(rows.size() >= 9);
        // The folded entry is a row whose own rows are real folders.
        const auto fold = std::find_if(rows.begin(), rows.end(), [&model](const QModelIndex& at) {
            // The folded entry is recognised by the marker character its id holds.
            return model.idAt(at).find("\u200B") != std::string::npos;
        });
        QVERIFY(fold != rows.end());
        QVERIFY(model.rowCount(*fold) >= 3);
        // Every row: its node, its parent and its columns agree with the tree.
        for (const QModelIndex& at : rows) {
            const DirectoryNode* node = model.nodeAt(at);
            QVERIFY(node);
            // A node without a child list must show zero rows, and a folder must show exactly as
            // many rows as it has children.
            QCOMPARE(model.rowCount(at), node->children ? int(node->children->size()) : 0);
            // indexOf must map each node's id back to the very index the walk reached.
            QCOMPARE(model.indexOf(node->id), at);
            // The size column shows formatBytes of the store's disk bytes for the node, not the
            // node's own byte count.
            QCOMPARE(model.data(at.siblingAtColumn(BrowseTreeModel::sizeColumn)).toString().toStdString(),
                     formatBytes(harness.store().diskBytes(*node)));
            QVERIFY(!model.data(at).toString().contains(QLatin1Char('\n')));
            // idRole returns the id as bytes, so ids that are not UTF-8 still compare byte for
            // byte.
            QCOMPARE(model.data(at, BrowseTreeModel::idRole).toByteArray().toStdString(), node->id);
        }
        // A new tree resets the model, which the tester checks again.
        ScanResult again = scan;
        // A new scan of the same folders gives new node objects, so the model has to rebuild its
        // rows rather than keep the old ones.
        again.tree = scannedTree(harness.folder, harness.settings());
        model.setTree(again.tree);
        rows.clear();
        visitAll(model, QModelIndex(), rows);
        QVERIFY(rows.size() >= 9);
        // With a null tree the model has no top-level rows.
        model.setTree(nullptr);
        QCOMPARE(model.rowCount(), 0);
    }

    void rowsAreMadeOnlyWhenAskedFor() {
        ShellHarness harness;
        std::vector<NodePtr> many;
        // 50,000 files of 1,000 bytes each, all in one folder.
        for (int i = 0; i < 50'000; ++i) many.push_back(item("/wide/f" + std::to_string(i), 1'000));
        NodePtr tree = item("/", 50'000'000, std::vector<NodePtr>{item("/wide", 50'000'000, many)});
        BrowseTreeModel model(harness.store());
        model.setTree(tree);
        // setTree alone makes no rows.
        QCOMPARE(model.rowsMade(), size_t(0));
        const QModelIndex wide = model.index(0, 0, model.index(0, 0));
        // Asking for /wide under the root makes two rows: the root and /wide.
        QCOMPARE(model.rowsMade(), size_t(2));
        // Counting the children of /wide reads the node and makes none of its 50,000 rows.
        QCOMPARE(model.rowCount(wide), 50'000);
        QCOMPARE(model.rowsMade(), size_t(2));
        const QModelIndex last = model.indexOf("/wide/f49999");
        QCOMPARE(last.row(), 49'999);
        QCOMPARE(last.parent(), wide);
        // Finding the last child by id makes only that row, a third, and not the 49,999 before it.
        QCOMPARE(model.rowsMade(), size_t(3));
        // A row past the end or a column past the last gives an invalid index, not a new row.
        QCOMPARE(model.index(50'000, 0, wide), QModelIndex());
        QCOMPARE(model.index(0, 5, wide), QModelIndex());
    }

    void rowsAreFoundByIdDownAPathThousandsDeep() {
        ShellHarness harness;
        // "/d/d/.../d", 3,000 levels.
        std::string id = "/d";
        for (int level = 1; level < 3'000; ++level) id += "/d";
        NodePtr node = item(id, 1);
        for (int level = 2'999; level > 0; --level) {
            id.resize(id.size() - 2);
            // Builds the chain bottom up: each pass trims one "/d" from the id and wraps the
            // previous node, ending with "/d".
            node = item(id, 1, std::vector<NodePtr>{node});
        }
        NodePtr tree = item("/", 1, std::vector<NodePtr>{node});
        BrowseTreeModel model(harness.store());
        model.setTree(tree);
        std::string deepest = "/d";
        for (int level = 1; level < 3'000; ++level) deepest += "/d";
        // Here indexOf has to go down 3,000 levels of ids to reach the node.
        QModelIndex at = model.indexOf(deepest);
        QVERIFY(at.isValid());
        int depth = 0;
        for (QModelIndex up = at; up.isValid(); up = up.parent()) ++depth;
        // The 3,000 "/d" levels plus the "/" root row make 3,001 valid indexes up to the top.
        QCOMPARE(depth, 3'001);
        QVERIFY(!model.indexOf("/elsewhere").isValid());
        // An id under no node and an id one level past the deepest node both give an invalid
        // index.
        QVERIFY(!model.indexOf(deepest + "/d").isValid());
    }

    void theColumnsAndTheirHeaders() {
        ShellHarness harness;
        ScanResult scan = harness.result(2);
        harness.store().scan.set(scan);
        BrowseTreeModel model(harness.store());
        model.setTree(scan.tree);
        QStringList headers;
        for (int i = 0; i < model.columnCount(); ++i) headers << model.headerData(i, Qt::Horizontal).toString();
        // Five columns, in this order.
        QCOMPARE(headers, (QStringList{"Name", "Size", "Share of parent", "Files", "Modified"}));
        const QModelIndex root = model.index(0, 0);
        QCOMPARE(model.data(root).toString(), QStringLiteral("/"));
        // The root has no parent, and its share is reported as 100.
        QCOMPARE(model.data(root, BrowseTreeModel::shareRole).toDouble(), 100.0);
        QCOMPARE(model.data(root, Qt::FontRole).value<QFont>().weight(), QFont::DemiBold);
        // The first child of the first child of the root, expected to be a file.
        const QModelIndex file = model.index(0, 0, model.index(0, 0, root));
        QVERIFY(model.data(file, BrowseTreeModel::isFileRole).toBool());
        QVERIFY(model.flags(file) & Qt::ItemNeverHasChildren);
        QCOMPARE(model.data(file, Qt::FontRole).value<QFont>().weight(), QFont::Normal);
        // The tooltip gives the share with one decimal, as in "50.0%".
        QCOMPARE(model.data(file.siblingAtColumn(BrowseTreeModel::shareColumn), Qt::ToolTipRole).toString(),
                 QStringLiteral("50.0% of its parent folder"));
        // The modified column shows an em dash for this file.
        QCOMPARE(model.data(file.siblingAtColumn(BrowseTreeModel::modifiedColumn)).toString(),
                 QStringLiteral("\u2014"));
    }
};

SPANWELL_UI_TEST(BrowseTreeModelTest)
#include "BrowseTreeModelTest.moc"
