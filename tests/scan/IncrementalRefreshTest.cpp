/*
 * Checks incremental refresh in two layers: the helpers it rests on (pathIsWithin,
 * topmostChangedDirectories, graftSubtree and size-index pruning and merging) on hand-built data,
 * then whole refreshes over a real folder tree. The fixture feeds ScanServices a boot volume a
 * test can clear, a login-items reader that counts its calls and a trash size of 99. Each fixture
 * test lays out files, takes a full scan, changes the disk, refreshes with a set of changed paths
 * and compares nodes, size index and totals with a new full scan. Tests that need mounts run their
 * work through fx::inChild and skip when it reports them unsupported.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <stop_token>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/Cancellation.h"
#include "scan/FullScan.h"
#include "scan/IncrementalRefresh.h"
#include "scan/ScanFixture.h"
#include "support/ChildProcesses.h"
#include "support/FileFixtures.h"
#include "support/TreeBuilders.h"
#include "support/TableRowName.h"

using namespace spanwell;
using spanwell::testing::childIdsOf;
using spanwell::testing::findNode;
using spanwell::testing::makeFolder;
namespace fx = spanwell::testing;
using spanwell::testing::ScanFixture;

namespace {

// A decimal million, so 2 * MB is 2,000,000 bytes; the boot volume's 100 * MB total and 30 * MB
// free give the 70 * MB used that a later test expects.
constexpr int64_t MB = 1'000'000;

// Builds a detached node whose name is the text after the last slash of its id: "Documents" for
// "/h/Documents", and empty for "" or "/". Children are set only when some are given, so a leaf
// keeps an empty optional rather than an empty list.
NodePtr node(std::string id, int64_t bytes, int64_t files, std::vector<NodePtr> children = {}) {
    auto n = std::make_shared<DirectoryNode>();
    n->id = std::move(id);
    n->name = n->id.substr(n->id.rfind('/') + 1);
    n->bytes = bytes;
    n->fileCount = files;
    if (!children.empty()) n->children.emplace(children.begin(), children.end());
    return n;
}

}  // namespace

// A root holds a path only at a separator boundary, so "/Users/an" does not hold "/Users/ann". An
// empty root holds everything, even a relative path. "/" holds only absolute paths, and an empty
// path is not within "/".
TEST(PathIsWithin, Table) {
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"/Users/ann", "/Users/ann", true}, {"/Users/ann", "/Users", true},  {"/Users/ann", "/Users/an", false},
        {"/x", "", true},                    {"relative", "", true},          {"/x/y", "/", true},
        {"relative", "/", false},            {"/Users", "/Users/ann", false}, {"", "/", false},
    };
    for (const auto& [path, root, within] : cases) EXPECT_EQ(pathIsWithin(path, root), within) << path << " in " << root;
}

// Each changed path, with or without a trailing slash, maps to its nearest known ancestor, or to
// the scan root it lies under when no known folder holds it, as "/Applications" does. A path under
// no root yields nothing even though "/" is known. A pick held by another pick is dropped, and the
// rest come shortest first: 8, 18 and then 24 characters in the fifth row.
TEST(TopmostChangedDirectories, PicksKnownAncestorsOrRootsShortestFirst) {
    const std::unordered_set<std::string> known{"/", "/Users/ann", "/Users/ann/Documents", "/Users/ann/Documents/a",
                                                "/Users/ann/Documents/a/b", "/Users/ann/Projects", "/Library"};
    const std::vector<std::string> roots{"/Users/ann", "/Applications", "/Library"};
    struct Case {
        std::set<std::string> changed;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{"/Users/ann/Documents/a/", "/Users/ann/Documents/a/b/"}, {"/Users/ann/Documents/a"}},
        {{"/Users/ann/Projects/new/"}, {"/Users/ann/Projects"}},
        {{"/Applications/Foo.app/Contents"}, {"/Applications"}},
        {{"/Volumes/Backup/x", "relative/path", ""}, {}},
        {{"/Library/Caches/x", "/Users/ann/Documents/a/b/c", "/Users/ann/Projects"},
         {"/Library", "/Users/ann/Projects", "/Users/ann/Documents/a/b"}},
        {{"/Users/ann/Documents/a/b", "/Users/ann/x"}, {"/Users/ann"}},  // the root covers the other
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        EXPECT_EQ(topmostChangedDirectories(c.changed, known, roots), c.expected);
    }
}

// Replacing "/h/Documents/a" (100 bytes, 2 files) with one of 10,100 bytes and 5 files adds the
// difference, +10,000 bytes and +3 files, to every ancestor up to the unnamed top: 1000 and 10
// become 11,000 and 13, while the sibling and "/media/x" keep their figures.
TEST(GraftSubtree, CorrectsEveryAncestorByTheDifference) {
    auto doc = node("/h/Documents/a", 100, 2);
    auto sibling = node("/h/Documents2", 50, 1);
    auto tree = node("", 1000, 10,
                     {node("/", 700, 7, {node("/h", 400, 5, {node("/h/Documents", 300, 4, {doc}), sibling})}),
                      node("/media/x", 300, 3)});
    auto grown = node("/h/Documents/a", 10'100, 5);
    NodePtr grafted = graftSubtree(tree, grown);
    ASSERT_TRUE(grafted);
    std::vector<std::pair<std::string, std::pair<int64_t, int64_t>>> expected{
        {"", {11'000, 13}}, {"/", {10'700, 10}}, {"/h", {10'400, 8}}, {"/h/Documents", {10'300, 7}},
        {"/h/Documents/a", {10'100, 5}}, {"/h/Documents2", {50, 1}}, {"/media/x", {300, 3}}};
    for (const auto& [id, sizes] : expected) {
        NodePtr found = findNode(grafted, id);
        ASSERT_TRUE(found) << id;
        EXPECT_EQ(std::make_pair(found->bytes, found->fileCount), sizes) << id;
    }
    // The graft yields new nodes along the path and leaves the old tree's figures as they were.
    EXPECT_EQ(tree->bytes, 1000);  // the old tree is unchanged
    EXPECT_EQ((*grafted->children)[1], (*tree->children)[1]);  // untouched branches are shared
    // An id the tree does not hold gives a null result.
    EXPECT_FALSE(graftSubtree(tree, node("/elsewhere/a", 1, 1)));

    // A folder folded into its parent's "smaller items" entry.
    auto small = node("/h/small", 10, 1);
    auto folded = node("/h", 20, 2, {node("/h/\u200Bsmaller", 20, 2, {small, node("/h/tiny", 10, 1)})});
    // "/h/small" sits inside the folded entry rather than directly under "/h" and is still found.
    // Its growth of 20 bytes and 3 files lifts both levels: "/h" goes from 20 to 40 bytes and the
    // folded entry from 2 to 5 files.
    NodePtr regrafted = graftSubtree(folded, node("/h/small", 30, 4));
    ASSERT_TRUE(regrafted);
    EXPECT_EQ(regrafted->bytes, 40);
    EXPECT_EQ((*regrafted->children)[0]->fileCount, 5);
    // An absent id gives null even when its parent is present, so the graft only replaces nodes
    // and never adds them.
    EXPECT_FALSE(graftSubtree(tree, node("/h/Documents/zz", 1, 1)));
}

// Pruning drops the folder and everything within it but keeps "/h/Documents2", whose name merely
// starts the same. newerReplaces lets the incoming "/" value of 1 overwrite 9 and adds the new
// key. An empty folder prunes every key, since every path is within "".
TEST(SizeIndexPatching, PrunesWithinTheFolderAndMergesIncomingValues) {
    SizeIndex index{{"/", 9}, {"/h/Documents", 5}, {"/h/Documents/x", 2}, {"/h/Documents2", 3}};
    SizeIndex pruned = pruneSizeIndex(index, "/h/Documents");
    EXPECT_EQ(pruned, (SizeIndex{{"/", 9}, {"/h/Documents2", 3}}));
    mergeSizeIndex(pruned, {{"/h/Documents", 7}, {"/", 1}}, SizeIndexRule::newerReplaces);
    EXPECT_EQ(pruned, (SizeIndex{{"/", 1}, {"/h/Documents", 7}, {"/h/Documents2", 3}}));
    EXPECT_TRUE(pruneSizeIndex(index, "").empty());
}

class IncrementalRefresh : public ScanFixture {
protected:
    IncrementalRefresh() {
        // Read on each call, so a test that resets boot makes the volume unreadable from then on.
        services.bootVolume = [this] { return boot; };
        services.loginItems = [this] {
            ++serviceReads;
            return std::vector<LoginItem>{};
        };
        services.trashBytes = [] { return int64_t{99}; };
    }

    ScanResult fullScan() { return performFullScan(scanner(), services, false, {}, {}); }
    // 555 is the event id the refresh records as fsEventsSinceId. The default stop token never
    // asks to stop.
    ScanResult refresh(const ScanResult& old, const std::set<std::string>& changed, std::stop_token stop = {}) {
        return applyIncrementalChanges(old, changed, 555, scanner(), services, stop);
    }

    ScanServices services;
    std::optional<VolumeInfo> boot = VolumeInfo{FileURL("/"), "Disk", 100 * MB, 30 * MB, "ext4", true, true, false};
    int serviceReads = 0;
};

TEST_F(IncrementalRefresh, MatchesAFreshScanAroundEveryChangedFolder) {
    // Files under "~/Excluded" must stay out of the tree and the large-file list after the refresh
    // too, even when they change.
    settings.set("excludedPaths", std::vector<std::string>{"~/Excluded"});
    file(home + "/Documents/deep/a/b/c/grows.bin", 1 * MB);
    file(home + "/Documents/deep/a/b/c/other.bin", 210 * MB);
    file(home + "/Documents/stays.bin", 2 * MB);
    file(home + "/Projects/p.txt");
    file(home + "/Old/gone/g.bin", 3 * MB);
    file(home + "/Old/kept.bin");
    file(home + "/Excluded/e.bin");
    // With other.bin at 210 MB and this file at 220 MB, the old scan has two large files. After
    // grows.bin reaches 230 MB there are three, and the 240 MB file in Excluded must not make a
    // fourth.
    file(root + "/usr/lib/elsewhere.bin", 220 * MB);
    const ScanResult old = fullScan();

    file(home + "/Documents/deep/a/b/c/grows.bin", 230 * MB);  // grows deep down, and becomes large
    file(home + "/Projects/new/n.bin", 4 * MB);                  // a new folder
    fx::removeTree(home + "/Old/gone");                    // a folder deleted
    file(home + "/Excluded/big.bin", 240 * MB);                  // inside an excluded folder
    // Paths come with trailing slashes and include a folder together with its own subfolder
    // (Projects and Projects/new), and Old/gone no longer exists, so the set has to be reduced to
    // topmost known folders before rebuilding.
    const std::set<std::string> changed{home + "/Documents/deep/a/b/c/", home + "/Projects/", home + "/Projects/new/",
                                        home + "/Old/", home + "/Old/gone/", home + "/Excluded/"};
    const ScanResult refreshed = refresh(old, changed);
    const ScanResult fresh = fullScan();

    // Each changed folder and every ancestor up to "/" must carry the fresh figures, since the
    // graft passes the differences upward.
    for (std::string id : {home + "/Documents/deep/a/b/c", home + "/Documents/deep/a/b", home + "/Documents/deep",
                           home + "/Documents", home + "/Projects", home + "/Old", home, std::string("/")}) {
        NodePtr a = findNode(refreshed.tree, id), b = findNode(fresh.tree, id);
        ASSERT_TRUE(a && b) << id;
        EXPECT_EQ(a->bytes, b->bytes) << id;
        EXPECT_EQ(a->fileCount, b->fileCount) << id;
    }
    EXPECT_TRUE(findNode(refreshed.tree, home + "/Projects/new"));
    EXPECT_FALSE(findNode(refreshed.tree, home + "/Old/gone"));
    EXPECT_FALSE(findNode(refreshed.tree, home + "/Excluded"));

    // Within each rebuilt folder the index entries must match the fresh scan key for key; the
    // whole index is then compared below.
    for (std::string folder : {home + "/Documents/deep/a/b/c", home + "/Projects", home + "/Old"}) {
        SizeIndex a, b;
        for (const auto& [k, v] : refreshed.sizeIndex) if (pathIsWithin(k, folder)) a[k] = v;
        for (const auto& [k, v] : fresh.sizeIndex) if (pathIsWithin(k, folder)) b[k] = v;
        EXPECT_EQ(a, b) << folder;
    }
    EXPECT_EQ(refreshed.sizeIndex.at("/"), fresh.sizeIndex.at("/"));
    // The indexed folders that hold a changed one follow it too.
    EXPECT_EQ(refreshed.sizeIndex, fresh.sizeIndex);
    EXPECT_EQ(refreshed.measuredBytes, fresh.measuredBytes);

    auto largeOf = [](const ScanResult& r) {
        std::vector<std::pair<std::string, int64_t>> files;
        for (const auto& f : r.largeFiles) files.emplace_back(f.url.path, f.bytes);
        return files;
    };
    EXPECT_EQ(largeOf(refreshed), largeOf(fresh));
    ASSERT_EQ(largeOf(refreshed).size(), 3u);
    for (const auto& f : refreshed.largeFiles) EXPECT_FALSE(pathIsWithin(f.url.path, home + "/Excluded"));

    // The refresh takes the new event id and a scan time no earlier than before, but keeps the
    // full-scan time and the list of unreadable folders from the old scan.
    EXPECT_EQ(refreshed.fsEventsSinceId, 555u);
    EXPECT_EQ(refreshed.fullScannedAt, old.fullScannedAt);
    EXPECT_GE(refreshed.scannedAt, old.scannedAt);
    EXPECT_EQ(refreshed.unreadableDirectories, old.unreadableDirectories);
}

// With nothing reported, the tree is the very same shared root, so the new b.bin goes unseen.
// Login items are read once, trash reads 99, and the root's used figure is recomputed as 100 − 30
// = 70 MB.
TEST_F(IncrementalRefresh, AnEmptyChangeSetRereadsTheCheapPartsOnly) {
    file(home + "/Documents/a.bin", 2 * MB);
    ScanResult old = fullScan();
    file(home + "/Documents/b.bin", 2 * MB);  // unreported, so unseen
    serviceReads = 0;
    ScanResult refreshed = refresh(old, {});
    EXPECT_EQ(serviceReads, 1);
    EXPECT_EQ(refreshed.tree, old.tree);
    EXPECT_EQ(refreshed.sizeIndex, old.sizeIndex);
    EXPECT_EQ(refreshed.trashBytes, 99);
    EXPECT_EQ(refreshed.fsEventsSinceId, 555u);
    EXPECT_EQ(refreshed.fullScannedAt, old.fullScannedAt);
    ASSERT_EQ(refreshed.volumeRoots.size(), 1u);
    EXPECT_EQ(refreshed.volumeRoots[0].used, 70 * MB);
}

TEST_F(IncrementalRefresh, KeepsTheOldVolumeWhenTheBootVolumeCannotBeRead) {
    ScanResult old = fullScan();
    // Deliberately inverted figures: 50 MB total under 60 MB free.
    old.volume.total = 50 * MB;
    old.volume.free = 60 * MB;
    boot.reset();
    ScanResult refreshed = refresh(old, {});
    EXPECT_EQ(refreshed.volume.name, "Disk");
    // The old volume's name survives, and used comes out 0 rather than the negative 50 − 60.
    EXPECT_EQ(refreshed.volumeRoots.at(0).used, 0);
}

TEST_F(IncrementalRefresh, BadChangedPathsAreIgnored) {
    file(home + "/Documents/a.bin", 2 * MB);
    ScanResult old = fullScan();
    file(home + "/Documents/b.bin", 2 * MB);
    // Empty, relative, ".." and "." forms, a path outside the disk, and "/", which lies above the
    // scan roots. Because b.bin does exist, a rebuild of Documents from any of them would change
    // the tree compared by value below.
    const std::set<std::string> bad{"", "relative/Documents", home + "/Documents/../Documents", home + "/./Documents",
                                    "/nowhere/at/all", "/"};
    ScanResult refreshed = refresh(old, bad);
    EXPECT_EQ(*refreshed.tree, *old.tree);
}

TEST_F(IncrementalRefresh, AFolderReplacedByAFileOrAVanishedRootStaysSound) {
    file(home + "/Documents/sub/a.bin", 2 * MB);
    file(home + "/Music/m.bin", 1 * MB);
    ScanResult old = fullScan();
    fx::removeTree(home + "/Documents/sub");
    file(home + "/Documents/sub", 1 * MB);  // a file where the folder was
    fx::removeTree(root + "/usr");     // a whole root vanished
    // One path is a file standing where a known folder was; the other lies under a root that no
    // longer exists.
    ScanResult refreshed = refresh(old, {home + "/Documents/sub", root + "/usr/lib"});
    ScanResult fresh = fullScan();
    for (std::string id : {home + "/Documents", home}) {
        NodePtr a = findNode(refreshed.tree, id), b = findNode(fresh.tree, id);
        ASSERT_TRUE(a && b) << id;
        EXPECT_EQ(a->bytes, b->bytes) << id;
    }
}

TEST_F(IncrementalRefresh, CancellationDiscardsTheWholeRefresh) {
    file(home + "/Documents/a.bin", 2 * MB);
    ScanResult old = fullScan();
    std::stop_source source;
    // Stop is requested before the call, so the refresh throws CancellationError instead of
    // returning a partial result.
    source.request_stop();
    EXPECT_THROW(refresh(old, {home + "/Documents"}, source.get_token()), CancellationError);
}

namespace {

// Where two scans disagree on the nodes `ids` (bytes, files and name, or one
// without the node): the first such id's position from 1, else 0.
int64_t differingNode(const ScanResult& a, const ScanResult& b, const std::vector<std::string>& ids) {
    for (size_t i = 0; i < ids.size(); ++i) {
        NodePtr x = findNode(a.tree, ids[i]), y = findNode(b.tree, ids[i]);
        // !x != !y holds when exactly one scan has the node; both lacking it counts as agreement.
        if (!x != !y || (x && (x->bytes != y->bytes || x->fileCount != y->fileCount || x->name != y->name)))
            return static_cast<int64_t>(i) + 1;
    }
    return 0;
}

}  // namespace

// The roots of a refreshed tree are those a full scan walks now: a root that
// is gone leaves the tree, a new one is walked; and an excluded folder above
// every root (such as "/") excludes nothing, as in a full scan.
TEST_F(IncrementalRefresh, TheRootsFollowTheDiskAndExclusionsAboveThemExcludeNothing) {
    // Both exclusions lie above the scan roots, and the test expects them to exclude nothing.
    settings.set("excludedPaths", std::vector<std::string>{"/", home.substr(0, home.rfind('/'))});
    file(home + "/Documents/a.bin", 2 * MB);
    file(root + "/usr/lib/u.bin", 1 * MB);
    file(root + "/opt/tool/o.bin", 1 * MB);
    const ScanResult old = fullScan();
    ASSERT_EQ(childIdsOf(old.tree).size(), 3u);

    file(home + "/Documents/b.bin", 3 * MB);
    fx::removeTree(root + "/opt");
    file(root + "/srv/www/s.bin", 1 * MB);
    // The changed set never mentions srv, yet the new root must still appear, as roots follow the
    // disk rather than the reported paths.
    const ScanResult refreshed = refresh(old, {home + "/Documents", root + "/opt/tool"});
    const ScanResult fresh = fullScan();

    const std::vector<std::string> ids{"/", home, home + "/Documents", root + "/opt", root + "/srv"};
    const int64_t differing = differingNode(refreshed, fresh, ids);
    // max(differing, 1) keeps the index valid when nothing differs, and names the failing id
    // otherwise.
    EXPECT_EQ(differing, 0) << ids.at(std::max<int64_t>(differing, 1) - 1);
    EXPECT_EQ(childIdsOf(refreshed.tree), childIdsOf(fresh.tree));
    EXPECT_EQ(refreshed.measuredBytes, fresh.measuredBytes);
    for (const std::string& key : {std::string("/"), root + "/opt", root + "/srv", root + "/usr"})
        EXPECT_EQ(refreshed.sizeIndex.count(key) ? refreshed.sizeIndex.at(key) : -1,
                  fresh.sizeIndex.count(key) ? fresh.sizeIndex.at(key) : -1)
            << key;
}

// A known folder that became a link, another file system or a bind mount
// after the scan is left out by the refresh, as a full scan leaves it out:
// the refresh opens its folders from the scan root, following no link and
// entering no other mount on the way or at the folder itself.
TEST_F(IncrementalRefresh, AKnownFolderThatBecameALinkOrAMountIsLeftOutAsInAFullScan) {
    file(home + "/docs/keep.bin", 1 * MB);
    file(home + "/docs/sub/deeper/d.bin", 1 * MB);
    file(home + "/docs/sub/s.bin", 1 * MB);
    file(folder / "elsewhere/deeper/big.bin", 3 * MB);
    file(folder / "elsewhere/e.bin", 2 * MB);
    const ScanResult old = fullScan();
    const std::string sub = home + "/docs/sub";
    ASSERT_TRUE(findNode(old.tree, sub + "/deeper"));

    struct Case {
        const char* name;
        std::function<bool(std::string& reason)> change;
        std::set<std::string> changed;
    };
    const std::string elsewhere = folder / "elsewhere";
    const Case cases[] = {
        {"another file system",
         [&](std::string& reason) {
             return fx::mountScratchFileSystem(sub, reason) &&
                    fx::makeAllocatedFile(sub + "/mounted.bin", 2 * MB);
         },
         {sub}},
        {"a bind mount",
         [&](std::string& reason) { return fx::bindMount(elsewhere, sub, reason); },
         {sub, sub + "/deeper"}},
        // Last: it changes the fixture for good.
        {"a link",
         [&](std::string&) {
             fx::removeTree(sub);
             return ::symlink(elsewhere.c_str(), sub.c_str()) == 0;
         },
         {sub + "/deeper"}},
    };
    const std::vector<std::string> ids{"/", home, home + "/docs", sub, sub + "/deeper"};
    // Each case runs through fx::inChild after private mounts are set up. A setup that fails
    // returns no value, so the result is reported unsupported.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fx::ChildResult result = fx::inChild([&](std::string& reason) -> std::optional<int64_t> {
            if (!fx::privateMounts(reason) || !c.change(reason)) return std::nullopt;
            // The changed paths name the altered folder or only a folder under it, so the refresh
            // must notice the link or mount on its way down from the root.
            const ScanResult refreshed = refresh(old, c.changed);
            const ScanResult fresh = fullScan();
            // If the full scan itself entered sub, the comparison would prove nothing, so the case
            // returns -1, which fails the expectation.
            if (findNode(fresh.tree, sub)) return -1;  // the full scan itself entered it
            return differingNode(refreshed, fresh, ids);
        });
        // GTEST_SKIP leaves the whole test body, so any later cases are skipped too.
        if (!result.supported) GTEST_SKIP() << result.reason;
        EXPECT_EQ(result.value, 0) << "the refresh differs at " << ids.at(std::max<int64_t>(result.value, 1) - 1);
    }
}

// A volume mounted inside a scan root, and walked by the full scan as a
// volume of its own, is refreshed on its own file system, and its top keeps
// the volume's name.
TEST_F(IncrementalRefresh, AVolumeMountedInsideARootIsRefreshedOnItsOwnFileSystem) {
    const std::string stick = home + "/usb";
    file(home + "/own.bin", 1 * MB);
    makeFolder(stick);
    services.mountedVolumes = [&] {
        return std::vector<VolumeInfo>{*boot, VolumeInfo{FileURL(stick), "Stick", 64 * MB, 32 * MB, "ext4"}};
    };
    fx::ChildResult result = fx::inChild([&](std::string& reason) -> std::optional<int64_t> {
        if (!fx::privateMounts(reason) || !fx::mountScratchFileSystem(stick, reason)) return std::nullopt;
        if (!fx::makeAllocatedFile(stick + "/top.bin", 1 * MB) || ::mkdir((stick + "/sub").c_str(), 0755) != 0 ||
            ::mkdir((stick + "/sub/deep").c_str(), 0755) != 0 ||
            !fx::makeAllocatedFile(stick + "/sub/deep/d.bin", 2 * MB)) {
            reason = std::string("cannot fill the tmpfs: ") + std::strerror(errno);
            return std::nullopt;
        }
        ScanResult scan = fullScan();
        NodePtr volume = findNode(scan.tree, stick);
        // Code 1 means the full scan did not show the mount as its own node named "Stick" holding
        // exactly its two files.
        if (!volume || volume->name != "Stick" || volume->fileCount != 2) return 1;
        int64_t code = 10;
        // The first refresh reports a folder inside the volume and the second the volume's top.
        // Before each one a new 1 MB file is added, so there is a change to find.
        for (const std::set<std::string>& changed :
             {std::set<std::string>{stick + "/sub"}, std::set<std::string>{stick}}) {
            if (!fx::makeAllocatedFile(stick + "/sub/new" + std::to_string(code) + ".bin", 1 * MB)) return 2;
            scan = refresh(scan, changed);
            const ScanResult fresh = fullScan();
            // code is 10 on the first pass and 20 on the second, plus the differing node's
            // position: 24, for example, means the second refresh got the volume node wrong.
            if (int64_t differing = differingNode(scan, fresh, {"", "/", home, stick, stick + "/sub", stick + "/sub/deep"}))
                return code + differing;
            // The mounted volume is expected as the second volume root, after the boot volume; its
            // measured bytes must match the fresh scan, or the code ends in 9.
            if (scan.volumeRoots.size() != 2 || scan.volumeRoots[1].measuredBytes != fresh.volumeRoots[1].measuredBytes)
                return code + 9;
            code += 10;
        }
        return 0;
    });
    if (!result.supported) GTEST_SKIP() << result.reason;
    EXPECT_EQ(result.value, 0) << "tens: the refresh (10 of a folder in the volume, 20 of its top); ones: the node "
                                  "(1 the whole, 2 /, 3 home, 4 the volume, 5 sub, 6 deep) or 9 its measured bytes";
}
