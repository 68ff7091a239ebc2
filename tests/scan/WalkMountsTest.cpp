#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "scan/Catalogue.h"
#include "scan/FileScanner.h"
#include "scan/ScanFixture.h"
#include "support/ChildProcesses.h"
#include "support/FileFixtures.h"
#include "support/SystemCallFilter.h"

using namespace spanwell;
using spanwell::testing::makeFolder;
namespace fx = spanwell::testing;
using spanwell::testing::bindMount;
using spanwell::testing::ChildResult;
using spanwell::testing::inChild;
using spanwell::testing::privateMounts;
using spanwell::testing::ScanFixture;

namespace {

class WalkMounts : public ScanFixture {
protected:
    // The checks whose measure differs from what they expect, as a bit mask.
    static int64_t failedChecks(const std::vector<std::pair<int64_t, int64_t>>& measuredAndExpected) {
        int64_t failed = 0;
        for (size_t i = 0; i < measuredAndExpected.size(); ++i)
            if (measuredAndExpected[i].first != measuredAndExpected[i].second) failed |= int64_t{1} << i;
        return failed;
    }
};

}  // namespace

// A bind mount shows the device of the file system it binds: only the mount
// itself tells it apart. Every walk leaves it out, as it leaves out another
// file system, so no byte is counted twice.
TEST_F(WalkMounts, ABindMountIsAnotherMountForEveryWalk) {
    const int64_t own = file(home + "/docs/a", 40'000) + file(home + "/b", 8'000);
    const int64_t system = file(root + "/usr/lib/c", 12'000);
    makeFolder(home + "/loop");       // the home folder bound inside itself
    makeFolder(root + "/usr/home");   // and under a system root
    FileScanner fileScanner = scanner();
    const std::string usr = root + "/usr";
    ChildResult result = inChild([&](std::string& reason) -> std::optional<int64_t> {
        if (!privateMounts(reason) || !bindMount(home, home + "/loop", reason) || !bindMount(home, usr + "/home", reason))
            return std::nullopt;
        FileTreeResult scanned =
            fileScanner.scan("Disk", std::nullopt, FileScanner::defaultMemoryBudget, 512, {}, {});
        return failedChecks({
            {scanned.root->bytes, own + system},
            {fileScanner.measure(home, "Home", {}).root->bytes, own},
            {fileScanner.refresh(home).root->bytes, own},
            {measureDirectory(home), own},
            {measureDirectory(usr), system},
        });
    });
    if (!result.supported) GTEST_SKIP() << result.reason;
    const char* checks[] = {"scan", "measure", "refresh", "measureDirectory of home", "measureDirectory of usr"};
    for (size_t i = 0; i < std::size(checks); ++i) EXPECT_FALSE(result.value & (int64_t{1} << i)) << checks[i];
}

// A scan root that is a bind mount of another root, of a folder inside one,
// or of a folder holding one: every folder is measured once, by the walk that
// starts at it, and a refresh of a root gives what the full scan gave it.
TEST_F(WalkMounts, ScanRootsBoundOverOneAnotherAreMeasuredOnce) {
    const int64_t docs = file(home + "/docs/a", 40'000);
    const int64_t own = docs + file(home + "/b", 8'000);
    const int64_t system = file(root + "/usr/lib/c", 12'000);
    const std::string srv = root + "/srv";
    makeFolder(srv);
    struct Case {
        const char* what;
        std::string source;   // bound onto /srv
        int64_t homeBytes;    // the home folder's node
        int64_t srvBytes;     // /srv's node; -1: /srv is no root of its own
    };
    const Case cases[] = {
        {"the home folder bound onto /srv", home, own, -1},
        {"a folder of the home folder bound onto /srv", home + "/docs", own - docs, docs},
        {"the folder holding the home folder bound onto /srv", folder / "home", own, 0},
    };
    FileScanner fileScanner = scanner();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChildResult result = inChild([&](std::string& reason) -> std::optional<int64_t> {
            if (!privateMounts(reason) || !bindMount(c.source, srv, reason)) return std::nullopt;
            FileTreeResult scanned =
                fileScanner.scan("Disk", std::nullopt, FileScanner::defaultMemoryBudget, 512, {}, {});
            int64_t homeNode = -2, srvNode = -1, homeFiles = -2, srvFiles = -1;
            for (const NodePtr& child : *scanned.root->children) {
                if (child->id == home) {
                    homeNode = child->bytes;
                    homeFiles = child->fileCount;
                }
                if (child->id == srv) {
                    srvNode = child->bytes;
                    srvFiles = child->fileCount;
                }
            }
            const WalkResult homeAgain = fileScanner.refresh(home);
            const WalkResult srvAgain = fileScanner.refresh(srv);
            // A change reported in the bound folder is walked from above it, which leaves it out.
            const bool docsBound = c.source == home + "/docs";
            const std::string reached = FileScanner::reachableFolder(home + "/docs", fileScanner.refreshSetup());
            return failedChecks({
                {scanned.root->bytes, own + system},
                {scanned.root->fileCount, 3},
                {homeNode, c.homeBytes},
                {srvNode, c.srvBytes},
                {homeAgain.root->bytes, homeNode},
                {homeAgain.root->fileCount, homeFiles},
                {c.srvBytes < 0 ? srvNode : srvAgain.root->bytes, srvNode},
                {c.srvBytes < 0 ? srvFiles : srvAgain.root->fileCount, srvFiles},
                {reached == (docsBound ? home : home + "/docs"), 1},
            });
        });
        if (!result.supported) GTEST_SKIP() << result.reason;
        EXPECT_EQ(result.value, 0) << "failed checks (bits: total, files, home node, /srv node, home refreshed, "
                                      "its files, /srv refreshed, its files, the folder a change is walked from)";
    }
}

// Where statx is refused (a sandbox) the walk reads each entry with fstatat,
// which cannot tell a mount; a folder that is one of its own ancestors is
// still never entered, and no entry is lost to the refusal.
TEST_F(WalkMounts, WithoutStatxAFolderMetAgainOnTheWayDownIsNotEntered) {
    const int64_t own = file(home + "/docs/a", 40'000) + file(home + "/b", 8'000);
    makeFolder(home + "/docs/loop");
    FileScanner fileScanner = scanner();
    for (int refusal : {ENOSYS, EPERM}) {
        SCOPED_TRACE(std::strerror(refusal));
        ChildResult result = inChild([&](std::string& reason) -> std::optional<int64_t> {
            if (!privateMounts(reason) || !bindMount(home, home + "/docs/loop", reason) ||
                !fx::refuseSystemCall(SYS_statx, refusal, reason))
                return std::nullopt;
            FileTreeResult measured = fileScanner.measure(home, "Home", {});
            return failedChecks({
                {measured.root->bytes, own},
                {measured.root->fileCount, 2},
                {measureDirectory(home), own},
            });
        });
        if (!result.supported) GTEST_SKIP() << result.reason;
        EXPECT_EQ(result.value, 0) << "failed checks (bits: measure bytes, measure files, measureDirectory)";
    }
}

// Sandboxes that filter openat2 answer EPERM (or EINVAL) where a kernel
// without it answers ENOSYS: each is walked by opening one folder at a time,
// and a tree deeper than the walk keeps open loses nothing.
TEST_F(WalkMounts, ATreeDeeperThanTheOpenFoldersIsWalkedWhereOpenat2IsRefused) {
    const int depth = 700;
    deepChainWithSides(depth);
    FileScanner fileScanner = scanner();
    for (int refusal : {EPERM, EINVAL, ENOSYS}) {
        SCOPED_TRACE(std::strerror(refusal));
        ChildResult result = inChild([&](std::string& reason) -> std::optional<int64_t> {
            if (!fx::refuseSystemCall(SYS_openat2, refusal, reason)) return std::nullopt;
            WalkResult walked = fileScanner.refresh(home);
            return walked.unreadableDirectories == 0 ? walked.root->fileCount : -walked.unreadableDirectories;
        });
        if (!result.supported) GTEST_SKIP() << result.reason;
        EXPECT_EQ(result.value, depth);
    }
    fx::removeTree(home + "/level");
}
