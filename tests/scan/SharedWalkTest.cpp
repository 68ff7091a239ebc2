// A walk shared by several threads gives what a walk on one thread gives:
// the same tree, large files in walk order, files with several links counted
// at the first link in that order, the same counts, and its errors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <stop_token>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/Cancellation.h"
#include "scan/ScanError.h"
#include "scan/ScanFixture.h"
#include "scan/TreeWalk.h"
#include "support/ChildProcesses.h"

using namespace spanwell;
namespace fx = spanwell::testing;

namespace {

struct Walked {
    WalkResult partial;
    std::vector<CountedLink> links;
    int64_t directories = 0;
    int64_t bytes = 0;
};

class SharedWalk : public fx::ScanFixture {
protected:
    // 24 folders below the top, each with three subfolders and a few files,
    // so that two or three threads share the first level and eight share the
    // second. Files with several links: within one folder, from a part of
    // the walk to an earlier one (the later part is walked again), from a
    // part to a folder listed first, and a large file linked from an earlier
    // part. A package and an excluded folder among them.
    void layOut() {
        for (int i = 0; i < 24; ++i) {
            const std::string top = home + "/p" + std::to_string(100 + i);
            file(top + "/own.txt", 4096 * (i + 1));
            for (int j = 0; j < 3; ++j) {
                const std::string sub = top + "/s" + std::to_string(j);
                file(sub + "/a.bin", 8192 * (j + 1));
                file(sub + "/deep/b.bin", 4096);
            }
        }
        file(home + "/top.txt", 12288);
        link(home + "/p103/s0/a.bin", home + "/p103/s0/a-again.bin");
        link(home + "/p120/s1/a.bin", home + "/p104/s2/from-later.bin");
        link(home + "/top.txt", home + "/p110/s0/top-link.txt");
        fx::allocatedFile(home + "/p121/s2/large.img", largeFileThreshold);
        link(home + "/p121/s2/large.img", home + "/p105/large-link.img");
        fx::allocatedFile(home + "/p112/s1/alone.img", largeFileThreshold);
        file(home + "/p107/Thing.app/Contents/inside.bin", 65536);
        file(home + "/p108/kept-out/hidden.bin", 65536);
        excluded.insert(home + "/p108/kept-out");
        sizeIndexPaths = {home, home + "/p101", home + "/p101/s2", home + "/p119/s0/deep"};
    }

    // A wide level: 3,000 subfolders of one folder, which the walk cuts into
    // runs of many siblings. Files linked from a later run to an earlier
    // one, from an earlier run to a later one, within a run, and from a run
    // to the listed folder above them.
    void layOutWide() {
        auto sub = [&](int i) {
            char name[16];
            std::snprintf(name, sizeof name, "d%04d", i);
            return home + "/wide/" + name;
        };
        for (int i = 0; i < 3000; ++i) {
            file(sub(i) + "/f.txt", 4096 * (1 + i % 3));
            if (i % 10 == 0) file(sub(i) + "/sub/g.txt", 4096);
        }
        for (int i = 0; i < 5; ++i) file(home + "/other/o" + std::to_string(i) + "/x.txt", 8192);
        file(sub(10) + "/a.bin", 12288);
        link(sub(10) + "/a.bin", sub(1500) + "/a-link.bin");
        link(sub(10) + "/a.bin", sub(2990) + "/sub/a-link.bin");
        file(sub(2500) + "/c.bin", 16384);
        link(sub(2500) + "/c.bin", sub(20) + "/c-link.bin");
        file(sub(100) + "/w.bin", 8192);
        link(sub(100) + "/w.bin", home + "/wide/w-link.bin");
        file(sub(700) + "/same.bin", 4096);
        link(sub(700) + "/same.bin", sub(701) + "/same-link.bin");
        file(sub(500) + "/Thing.app/Contents/inside.bin", 65536);
        sizeIndexPaths = {home, home + "/wide", sub(1), sub(1500), sub(2990) + "/sub"};
    }

    // One folder below a chain deeper than the first levels holds the whole
    // tree, so that the walk of its one part is shared as it goes: 60
    // folders of 8 subfolders, each with a subfolder of its own and files.
    // Files linked from a later folder to an earlier one and back, at every
    // depth, a large file linked twice, a package, and sizes kept at
    // several depths.
    void layOutDeep() {
        const std::string big = home + "/a/b/c/d/e/big";
        auto folder = [&](int i) {
            char name[16];
            std::snprintf(name, sizeof name, "/f%02d", i);
            return big + name;
        };
        auto sub = [&](int i, int j) { return folder(i) + "/s" + std::to_string(j); };
        for (int i = 0; i < 60; ++i) {
            file(folder(i) + "/own.txt", 4096);
            for (int j = 0; j < 8; ++j) {
                file(sub(i, j) + "/a.bin", 4096 * (1 + (i + j) % 4));
                file(sub(i, j) + "/inner/b.bin", 4096);
            }
        }
        file(home + "/a/top.txt", 8192);
        link(sub(2, 1) + "/a.bin", sub(50, 7) + "/inner/from-early.bin");
        link(sub(55, 3) + "/a.bin", sub(1, 0) + "/from-late.bin");
        link(sub(30, 4) + "/inner/b.bin", sub(30, 5) + "/next-door.bin");
        link(home + "/a/top.txt", sub(40, 2) + "/top-link.txt");
        fx::allocatedFile(sub(58, 6) + "/large.img", largeFileThreshold);
        link(sub(58, 6) + "/large.img", sub(3, 3) + "/inner/large-early.img");
        link(sub(58, 6) + "/large.img", sub(33, 1) + "/large-middle.img");
        fx::allocatedFile(sub(20, 2) + "/alone.img", largeFileThreshold);
        file(sub(44, 4) + "/Thing.app/Contents/inside.bin", 65536);
        sizeIndexPaths = {home, big, sub(7, 7), sub(59, 0) + "/inner"};
    }

    // Folders the walking user may list but not search (read without
    // execute), each with a file its walk cannot read: 300 below the top,
    // every third with a subfolder, so that they head parts of the walk; and
    // every other one of the 300 subfolders of one folder deep in a chain,
    // which its part's walk gives away as it goes (below each of the other
    // ones, one more). Five folders may be searched but not listed. Returns
    // the folders whose modes it changed.
    std::vector<std::string> layOutListableOnly() {
        std::vector<std::string> listableOnly;
        std::vector<std::string> searchableOnly;
        auto numbered = [](const std::string& parent, const char* prefix, int i) {
            char name[16];
            std::snprintf(name, sizeof name, "%s%03d", prefix, i);
            return parent + "/" + name;
        };
        for (int i = 0; i < 300; ++i) {
            const std::string listed = numbered(home, "r", i);
            file(listed + "/f.bin", 4096 * (1 + i % 3));
            if (i % 3 == 0) file(listed + "/sub/g.bin", 4096);
            listableOnly.push_back(listed);
        }
        const std::string big = home + "/a/b/c/d/e/big";
        for (int i = 0; i < 300; ++i) {
            const std::string below = numbered(big, "f", i);
            file(below + "/f.bin", 4096);
            file(below + "/in/g.bin", 8192);
            listableOnly.push_back(i % 2 ? below : below + "/in");
        }
        for (int i = 0; i < 5; ++i) {
            searchableOnly.push_back(numbered(home, "x", i));
            file(searchableOnly.back() + "/f.bin", 4096);
        }
        for (const std::string& path : listableOnly) EXPECT_EQ(::chmod(path.c_str(), 0444), 0);
        for (const std::string& path : searchableOnly) EXPECT_EQ(::chmod(path.c_str(), 0111), 0);
        listableOnly.insert(listableOnly.end(), searchableOnly.begin(), searchableOnly.end());
        return listableOnly;
    }

    static void link(const std::string& existing, const std::string& path) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_EQ(::link(existing.c_str(), path.c_str()), 0) << path;
    }

    Walked walk(unsigned threads, std::stop_token stop = {}, const RootReports* reports = nullptr,
                MemoryGuard guard = {}) {
        Walked out;
        HardLinks links;
        WalkCounters counters("Measuring", {}, guard, 0, home);
        WalkContext context{excluded, sizeIndexPaths, counters, stop, false, nullptr, &links, threads};
        out.partial = walkTree(home, context, reports);
        out.links = links.claimed();
        out.directories = counters.directories();
        out.bytes = counters.bytes();
        return out;
    }

    // Walks on each of `threadCounts` threads, `rounds` times each, give
    // what `alone` gave. Returns how they were shared, summed over all of them.
    WalkResult::Sharing expectEveryWalkLike(const Walked& alone, std::initializer_list<unsigned> threadCounts,
                                             int rounds = 1);

    // Walks on `threads` threads, each giving what `alone` gave, until one
    // was shared in the way `ran` looks for, at most `rounds` times: which
    // folders go to other threads depends on timing. Whether one was.
    bool walkUntil(const Walked& alone, unsigned threads, bool (*ran)(const WalkResult::Sharing&),
                   int rounds = 100);

    PathSet excluded;
    PathSet sizeIndexPaths;
};

std::vector<std::string> paths(const std::vector<LargeFile>& files) {
    std::vector<std::string> out;
    for (const LargeFile& file : files) out.push_back(file.url.path + " " + std::to_string(file.bytes));
    return out;
}

// What a shared walk gave otherwise than the walk on one thread did, one
// difference after another; empty when it gave the same. It asserts nothing
// itself, so that a forked child can tell it too.
std::string differences(const Walked& shared, const Walked& alone) {
    if (!shared.partial.root || !alone.partial.root) return "no tree; ";
    std::string out;
    auto compare = [&out](const char* what, const auto& sharedValue, const auto& aloneValue) {
        if (sharedValue == aloneValue) return;
        out += what;
        if constexpr (std::is_integral_v<std::decay_t<decltype(sharedValue)>>)
            out += ": " + std::to_string(sharedValue) + ", alone " + std::to_string(aloneValue);
        out += "; ";
    };
    const DirectoryNode& tree = *shared.partial.root;
    const DirectoryNode& aloneTree = *alone.partial.root;
    compare("the tree", tree, aloneTree);
    compare("files in the tree", tree.fileCount, aloneTree.fileCount);
    compare("bytes in the tree", tree.bytes, aloneTree.bytes);
    compare("the large files", paths(shared.partial.largeFiles), paths(alone.partial.largeFiles));
    compare("the size index", shared.partial.sizeIndex, alone.partial.sizeIndex);
    compare("unreadable folders", shared.partial.unreadableDirectories, alone.partial.unreadableDirectories);
    compare("the files with several links", shared.links, alone.links);
    // A folder walked again is counted once.
    compare("folders counted", shared.directories, alone.directories);
    compare("bytes counted", shared.bytes, alone.bytes);
    return out;
}

// Everything a shared walk gives equals what the walk on one thread gave.
void expectTheSame(const Walked& shared, const Walked& alone) { EXPECT_EQ(differences(shared, alone), ""); }

WalkResult::Sharing SharedWalk::expectEveryWalkLike(const Walked& alone, std::initializer_list<unsigned> threadCounts,
                                                     int rounds) {
    WalkResult::Sharing total;
    for (int round = 0; round < rounds; ++round)
        for (unsigned threads : threadCounts) {
            SCOPED_TRACE(::testing::Message() << threads << " threads, round " << round);
            const Walked shared = walk(threads);
            expectTheSame(shared, alone);
            total.parts += shared.partial.sharing.parts;
            total.foldersGiven += shared.partial.sharing.foldersGiven;
            total.foldersWalkedAgain += shared.partial.sharing.foldersWalkedAgain;
        }
    return total;
}

bool SharedWalk::walkUntil(const Walked& alone, unsigned threads, bool (*ran)(const WalkResult::Sharing&),
                           int rounds) {
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(::testing::Message() << threads << " threads, until it ran, round " << round);
        const Walked shared = walk(threads);
        expectTheSame(shared, alone);
        if (ran(shared.partial.sharing)) return true;
    }
    return false;
}

bool walkedAgain(const WalkResult::Sharing& sharing) { return sharing.foldersWalkedAgain > 0; }
bool given(const WalkResult::Sharing& sharing) { return sharing.foldersGiven > 0; }

TEST_F(SharedWalk, GivesWhatAWalkOnOneThreadGives) {
    layOut();
    const Walked alone = walk(1);
    ASSERT_TRUE(alone.partial.root);
    // The linked large file is listed once, at the link met first.
    ASSERT_EQ(alone.partial.largeFiles.size(), 2u);
    EXPECT_EQ(alone.links.size(), 4u);

    const WalkResult::Sharing sharing = expectEveryWalkLike(alone, {2u, 3u, 8u});
    // A part whose linked file an earlier part counted meanwhile was walked again.
    EXPECT_TRUE(sharing.foldersWalkedAgain > 0 || walkUntil(alone, 8, walkedAgain));
}

// Left to choose, a walk takes one thread per processor the process may run
// on (taskset, a container's CPU set), not one per processor of the machine:
// on one it is the walk on one thread, on two it is shared.
TEST_F(SharedWalk, LeftToChooseItTakesTheProcessorsTheProcessMayRunOn) {
    layOut();
    for (int processors : {1, 2}) {
        SCOPED_TRACE(::testing::Message() << processors << " processors");
        const fx::ChildResult result = fx::inChild([&](std::string& reason) -> std::optional<int64_t> {
            if (!fx::keepProcessors(processors, reason)) return std::nullopt;
            const Walked alone = walk(1);
            const Walked chosen = walk(0);
            reason = differences(chosen, alone);
            if (!reason.empty()) return -1;
            return chosen.partial.sharing.parts;
        });
        if (!result.supported) GTEST_SKIP() << result.reason;
        if (processors == 1)
            EXPECT_EQ(result.value, 0) << result.reason;
        else
            EXPECT_GT(result.value, 0) << result.reason;
    }
}

TEST_F(SharedWalk, AWideFolderIsWalkedInRunsOfSiblingsAndGivesTheSame) {
    layOutWide();
    const Walked alone = walk(1);
    ASSERT_TRUE(alone.partial.root);
    EXPECT_EQ(alone.links.size(), 4u);
    EXPECT_EQ(alone.partial.sizeIndex.size(), sizeIndexPaths.size());
    const WalkResult::Sharing sharing = expectEveryWalkLike(alone, {3u, 8u});
    // A run whose linked file an earlier run counted meanwhile was walked again.
    EXPECT_TRUE(sharing.foldersWalkedAgain > 0 || walkUntil(alone, 8, walkedAgain));
}

// The size index holds the bytes of every folder asked for that the walk
// meets, whatever the length of its path, and of no other folder: here
// folders whose paths are of about the lengths the asked ones have, or
// longer than any, and a folder of the same length as an asked one.
TEST_F(SharedWalk, TheSizeIndexHoldsTheFoldersAskedForAtEveryPathLength) {
    std::string chain = home;
    std::vector<std::string> asked;
    for (int level = 0; chain.size() < 1100; ++level) {  // past 512 bytes, and 1024
        chain += "/" + std::string(60 + level % 7, static_cast<char>('a' + level % 26));
        file(chain + "/f.bin", 4096);
        if (level % 3 == 1) asked.push_back(chain);
        // A sibling whose path is as long as the asked folder's.
        std::string sibling = chain;
        sibling.back() = '_';
        file(sibling + "/g.bin", 4096);
    }
    sizeIndexPaths = PathSet(asked.begin(), asked.end());
    std::sort(asked.begin(), asked.end());
    for (unsigned threads : {1u, 3u}) {
        const Walked walked = walk(threads);
        ASSERT_TRUE(walked.partial.root);
        std::vector<std::string> indexed;
        for (const auto& [path, bytes] : walked.partial.sizeIndex) {
            indexed.push_back(path);
            EXPECT_GT(bytes, 0) << path;
        }
        std::sort(indexed.begin(), indexed.end());
        EXPECT_EQ(indexed, asked) << threads << " threads";
    }
}

TEST_F(SharedWalk, AFolderHoldingMostOfTheTreeIsSharedAsItIsWalkedAndGivesTheSame) {
    layOutDeep();
    const Walked alone = walk(1);
    ASSERT_TRUE(alone.partial.root);
    EXPECT_EQ(alone.links.size(), 5u);
    EXPECT_EQ(alone.partial.largeFiles.size(), 2u);
    EXPECT_EQ(alone.partial.sizeIndex.size(), sizeIndexPaths.size());
    // A few rounds: which folders go to other threads depends on timing.
    const WalkResult::Sharing sharing = expectEveryWalkLike(alone, {2u, 8u}, 5);
    // The one part (the chain down to the big folder) was shared as it went:
    // folders were given away, and some, whose linked file the giver counted
    // meanwhile, were walked again by the walk that gave them.
    EXPECT_EQ(sharing.parts, 2 * 5);
    EXPECT_TRUE(sharing.foldersGiven > 0 || walkUntil(alone, 8, given));
    EXPECT_TRUE(sharing.foldersWalkedAgain > 0 || walkUntil(alone, 8, walkedAgain));
}

// A folder that may be listed but not searched is listed through the
// descriptor opened below its parent, as on one thread, whether it heads a
// part of the walk, is given to another thread or lies below: every thread
// count gives what one thread gives, its unreadable folders included. Root
// may search any folder, so the walks run as an unprivileged user.
TEST_F(SharedWalk, FoldersThatMayBeListedButNotSearchedCountAsOnOneThread) {
    const std::vector<std::string> changed = layOutListableOnly();
    for (const std::string& above : {folder.path(), folder / "home", home}) ASSERT_EQ(::chmod(above.c_str(), 0755), 0);
    const fx::ChildResult result = fx::inChild([&](std::string& reason) -> std::optional<int64_t> {
        if (!fx::dropToNobody(reason)) return std::nullopt;
        if (::access(home.c_str(), R_OK | X_OK) != 0) {
            reason = "the test folder is out of an unprivileged user's reach";
            return std::nullopt;
        }
        const Walked alone = walk(1);
        // Of the files, only those of the 150 searchable folders below the
        // chain are counted; the folders that cannot be listed are unreadable.
        if (!alone.partial.root || alone.partial.root->fileCount != 150 || alone.partial.unreadableDirectories != 5) {
            reason = "one thread: " + std::to_string(alone.partial.root ? alone.partial.root->fileCount : -1) +
                     " files, " + std::to_string(alone.partial.unreadableDirectories) + " unreadable folders";
            return -1;
        }
        int64_t given = 0;
        for (int round = 0; round < 3; ++round)
            for (unsigned threads : {2u, 8u}) {
                const Walked shared = walk(threads);
                reason = differences(shared, alone);
                if (shared.partial.sharing.parts < 16) reason += "the top's folders were not walked in parts; ";
                if (!reason.empty()) {
                    reason = std::to_string(threads) + " threads: " + reason;
                    return -1;
                }
                given += shared.partial.sharing.foldersGiven;
            }
        return given;
    });
    for (const std::string& path : changed) ::chmod(path.c_str(), 0755);
    if (!result.supported) GTEST_SKIP() << result.reason;
    EXPECT_EQ(result.reason, "");
    // Which folders are given to other threads depends on timing; some were.
    EXPECT_GT(result.value, 0);
}

TEST_F(SharedWalk, ReportsTheTopAsEachOfItsSubfoldersIsDone) {
    layOut();
    auto reportsOf = [&](unsigned threads) {
        WalkThrottle throttle(0);
        std::vector<NodePtr> reported;
        RootReports reports{throttle, [&](const NodePtr& node) { reported.push_back(node); }};
        const Walked walked = walk(threads, {}, &reports);
        // The last report is the finished top.
        EXPECT_FALSE(reported.empty());
        if (!reported.empty()) {
            EXPECT_EQ(*reported.back(), *walked.partial.root);
        }
        return reported;
    };
    const std::vector<NodePtr> alone = reportsOf(1);
    ASSERT_EQ(alone.size(), 24u);
    for (unsigned threads : {2u, 8u}) {
        const std::vector<NodePtr> shared = reportsOf(threads);
        ASSERT_EQ(shared.size(), alone.size()) << threads;
        for (size_t i = 0; i < alone.size(); ++i) EXPECT_EQ(*shared[i], *alone[i]) << threads << " " << i;
    }
}

TEST_F(SharedWalk, TheRootFolderIsSharedAsAnyOther) {
    layOut();
    // In a child whose root is the home folder: the walk of "/" finds its
    // parts below "/" as below any other top.
    const int status = fx::runInChild([&] {
        if (::chroot(home.c_str()) != 0 || ::chdir("/") != 0) return 77;
        auto walkRoot = [](unsigned threads) {
            PathSet none;
            HardLinks links;
            WalkCounters counters("Measuring", {}, MemoryGuard{}, 0, "/");
            WalkContext context{none, none, counters, {}, false, nullptr, &links, threads};
            return walkTree("/", context);
        };
        const WalkResult alone = walkRoot(1);
        const WalkResult shared = walkRoot(8);
        if (!alone.root || !shared.root || alone.root->fileCount < 24 * 7) return 1;
        return *alone.root == *shared.root && alone.unreadableDirectories == 0 && shared.unreadableDirectories == 0 ? 0 : 2;
    });
    if (status == 77) GTEST_SKIP() << "cannot change the root folder here";
    EXPECT_EQ(status, 0);
}

TEST_F(SharedWalk, StopsAndFailsAsAWalkOnOneThreadDoes) {
    layOut();
    layOutDeep();
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(walk(4, stop.get_token()), CancellationError);

    // The memory guard trips on whichever thread counts the first, 40th or
    // 300th folder (one walking a part or folders given away); its error,
    // not the others' stop, comes out.
    for (int64_t folders : {1, 40, 300}) {
        SCOPED_TRACE(folders);
        EXPECT_THROW(walk(8, {}, nullptr, MemoryGuard{1, folders}), ScanError);
        EXPECT_THROW(walk(1, {}, nullptr, MemoryGuard{1, folders}), ScanError);
    }
}

}  // namespace
