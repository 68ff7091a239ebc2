// The one merge of walk results: each field's rule, and the size index's two.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "scan/WalkResult.h"

using namespace spanwell;

namespace {

// Builds a large-file entry from a path and a fixed byte count. The merge tests compare only the
// paths, so the size never affects an outcome here.
LargeFile large(const std::string& path) {
    LargeFile file;
    file.url = FileURL(path);
    file.bytes = 300'000'000;
    return file;
}

// Reduces large files to their paths so that merge order can be compared against a plain vector of
// strings.
std::vector<std::string> paths(const std::vector<LargeFile>& files) {
    std::vector<std::string> out;
    for (const LargeFile& file : files) out.push_back(file.url.path);
    return out;
}

// A directory node carrying only an id, which is enough to tell whose tree is left after a merge.
NodePtr folder(const std::string& id) {
    auto node = std::make_shared<DirectoryNode>();
    node->id = id;
    return node;
}

}  // namespace

// "/b" is present on both sides, so only its value separates the rules: 2 is kept under firstStays
// and 5 under newerReplaces. "/a" and "/c" each come from one side and survive under either rule.
// Each rule is checked through mergeSizeIndex directly and then through mergeWalk.
TEST(WalkResultMerge, TheSizeIndexKeepsTheFirstValueWithinAScanAndTheNewerInARefresh) {
    struct Case {
        const char* name;
        SizeIndexRule rule;
        SizeIndex merged;
    };
    const Case cases[] = {
        {"first stays", SizeIndexRule::firstStays, {{"/a", 1}, {"/b", 2}, {"/c", 3}}},
        {"newer replaces", SizeIndexRule::newerReplaces, {{"/a", 1}, {"/b", 5}, {"/c", 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SizeIndex into{{"/a", 1}, {"/b", 2}};
        mergeSizeIndex(into, SizeIndex{{"/b", 5}, {"/c", 3}}, c.rule);
        EXPECT_EQ(into, c.merged);

        WalkResult walked;
        walked.sizeIndex = {{"/a", 1}, {"/b", 2}};
        WalkResult later;
        later.sizeIndex = {{"/b", 5}, {"/c", 3}};
        mergeWalk(walked, std::move(later), c.rule);
        EXPECT_EQ(walked.sizeIndex, c.merged);
        // mergeWalk takes the later result as an rvalue and is expected to leave its size index
        // empty.
        EXPECT_TRUE(later.sizeIndex.empty());
    }
}

TEST(WalkResultMerge, AppendsInWalkOrderAndAddsTheCounts) {
    WalkResult into;
    into.root = folder("/t/a");
    into.largeFiles = {large("/t/a/1.img")};
    into.unreadableDirectories = 1;
    into.directoriesVisited = 4;
    into.visitedBytes = 100;
    into.hardLinks = {{1, 10, "/t/a/x"}};
    into.sharing = {1, 2, 3};

    WalkResult from;
    from.root = folder("/t/b");
    from.largeFiles = {large("/t/b/2.img"), large("/t/b/3.img")};
    from.unreadableDirectories = 2;
    from.directoriesVisited = 5;
    // The source already holds the int64 maximum, so adding the target's 100 would overflow. The
    // expectation below is that the sum saturates at the maximum.
    from.visitedBytes = std::numeric_limits<int64_t>::max();
    from.hardLinks = {{1, 11, "/t/b/y"}};
    from.sharing = {10, 20, 30};

    // The rule only governs the size index, and both sides leave it empty, so firstStays has no
    // effect here.
    mergeWalk(into, std::move(from), SizeIndexRule::firstStays);
    EXPECT_EQ(into.root->id, "/t/a");  // where a tree goes is the caller's
    EXPECT_EQ(paths(into.largeFiles), (std::vector<std::string>{"/t/a/1.img", "/t/b/2.img", "/t/b/3.img"}));
    EXPECT_EQ(into.unreadableDirectories, 3);
    EXPECT_EQ(into.directoriesVisited, 9);
    EXPECT_EQ(into.visitedBytes, std::numeric_limits<int64_t>::max());  // saturates
    EXPECT_EQ(into.hardLinks, (std::vector<CountedLink>{{1, 10, "/t/a/x"}, {1, 11, "/t/b/y"}}));
    // The sharing counters add field by field: 1+10, 2+20 and 3+30.
    EXPECT_EQ(into.sharing.parts, 11);
    EXPECT_EQ(into.sharing.foldersGiven, 22);
    EXPECT_EQ(into.sharing.foldersWalkedAgain, 33);

    // What was merged is gone from `from`, but its tree.
    ASSERT_TRUE(from.root);
    EXPECT_EQ(from.root->id, "/t/b");
    EXPECT_TRUE(from.largeFiles.empty());
    EXPECT_TRUE(from.hardLinks.empty());
    // Every count in the source must be back at zero. Summing them checks all of them at once
    // because none of them is negative.
    EXPECT_EQ(from.unreadableDirectories + from.directoriesVisited + from.visitedBytes, 0);
    EXPECT_EQ(from.sharing.parts + from.sharing.foldersGiven + from.sharing.foldersWalkedAgain, 0);

    // Into an empty result, the merge is a move.
    WalkResult empty;
    // Even into an empty target the tree is not carried over. empty.root stays null, while the
    // three large files and the count of 9 arrive.
    mergeWalk(empty, std::move(into), SizeIndexRule::newerReplaces);
    EXPECT_FALSE(empty.root);
    EXPECT_EQ(empty.largeFiles.size(), 3u);
    EXPECT_EQ(empty.directoriesVisited, 9);
}
