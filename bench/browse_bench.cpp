// The Browse by size screen over a saved scan of about a million nodes,
// offscreen: opening the screen, expanding its largest folder (50,000
// entries), selecting a node three levels down, and laying out and painting
// a treemap of 1,000 children. Each figure is the median (and the slowest)
// of RUNS runs, each on a fresh screen. Goals: each screen step under 100 ms,
// the treemap under 16 ms.
//
//   browse_bench [NODES] [RUNS]
//
// The saved scan is written in a temporary folder that is removed at the end.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/bridge/StoreBridge.h"
#include "app/bridge/ViewContext.h"
#include "app/desktop/DesktopServices.h"
#include "kit/Executors.h"
#include "platform/Layout.h"
#include "platform/Settings.h"
#include "scan/SnapshotStore.h"
#include "screens/cleanup/browse/BrowseBySizeView.h"
#include "screens/cleanup/browse/BrowseTreeModel.h"
#include "screens/cleanup/browse/TreemapView.h"
#include "store/OstrelStore.h"

using namespace spanwell;

namespace {

// The folder "/var/spool/wide" gets exactly this many files; makeTree counts them toward its
// target before it adds any folder under the home.
constexpr size_t largestFolder = 50'000;

// The child list starts empty but present, so children can be pushed at once; makeTree resets it
// afterwards on any folder that got no children.
std::shared_ptr<DirectoryNode> folderNode(std::string id, std::string name) {
    auto node = std::make_shared<DirectoryNode>();
    node->id = std::move(id);
    node->name = std::move(name);
    node->children.emplace();
    return node;
}

// "/" holding a home folder of breadth-first layers of ten (as a home folder
// looks) and one folder of 50,000 files, about `target` nodes in all. Sizes
// are summed upwards, as a scan makes them.
NodePtr makeTree(size_t target) {
    auto root = folderNode("/", "/");
    auto home = folderNode("/home/user", "user");
    auto wide = folderNode("/var/spool/wide", "wide");
    // A fixed seed stepped with unsigned arithmetic, which wraps, gives the same sizes and dates
    // on every run.
    unsigned seed = 12345;
    for (size_t i = 0; i < largestFolder; ++i) {
        seed = seed * 1103515245 + 12345;
        auto file = std::make_shared<DirectoryNode>();
        file->name = "mail-" + std::to_string(i);
        file->id = std::string(wide->id) + "/" + std::string(file->name);
        // A multiple of 4096 bytes, from 4096 up to 4096 × 9000.
        file->bytes = 4096 * (1 + seed % 9000);
        file->fileCount = 1;
        wide->children->push_back(file);
    }
    std::vector<std::shared_ptr<DirectoryNode>> layer{home};
    // Counts the home folder, the wide folder and its files, but not "/", so the finished tree
    // holds one node more than `made`: for a target of 1,000,000 there are 1,000,001 nodes.
    size_t made = 2 + largestFolder;
    // Layer k below the home folder holds up to 10^k folders, named dir-0 to dir-9 under each
    // parent, and filling stops part way through a layer once `made` reaches the target.
    while (made < target && !layer.empty()) {
        std::vector<std::shared_ptr<DirectoryNode>> next;
        for (auto& parent : layer) {
            for (int i = 0; i < 10 && made < target; ++i, ++made) {
                seed = seed * 1103515245 + 12345;
                auto child = folderNode(std::string(parent->id) + "/dir-" + std::to_string(i), "dir-" + std::to_string(i));
                child->bytes = 4096 * (1 + seed % 5000);
                child->fileCount = 1 + seed % 300;
                child->modified = Date{6e8 + static_cast<double>(seed % 200'000'000)};
                parent->children->push_back(child);
                next.push_back(child);
            }
        }
        layer = std::move(next);
    }
    root->children->push_back(home);
    root->children->push_back(wide);
    // Sizes upwards: children before parents, by a reversed breadth-first walk.
    std::vector<DirectoryNode*> order{root.get()};
    // Collects only nodes with a child list, so the 50,000 files are skipped; each parent is
    // listed before its children, so the reversed walk below sees children first.
    for (size_t i = 0; i < order.size(); ++i)
        for (const NodePtr& child : *order[i]->children)
            if (child->children) order.push_back(const_cast<DirectoryNode*>(child.get()));
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        DirectoryNode& node = **it;
        for (const NodePtr& child : *node.children) {
            node.bytes += child->bytes;
            node.fileCount += child->fileCount;
        }
        // Reset only after the sum, because the loop above dereferences the list of every
        // collected folder.
        if (node.children->empty()) node.children.reset();
    }
    return root;
}

// An explicit stack instead of recursion, over a tree of about a million nodes.
size_t countNodes(const NodePtr& root) {
    size_t count = 0;
    std::vector<const DirectoryNode*> pending{root.get()};
    while (!pending.empty()) {
        const DirectoryNode* node = pending.back();
        pending.pop_back();
        ++count;
        if (node->children)
            for (const NodePtr& child : *node->children) pending.push_back(child.get());
    }
    return count;
}

struct Figures {
    std::vector<double> open, expand, select, treemap;
};

// Two passes, so that work posted while the first pass runs is also delivered before the timer is
// read.
void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

double milliseconds(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

// The median is the upper middle for an even count, but the goal is judged by the slowest value.
void report(const char* name, std::vector<double> values, double goal) {
    std::sort(values.begin(), values.end());
    const double median = values[values.size() / 2];
    std::printf("%-34s median %8.2f ms   slowest %8.2f ms   goal < %.0f ms%s\n", name, median, values.back(), goal,
                values.back() < goal ? "" : "   (missed)");
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const size_t target = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 7;
    QApplication app(argc, argv);
    QTemporaryDir folder;

    // The scan goes through the saved-scan file, as a launch reads it.
    ScanResult made = ScanResult::empty();
    made.tree = makeTree(target);
    // The volume is twice the tree's size with half of it free, so the used space equals the tree.
    made.volume.total = made.tree->bytes * 2;
    made.volume.free = made.tree->bytes;
    made.measuredBytes = made.tree->bytes;
    made.volumeRoots = {{"/", "Disk", made.tree->bytes, made.tree->bytes}};
    const std::string file = (folder.path() + QStringLiteral("/snapshot.plist")).toStdString();
    // The tree goes through the file and back, so the store holds the tree as a launch loads it.
    if (!SnapshotStore::saveTo(file, made)) return std::fprintf(stderr, "cannot save the scan\n"), 1;
    std::optional<ScanResult> scan = SnapshotStore::loadFrom(file);
    if (!scan) return std::fprintf(stderr, "cannot read the scan back\n"), 1;
    // Drops the built tree, so only the loaded copy stays in memory while timing.
    made = {};
    std::printf("saved scan: %zu nodes\n", countNodes(scan->tree));

    Settings settings((folder.path() + QStringLiteral("/settings.json")).toStdString());
    ManualExecutor main;
    ManualWorkers workers;
    StorePorts ports;
    ports.layout = Layout::linux(folder.path().toStdString() + "/home", folder.path().toStdString() + "/root");
    ports.settings = &settings;
    std::shared_ptr<OstrelStore> store = OstrelStore::create(main, workers, std::move(ports));
    store->scan.set(std::move(*scan));
    StoreBridge bridge(store);
    DesktopServices desktop;
    ViewContext context{bridge, desktop, settings};
    // Two levels below the home folder: dir-3/dir-7 is the 38th folder of the second layer, so it
    // exists once the target reaches 50,002 + 10 + 38 = 50,050.
    const std::string deep = "/home/user/dir-3/dir-7";

    Figures figures;
    for (int run = 0; run < runs; ++run) {
        // Back at "/" before each run, so that selecting the deep node later is a change every
        // time.
        store->browseSelection.set(std::string("/"));
        settle();
        QElapsedTimer timer;
        timer.start();
        // The open figure covers building, showing, settling and a forced repaint, so the first
        // paint is counted.
        auto view = std::make_unique<BrowseBySizeView>(context);
        view->resize(1100, 760);
        view->show();
        settle();
        view->repaint();
        figures.open.push_back(milliseconds(timer));

        QTreeView* table = view->table();
        timer.restart();
        table->expand(view->model()->indexOf("/var/spool/wide"));
        settle();
        table->viewport()->repaint();
        figures.expand.push_back(milliseconds(timer));

        timer.restart();
        store->browseSelection.set(deep);
        settle();
        view->repaint();
        figures.select.push_back(milliseconds(timer));
        // Stops the benchmark when the table does not follow the store's selection, instead of
        // printing a figure for a selection that never happened.
        if (view->model()->idAt(table->currentIndex()) != deep) return std::fprintf(stderr, "not selected\n"), 1;
    }

    std::vector<NodePtr> children;
    for (int i = 0; i < 1'000; ++i) {
        auto child = std::make_shared<DirectoryNode>();
        child->id = "/t/" + std::to_string(i);
        child->name = "item-" + std::to_string(i);
        // From 1,000,000 to 5,999,999 bytes; for example, i = 1 gives 1,007,919, and i × 7919
        // stays below 8,000,000, which fits an int.
        child->bytes = 1'000'000 + (i * 7919) % 5'000'000;
        children.push_back(child);
    }
    // Clicks are ignored; only layout and paint are timed.
    TreemapView map([](const std::string&) {});
    map.resize(272, 180);
    QImage canvas(map.size(), QImage::Format_ARGB32_Premultiplied);
    // At least 20 runs, since one pass is short; each run calls setNodes and render, so both
    // layout and painting are counted.
    for (int run = 0; run < std::max(runs, 20); ++run) {
        QElapsedTimer timer;
        timer.start();
        map.setNodes(children);
        map.render(&canvas);
        figures.treemap.push_back(milliseconds(timer));
    }

    // The screen goals are 100 ms; the treemap has 16 ms, about one frame at 60 per second.
    report("open the screen", figures.open, 100);
    report("expand the 50,000-entry folder", figures.expand, 100);
    report("select a node three levels down", figures.select, 100);
    report("treemap of 1,000: layout + paint", figures.treemap, 16);
    return 0;
}
