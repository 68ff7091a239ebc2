// A file with several hard links counts its blocks once, in every figure a
// walk makes, and keeps doing so through refreshes and saved scans.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "scan/Catalogue.h"
#include "scan/FullScan.h"
#include "scan/HardLinks.h"
#include "scan/IncrementalRefresh.h"
#include "scan/ScanFixture.h"
#include "scan/SnapshotStore.h"
#include "support/ChildProcesses.h"
#include "support/FileFixtures.h"
#include "support/TreeBuilders.h"

using namespace spanwell;
namespace fx = spanwell::testing;
using spanwell::testing::findNode;
using spanwell::testing::ScanFixture;

namespace {

constexpr int64_t KB = 1024;
constexpr int64_t MB = 1'000'000;

class HardLinkCount : public ScanFixture {
protected:
    HardLinkCount() {
        services.bootVolume = [] {
            return std::optional<VolumeInfo>(VolumeInfo{FileURL("/"), "Disk", 100 * MB, 30 * MB, "ext4", true, true, false});
        };
        fx::makeFolder(usr);
    }

    ScanResult fullScan() { return performFullScan(scanner(), services, false, {}, {}); }
    ScanResult refresh(const ScanResult& old, const std::set<std::string>& changed) {
        return applyIncrementalChanges(old, changed, 1, scanner(), services);
    }

    // Another link to `existing` at `path`, its folders made.
    static void link(const std::string& existing, const std::string& path) {
        fx::makeFolder(std::filesystem::path(path).parent_path().string());
        ASSERT_EQ(::link(existing.c_str(), path.c_str()), 0) << path;
    }

    // A file hard-linked inside one folder, across two folders, across the
    // two scan roots and to a place outside the scan; and a plain file.
    void layOutLinks() {
        a = file(home + "/One/a.bin", 64 * KB);
        link(home + "/One/a.bin", home + "/One/a-link.bin");
        b = file(home + "/Two/b.bin", 128 * KB);
        link(home + "/Two/b.bin", home + "/Three/b-link.bin");
        c = file(home + "/Four/c.bin", 256 * KB);
        link(home + "/Four/c.bin", usr + "/share/c-link.bin");
        d = file(home + "/Five/d.bin", 512 * KB);
        link(home + "/Five/d.bin", outside + "/d-link.bin");
        plain = file(usr + "/plain.bin", 8 * KB);
    }

    // What `du -sxB1` counts over the scan roots, less the folders' own
    // blocks, which the tree counts as 0.
    int64_t diskUsageOfFiles() const {
        const fx::ProgramRun run = fx::runProgram("du", {"-csxB1", home, usr});
        EXPECT_EQ(run.status, 0) << run.output;
        const std::string total = run.output.substr(run.output.rfind('\n', run.output.size() - 2) + 1);
        int64_t bytes = std::stoll(total);
        for (const std::string& top : {home, usr}) {
            bytes -= fx::allocatedBytesOf(top);
            for (const auto& entry : std::filesystem::recursive_directory_iterator(top))
                if (entry.is_directory() && !entry.is_symlink()) bytes -= fx::allocatedBytesOf(entry.path().string());
        }
        return bytes;
    }

    int64_t bytesOf(const ScanResult& scan, const std::string& id) const {
        NodePtr node = findNode(scan.tree, id);
        EXPECT_TRUE(node) << id;
        return node ? node->bytes : -1;
    }

    // Every folder's bytes and files, by id.
    static std::map<std::string, std::pair<int64_t, int64_t>> figures(const ScanResult& scan) {
        std::map<std::string, std::pair<int64_t, int64_t>> out;
        std::vector<NodePtr> work{scan.tree};
        while (!work.empty()) {
            NodePtr node = work.back();
            work.pop_back();
            out[std::string(node->id)] = {node->bytes, node->fileCount};
            if (node->children)
                for (const NodePtr& child : *node->children) work.push_back(child);
        }
        return out;
    }

    ScanServices services;
    std::string usr = root + "/usr";
    std::string outside = folder / "outside";
    int64_t a = 0, b = 0, c = 0, d = 0, plain = 0;
};

}  // namespace

TEST(HardLinkRecord, ALaterRecordCountsNoFileTheEarlierOneHasMet) {
    HardLinks earlier;
    HardLinks later(&earlier);
    EXPECT_TRUE(earlier.claim(1, 10, "/a", "x"));
    EXPECT_FALSE(later.claim(1, 10, "/b", "x-link"));  // met before
    EXPECT_TRUE(later.claim(1, 11, "/b", "y"));
    EXPECT_FALSE(later.claim(1, 11, "/b/c", "y-link"));
    // Met by the earlier record after the later one counted it: the later
    // one keeps its claim, which its owner checks when its turn comes.
    EXPECT_TRUE(earlier.claim(1, 11, "/a", "y-first"));
    EXPECT_EQ(later.claimed(), (std::vector<CountedLink>{{1, 11, "/b/y"}}));
    EXPECT_TRUE(later.met(1, 11));
    // What the earlier record met counts as met in the later one too.
    EXPECT_TRUE(later.met(1, 10));
    EXPECT_FALSE(earlier.met(1, 12));
    EXPECT_FALSE(later.met(1, 12));
}

TEST_F(HardLinkCount, TheFiguresAreThoseOfDiskUsage) {
    layOutLinks();
    const ScanResult scan = fullScan();

    EXPECT_EQ(scan.measuredBytes, a + b + c + d + plain);
    EXPECT_EQ(scan.measuredBytes, diskUsageOfFiles());
    EXPECT_EQ(scan.sizeIndex.at("/"), scan.measuredBytes);
    EXPECT_EQ(bytesOf(scan, home + "/One"), a);
    EXPECT_EQ(bytesOf(scan, home + "/Two") + bytesOf(scan, home + "/Three"), b);
    // The roots are walked in order: the home folder's link counts.
    EXPECT_EQ(bytesOf(scan, home + "/Four"), c);
    EXPECT_EQ(bytesOf(scan, usr + "/share"), 0);
    EXPECT_EQ(bytesOf(scan, usr), plain);
    // A link outside the scan takes nothing away.
    EXPECT_EQ(bytesOf(scan, home + "/Five"), d);
    // Every link is still a file of its folder.
    EXPECT_EQ(findNode(scan.tree, home + "/One")->fileCount, 2);

    // The record names one counting link per file, each in the tree.
    ASSERT_TRUE(scan.hardLinks);
    std::set<std::string> counting;
    for (const CountedLink& link : *scan.hardLinks) counting.insert(link.path);
    EXPECT_EQ(counting.size(), 4u);
    for (const char* either : {"/One/a.bin", "/One/a-link.bin"}) counting.erase(home + either);
    for (const char* either : {"/Two/b.bin", "/Three/b-link.bin"}) counting.erase(home + either);
    EXPECT_EQ(counting, (std::set<std::string>{home + "/Four/c.bin", home + "/Five/d.bin"}));

    // The driver's walk of one folder counts the same way.
    EXPECT_EQ(scanner().measure(home, "home", {}).root->bytes, a + b + c + d);
    EXPECT_EQ(measureDirectory(home + "/One"), a);
}

TEST_F(HardLinkCount, ALargeFileWithSeveralLinksIsListedOnceAtItsFullAllocation) {
    const int64_t big = file(home + "/Big/big.bin", 210 * MB);
    link(home + "/Big/big.bin", home + "/Big/again.bin");
    link(home + "/Big/big.bin", home + "/Other/big.bin");
    link(home + "/Big/big.bin", usr + "/big.bin");
    const ScanResult scan = fullScan();
    ASSERT_EQ(scan.largeFiles.size(), 1u);
    EXPECT_EQ(scan.largeFiles[0].bytes, big);
    EXPECT_EQ(scan.measuredBytes, big);
    EXPECT_EQ(scan.measuredBytes, diskUsageOfFiles());
}

TEST_F(HardLinkCount, ARefreshGivesWhatAFreshScanGives) {
    layOutLinks();
    const ScanResult old = fullScan();

    link(home + "/One/a.bin", usr + "/share/a-link.bin");  // counted in the earlier root
    ASSERT_EQ(::unlink((home + "/One/a-link.bin").c_str()), 0);
    const int64_t e = file(home + "/One/e.bin", 32 * KB);   // a new file with two links
    link(home + "/One/e.bin", home + "/One/e-link.bin");
    file(home + "/Three/new.bin", 16 * KB);  // beside a link counted in a folder or not
    const ScanResult refreshed = refresh(old, {usr + "/share", home + "/One", home + "/Three"});
    const ScanResult fresh = fullScan();

    EXPECT_EQ(figures(refreshed), figures(fresh));
    EXPECT_EQ(refreshed.measuredBytes, a + b + c + d + e + plain + fx::allocatedBytesOf(home + "/Three/new.bin"));
    EXPECT_EQ(refreshed.measuredBytes, diskUsageOfFiles());
    EXPECT_EQ(refreshed.sizeIndex.at("/"), fresh.sizeIndex.at("/"));
    EXPECT_EQ(refreshed.hardLinks, fresh.hardLinks);
}

TEST_F(HardLinkCount, ASavedScanRestoresTheFiguresAndWhereEachFileCounts) {
    layOutLinks();
    const ScanResult scan = fullScan();
    const std::string saved = folder / "snapshot.plist";
    ASSERT_TRUE(SnapshotStore::saveTo(saved, scan));
    const std::optional<ScanResult> restored = SnapshotStore::loadFrom(saved);
    ASSERT_TRUE(restored);
    EXPECT_EQ(figures(*restored), figures(scan));
    EXPECT_EQ(restored->measuredBytes, scan.measuredBytes);
    EXPECT_EQ(restored->hardLinks, scan.hardLinks);

    // A refresh of the restored scan still knows the files counted elsewhere.
    link(home + "/Four/c.bin", usr + "/share/c-again.bin");
    const ScanResult refreshed = refresh(*restored, {usr + "/share"});
    EXPECT_EQ(figures(refreshed), figures(fullScan()));
    EXPECT_EQ(refreshed.measuredBytes, scan.measuredBytes);

    // A scan without files of several links stores no record.
    ScanResult none = scan;
    none.hardLinks.reset();
    ASSERT_TRUE(SnapshotStore::saveTo(saved, none));
    EXPECT_FALSE(SnapshotStore::loadFrom(saved)->hardLinks);
}
