/*
 * Tests FileScanner's three walks over ScanFixture's temporary home and root folders. scan builds
 * a tree under a "/" root with a chosen name, from the layout's roots or from given URLs. measure
 * walks one volume under its own name, and refresh walks one folder. scan reports progress, sends
 * partial trees, honours excluded paths and stores the folder count as "lastDirectoryCount" for
 * later fraction estimates; measure does not store it. Each walk throws CancellationError once its
 * stop token is set, and scan throws ScanError when the memory budget is exceeded.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <stop_token>
#include <string>
#include <vector>

#include "model/NodeBlocks.h"
#include "platform/Cancellation.h"
#include "scan/FileScanner.h"
#include "scan/ScanError.h"
#include "scan/ScanFixture.h"
#include "support/FileFixtures.h"
#include "support/TreeBuilders.h"

using namespace spanwell;
using spanwell::testing::childIdsOf;
using spanwell::testing::findNode;
using spanwell::testing::makeFolder;
using spanwell::testing::ScanFixture;

namespace {

constexpr int64_t MB = 1'000'000;

// Flattens the category rows into a name-to-bytes map so a whole result compares with one
// EXPECT_EQ. A repeated name would keep the last row's bytes.
std::map<std::string, int64_t> categoryBytes(const FileTreeResult& result) {
    std::map<std::string, int64_t> rows;
    for (const auto& row : result.categories) rows[row.name] = row.bytes;
    return rows;
}

}  // namespace

using FileScannerScan = ScanFixture;

TEST_F(FileScannerScan, JoinsTheRootsOfEitherLayoutAndMeasuresTheirCategories) {
    const int64_t documents = file(home + "/Documents/report.pdf", 3 * MB);
    const int64_t loose = file(home + "/notes.txt", 8192);
    const int64_t opt = file(root + "/opt/tool/bin", 5 * MB);
    // The same four files serve both layouts, and only the grouping differs. On mac /usr/local is
    // its own root; on linux its bytes reach the result through the /usr root.
    const int64_t local = file(root + "/usr/local/lib.so", 2 * MB);  // a mac root; inside /usr on linux
    // /srv stays empty yet is still listed as a child, last, because it is the smallest.
    makeFolder(root + "/srv");                                      // a linux root that holds nothing

    struct Case {
        LayoutKind kind;
        std::vector<std::string> roots;  // largest first
        std::map<std::string, int64_t> categories;
    };
    const Case cases[] = {
        {LayoutKind::mac,
         {root + "/opt", home, root + "/usr/local"},
         {{"System Data", opt + local}, {"Documents", documents}, {"Other", loose}}},
        {LayoutKind::linux,
         {root + "/opt", home, root + "/usr", root + "/srv"},
         {{"Applications", opt + local}, {"Documents", documents}, {"Other", loose}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind == LayoutKind::mac ? "mac" : "linux");
        // With std::nullopt the layout chooses the roots. The empty callbacks mean no progress
        // reports and no partial trees.
        auto result = scanner(c.kind).scan("Disk", std::nullopt, FileScanner::defaultMemoryBudget, 512, {}, {});
        EXPECT_EQ(result.root->id, "/");
        EXPECT_EQ(result.root->name, "Disk");
        EXPECT_EQ(childIdsOf(result.root), c.roots);
        const int64_t total = documents + loose + opt + local;
        EXPECT_EQ(result.root->bytes, total);
        EXPECT_EQ(result.root->fileCount, 4);
        EXPECT_EQ(result.sizeIndex.at("/"), total);
        EXPECT_EQ(result.sizeIndex.at(home), documents + loose);
        EXPECT_EQ(result.sizeIndex.at(root + "/opt"), opt);
        EXPECT_EQ(result.sizeIndex.at(home + "/Documents"), documents);
        // The size index is sparse: a folder outside it has count 0, and at() would throw for it.
        EXPECT_EQ(result.sizeIndex.count(root + "/opt/tool"), 0u);  // not a size-index folder
        EXPECT_EQ(categoryBytes(result), c.categories);
        EXPECT_EQ(result.unreadableDirectories, 0);
        EXPECT_TRUE(result.largeFiles.empty());
    }
}

TEST_F(FileScannerScan, ReportsProgressAndRemembersTheFolderCount) {
    // 4,100 subfolders take the visit count past 4,000, so exactly one mid-walk report appears
    // between the start report and the Finished report.
    for (int i = 0; i < 4100; ++i) makeFolder(home + "/many/" + std::to_string(i));
    std::vector<ScanProgress> reports;
    auto record = [&](const ScanProgress& progress) { reports.push_back(progress); };

    auto first = scanner().scan("Disk", std::nullopt, FileScanner::defaultMemoryBudget, 512, record, {});
    const int64_t folders = 4102;  // home, many and its 4,100
    EXPECT_EQ(first.directoriesVisited, folders);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].stage, "Measuring");
    EXPECT_EQ(reports[0].fraction, 0);
    EXPECT_EQ(reports[1].directoriesVisited, 4000);
    // The mid-walk report shows the folder being read, with home abbreviated to "~".
    EXPECT_TRUE(reports[1].currentPath.starts_with("~/many/")) << reports[1].currentPath;
    // The Finished report has an empty path, the full folder count and fraction 1.0.
    EXPECT_EQ(reports[2], (ScanProgress{"Finished", "", folders, 0, 1.0}));
    EXPECT_EQ(settings.read<int64_t>("lastDirectoryCount").value, folders);

    // Once a count is remembered, fractions are estimated from it. The start report reads 0.2, and
    // the report at 4,000 of the remembered 10,000 folders reads 0.4.
    settings.set("lastDirectoryCount", int64_t{10'000});
    reports.clear();
    scanner().scan("Disk", std::nullopt, FileScanner::defaultMemoryBudget, 512, record, {});
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_DOUBLE_EQ(reports[0].fraction, 0.2);
    EXPECT_DOUBLE_EQ(reports[1].fraction, 0.4);
}

TEST_F(FileScannerScan, ExcludedAndMissingRootsAreNotWalked) {
    file(home + "/a", 4096);
    // "~/" expands to home without its slash, and the trailing slash on the given URL is also
    // ignored, so the home root matches. The missing root is skipped too, leaving "/" with an
    // empty children list rather than none.
    settings.set("excludedPaths", std::vector<std::string>{"~/"});
    auto result = scanner().scan("Disk", std::vector<FileURL>{FileURL(home + "/"), FileURL(root + "/missing")},
                                 FileScanner::defaultMemoryBudget, 512, {}, {});
    ASSERT_TRUE(result.root->children.has_value());
    EXPECT_TRUE(result.root->children->empty());
    EXPECT_EQ(result.root->bytes, 0);
    EXPECT_EQ(result.sizeIndex, (SizeIndex{{"/", 0}}));
    EXPECT_TRUE(result.categories.empty());
    EXPECT_EQ(result.directoriesVisited, 0);
}

TEST_F(FileScannerScan, ExcludedSubfoldersArePassedOverEvenAsPackages) {
    const int64_t kept = file(home + "/keep/a", 4096);
    file(home + "/skip/b", 4096);
    file(home + "/Skip.app/c", 4096);
    // One entry uses a tilde and trailing slash, the other is fully expanded; both match. Skip.app
    // would otherwise become a package leaf, so exclusion is checked before package handling.
    settings.set("excludedPaths", std::vector<std::string>{"~/skip/", home + "/Skip.app"});
    auto result = scanner().scan("Disk", std::vector<FileURL>{FileURL(home)}, FileScanner::defaultMemoryBudget, 512,
                                 {}, {});
    EXPECT_EQ(result.root->bytes, kept);
    EXPECT_EQ(result.root->fileCount, 1);
    EXPECT_EQ(findNode(result.root, home + "/skip"), nullptr);
    EXPECT_EQ(findNode(result.root, home + "/Skip.app"), nullptr);
    // Only home and keep are entered.
    EXPECT_EQ(result.directoriesVisited, 2);
}

TEST_F(FileScannerScan, APackageIsALeafThatCarriesEverythingInside) {
    // Tool.app is treated as a package: it becomes a leaf with no children list, carrying the
    // bytes and file count of everything inside. A large file inside it is still reported.
    const int64_t big = file(home + "/Tool.app/Contents/Resources/disk.img", 210 * MB);
    const int64_t small = file(home + "/Tool.app/Contents/Info.plist", 4096);
    const int64_t other = file(home + "/Big Folder/x", 30 * MB);
    auto result = scanner().scan("Disk", std::vector<FileURL>{FileURL(home)}, FileScanner::defaultMemoryBudget, 512,
                                 {}, {});
    NodePtr package = findNode(result.root, home + "/Tool.app");
    ASSERT_NE(package, nullptr);
    EXPECT_FALSE(package->children.has_value());
    EXPECT_EQ(package->bytes, big + small);
    EXPECT_EQ(package->fileCount, 2);
    // Home's children are ordered by bytes. Tool.app, at 210 MB plus 4,096 bytes, comes before Big
    // Folder at 30 MB.
    EXPECT_EQ(childIdsOf(findNode(result.root, home)), (std::vector<std::string>{home + "/Tool.app", home + "/Big Folder"}));
    ASSERT_EQ(result.largeFiles.size(), 1u);
    EXPECT_EQ(result.largeFiles[0].url.path, home + "/Tool.app/Contents/Resources/disk.img");
    EXPECT_EQ(result.largeFiles[0].kind, "Disk image");
    EXPECT_EQ(result.root->bytes, big + small + other);
    // Which file it was, and when it was last written, to the nanosecond.
    struct stat status;
    // lstat on the reported path gives the device, inode and modification time it must match. The
    // time is built from seconds times 10^9 plus the nanosecond part.
    ASSERT_EQ(::lstat(result.largeFiles[0].url.path.c_str(), &status), 0);
    EXPECT_EQ(result.largeFiles[0].device, std::optional<uint64_t>(status.st_dev));
    EXPECT_EQ(result.largeFiles[0].inode, std::optional<uint64_t>(status.st_ino));
    EXPECT_EQ(result.largeFiles[0].modified,
              std::optional<Date>(Date::fromUnixNanoseconds(static_cast<long long>(status.st_mtim.tv_sec) * 1'000'000'000 +
                                                            status.st_mtim.tv_nsec)));
}

TEST_F(FileScannerScan, PartialTreesFollowTopLevelFoldersAndFinishedRoots) {
    file(home + "/one/a", 4096);
    file(home + "/two/b", 4096);
    file(root + "/opt/c", 4096);
    std::vector<NodePtr> partials;
    auto result = scanner().scan("Disk", std::vector<FileURL>{FileURL(home), FileURL(root + "/opt")},
                                 FileScanner::defaultMemoryBudget, 512, {},
                                 [&](const NodePtr& tree) { partials.push_back(tree); });
    // The first goes out after home's first subfolder; the throttle may hold
    // back the second; each finished root sends one.
    ASSERT_GE(partials.size(), 3u);
    // Two to four partials, as explained above: one after home's first subfolder, possibly a
    // throttled second, and one per finished root.
    ASSERT_LE(partials.size(), 4u);
    const NodePtr& first = partials.front();
    EXPECT_EQ(first->id, "/");
    EXPECT_EQ(first->name, "Disk");
    ASSERT_EQ(childIdsOf(first), std::vector<std::string>{home});
    // In the first partial, home holds only one finished subfolder and so one file.
    EXPECT_EQ(first->children->front()->children->size(), 1u);
    EXPECT_EQ(first->fileCount, 1);
    // The partial before last is sent when home finishes and before /opt is done, so it holds two
    // files under a single root.
    const NodePtr& afterHome = partials[partials.size() - 2];
    EXPECT_EQ(afterHome->fileCount, 2);
    EXPECT_EQ(childIdsOf(afterHome), std::vector<std::string>{home});
    EXPECT_EQ(partials.back()->bytes, result.root->bytes);
    EXPECT_EQ(childIdsOf(partials.back()).size(), 2u);
    // Finished roots are shared with the result, not copied.
    EXPECT_EQ(findNode(partials.back(), home), findNode(result.root, home));
}

TEST_F(FileScannerScan, CancellationEndsTheWalkWithoutAResult) {
    file(home + "/one/a", 4096);
    file(home + "/two/b", 4096);
    std::stop_source stop;
    // The stop is requested before the call, so scan throws and never returns a tree.
    stop.request_stop();
    EXPECT_THROW(scanner().scan("Disk", std::nullopt, FileScanner::defaultMemoryBudget, 512, {}, {}, stop.get_token()),
                 CancellationError);

    std::stop_source later;
    int partials = 0;
    EXPECT_THROW(scanner().scan("Disk", std::nullopt, FileScanner::defaultMemoryBudget, 512, {},
                                [&](const NodePtr&) {
                                    ++partials;
                                    // Stopping from inside the first partial-tree callback ends
                                    // the walk. No second partial arrives, and no folder count is
                                    // stored.
                                    later.request_stop();
                                },
                                later.get_token()),
                 CancellationError);
    EXPECT_EQ(partials, 1);
    EXPECT_FALSE(settings.read<int64_t>("lastDirectoryCount").hasValue());
    EXPECT_THROW(scanner().refresh(home, stop.get_token()), CancellationError);
    EXPECT_THROW(scanner().measure(home, "x", {}, stop.get_token()), CancellationError);
}

TEST_F(FileScannerScan, TheMemoryBudgetStopsTheWalk) {
    makeFolder(home + "/a");
    try {
        // A budget of 1 is exceeded almost at once. The error carries the budget and the larger
        // amount actually used.
        scanner().scan("Disk", std::nullopt, 1, 1, {}, {});
        FAIL() << "no error";
    } catch (const ScanError& error) {
        EXPECT_EQ(error.budget(), 1);
        EXPECT_GT(error.used(), 1);
    }
    EXPECT_FALSE(settings.read<int64_t>("lastDirectoryCount").hasValue());
}

using FileScannerMeasure = ScanFixture;

TEST_F(FileScannerMeasure, WalksAVolumeUnderItsOwnName) {
    const int64_t small = file(home + "/vol/data/x", 4096);
    const int64_t big = file(home + "/vol/big.iso", 220 * MB);
    const int64_t bigger = file(home + "/vol/data/bigger.mkv", 230 * MB);
    // measure walks the volume even though its path is excluded. The given trailing slash is
    // dropped from the root id, and no categories or size index are made.
    settings.set("excludedPaths", std::vector<std::string>{home + "/vol"});
    std::vector<ScanProgress> reports;
    auto result = scanner().measure(home + "/vol/", "Backup", [&](const ScanProgress& p) { reports.push_back(p); });
    EXPECT_EQ(result.root->id, home + "/vol");
    EXPECT_EQ(result.root->name, "Backup");
    EXPECT_EQ(result.root->bytes, small + big + bigger);
    EXPECT_TRUE(result.categories.empty());
    EXPECT_TRUE(result.sizeIndex.empty());
    ASSERT_EQ(result.largeFiles.size(), 2u);
    EXPECT_EQ(result.largeFiles[0].url.path, home + "/vol/data/bigger.mkv");  // largest first
    EXPECT_EQ(result.largeFiles[0].kind, "Video");
    EXPECT_TRUE(reports.empty());  // no "Finished" report
    EXPECT_FALSE(settings.read<int64_t>("lastDirectoryCount").hasValue());

    // A missing folder yields an empty root and one unreadable directory, not an exception.
    auto missing = scanner().measure(home + "/nothing", "Gone", {});
    EXPECT_EQ(missing.root->bytes, 0);
    EXPECT_EQ(missing.unreadableDirectories, 1);
}

TEST_F(FileScannerMeasure, TheTreeIsMadeInNodeBlocksThatGoWithIt) {
    // Folded small folders, a package shown as a leaf, and plain folders.
    for (int i = 0; i < 30; ++i) file(home + "/vol/small" + std::to_string(i) + "/x", 4096);
    file(home + "/vol/Tool.app/Contents/bin", 30 * MB);
    file(home + "/vol/big/y", 26 * MB);
    // blocksInUse is counted across the process. It rises while the result holds its tree and
    // returns to the earlier count once the result is cleared, showing that the tree owns its
    // blocks.
    const size_t before = NodeBlocks::blocksInUse();
    auto result = scanner().measure(home + "/vol", "Backup", {});
    ASSERT_TRUE(findNode(result.root, home + "/vol/Tool.app"));
    EXPECT_GT(NodeBlocks::blocksInUse(), before);
    result = {};
    EXPECT_EQ(NodeBlocks::blocksInUse(), before);
}

using FileScannerRefresh = ScanFixture;

TEST_F(FileScannerRefresh, WalksTheFolderEvenWhenExcludedAndKeepsWalkOrder) {
    const int64_t own = file(home + "/Documents/own.zip", 201 * MB);
    const int64_t inner = file(home + "/Documents/sub/inner.zip", 220 * MB);
    file(home + "/Documents/private/x", 4096);
    settings.set("excludedPaths",
                 std::vector<std::string>{"~/Documents", "~/Documents/private", "~/Documents/sub/inner.zip"});
    // refresh walks Documents although it is excluded. The excluded private subfolder is still
    // skipped, so its 4,096 bytes are missing from the total, while the entry naming inner.zip, a
    // file, removes nothing.
    auto result = scanner().refresh(home + "/Documents");
    EXPECT_EQ(result.root->id, home + "/Documents");
    EXPECT_EQ(result.root->bytes, own + inner);  // an excluded file still counts
    EXPECT_EQ(result.unreadableDirectories, 0);
    ASSERT_EQ(result.largeFiles.size(), 2u);
    // Large files come in walk order, not by size: own.zip at 201 MB is listed before inner.zip at
    // 220 MB.
    EXPECT_EQ(result.largeFiles[0].url.path, home + "/Documents/own.zip");
    EXPECT_EQ(result.largeFiles[1].url.path, home + "/Documents/sub/inner.zip");
    // The size index holds only the refreshed folder.
    EXPECT_EQ(result.sizeIndex, (SizeIndex{{home + "/Documents", own + inner}}));
}
