/*
 * Checks makeFolderNode, which builds a folder's node from its path, child nodes, own bytes, file
 * count and date. It also checks folderContents, which sorts one folder's directory entries into
 * own bytes, files, the newest date, large files and subfolders to walk. Children below 25 MB fold
 * into a synthetic "smaller items" node, and past 1000 of those a "more tiny items" node holds the
 * rest. withoutChildren turns a package's node into a leaf.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/TreeNodeBuilder.h"
#include "support/TreeBuilders.h"

using namespace spanwell;
using spanwell::testing::childIdsOf;
using spanwell::testing::leaf;

namespace {

// Decimal megabytes, matching the 25 MB folding threshold and the 200,000,000-byte large-file
// threshold below.
constexpr int64_t MB = 1'000'000;
// Synthetic ids put this character right after the parent's slash, as in "/x/" + zeroWidthSpace +
// "smaller".
const std::string zeroWidthSpace = "\u200B";

// Directories get 0 allocated bytes whatever is passed, and only directories can be packages. The
// default device 7 is the one the tests pass to folderContents, so any other device marks an entry
// on another device.
DirectoryEntries::Child entry(std::string name, bool isDirectory, int64_t bytes, double modifiedUnix = 1'000,
                              uint64_t device = 7) {
    DirectoryEntries::Child child;
    child.name = std::move(name);
    child.isDirectory = isDirectory;
    child.isPackage = isDirectory && hasPackageExtension(child.name);
    child.allocatedBytes = isDirectory ? 0 : bytes;
    child.modified = Date::fromUnix(modifiedUnix);
    child.deviceID = device;
    return child;
}

}  // namespace

TEST(TreeNodeBuilder, AFolderWithOneFileIsALeaf) {
    // A folder with no children gets no children list at all, not an empty one; the name is the
    // last path component.
    auto node = makeFolderNode("/home/a/docs", {}, 4096, 1, Date::fromUnix(5));
    EXPECT_EQ(node->id, "/home/a/docs");
    EXPECT_EQ(node->name, "docs");
    EXPECT_EQ(node->bytes, 4096);
    EXPECT_EQ(node->fileCount, 1);
    EXPECT_EQ(node->modified, Date::fromUnix(5));
    EXPECT_FALSE(node->children.has_value());
}

TEST(TreeNodeBuilder, SmallChildrenFoldIntoOneEntryLargestFirst) {
    // Only /x/a reaches 25 MB, so /x/b and /x/c are folded. The node's bytes are 33 MB of children
    // plus its own 10, while fileCount is the 7 passed in, not a sum.
    auto node = makeFolderNode(
        "/x", {leaf("/x/a", 30 * MB, 3), leaf("/x/b", 1 * MB, 1), leaf("/x/c", 2 * MB, 2)}, 10, 7, std::nullopt);
    EXPECT_EQ(node->bytes, 33 * MB + 10);
    EXPECT_EQ(node->fileCount, 7);
    ASSERT_EQ(childIdsOf(node), (std::vector<std::string>{"/x/a", "/x/" + zeroWidthSpace + "smaller"}));
    // The folded node sums its members, 3 MB and 1 + 2 files, carries no date, and lists them
    // largest first: c before b.
    const auto& smaller = (*node->children)[1];
    EXPECT_EQ(smaller->name, "2 smaller items");
    EXPECT_EQ(smaller->bytes, 3 * MB);
    EXPECT_EQ(smaller->fileCount, 3);
    EXPECT_FALSE(smaller->modified.has_value());
    EXPECT_EQ(childIdsOf(smaller), (std::vector<std::string>{"/x/c", "/x/b"}));
}

TEST(TreeNodeBuilder, ChildrenThatNeedNoFolding) {
    struct Case {
        const char* what;
        std::vector<int64_t> sizes;
        std::vector<std::string> expected;  // ids, after sorting
    };
    // A single small child stays in place, as 1 MB beside 40 MB or 25 MB - 1 beside two big ones;
    // two or more, as at /x, are folded. Zero-byte children are dropped, and with nothing left the
    // children list is absent.
    const Case cases[] = {
        {"one big and one small stay as they are", {1 * MB, 40 * MB}, {"/f/1", "/f/0"}},
        {"exactly 25 MB is big", {25 * MB, 25 * MB - 1, 26 * MB}, {"/f/2", "/f/0", "/f/1"}},
        {"empty small children are dropped", {0, 0}, {}},
        {"empty small children beside a big one", {0, 30 * MB, 0}, {"/f/1"}},
        {"equal sizes keep their order", {30 * MB, 30 * MB, 30 * MB}, {"/f/0", "/f/1", "/f/2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NodeList children;
        for (size_t i = 0; i < c.sizes.size(); ++i) children.push_back(leaf("/f/" + std::to_string(i), c.sizes[i]));
        auto node = makeFolderNode("/f", children, 0, 5, std::nullopt);
        EXPECT_EQ(childIdsOf(node), c.expected);
        EXPECT_EQ(node->fileCount, 5);
        int64_t total = 0;
        // Dropped and folded children still count: the node's bytes are the sum of all sizes plus
        // its own 0.
        for (int64_t size : c.sizes) total += size;
        EXPECT_EQ(node->bytes, total);
        EXPECT_EQ(node->children.has_value(), !c.expected.empty());
    }
}

TEST(TreeNodeBuilder, MoreThanAThousandSmallChildrenEndInAMoreEntry) {
    NodeList children;
    // Child i has 1000 + i bytes and 2 files, so all 1500 are small and /big/1499 is the largest.
    for (int i = 0; i < 1500; ++i) children.push_back(leaf("/big/" + std::to_string(i), 1000 + i, 2));
    auto node = makeFolderNode("/big", children, 0, 3000, std::nullopt);
    ASSERT_EQ(node->children->size(), 1u);
    const auto& smaller = node->children->front();
    EXPECT_EQ(smaller->name, "1500 smaller items");
    EXPECT_EQ(smaller->fileCount, 3000);
    // The folded node keeps the 1000 largest children and ends with one more entry for the other
    // 500, at 2 files each.
    ASSERT_EQ(smaller->children->size(), 1001u);
    EXPECT_EQ(smaller->children->front()->id, "/big/1499");  // largest first
    const auto& more = smaller->children->back();
    EXPECT_EQ(more->id, "/big/" + zeroWidthSpace + "more");
    EXPECT_EQ(more->name, "500 more tiny items");
    EXPECT_EQ(more->fileCount, 1000);
    // The 500 smallest: 1000 … 1499 bytes.
    EXPECT_EQ(more->bytes, 500 * 1000 + 499 * 500 / 2);
    EXPECT_FALSE(more->children.has_value());
    EXPECT_EQ(smaller->bytes, node->bytes);
}

TEST(TreeNodeBuilder, NamesAndSyntheticIdsOfOddPaths) {
    // At the root the synthetic id gets no second slash, and the two tiny children fold into one
    // node at the front.
    auto root = makeFolderNode("/", {leaf("/a", 1), leaf("/b", 2)}, 0, 0, std::nullopt);
    EXPECT_EQ(root->name, "/");
    EXPECT_EQ(root->children->front()->id, "/" + zeroWidthSpace + "smaller");
    EXPECT_EQ(makeFolderNode("relative", {}, 0, 0, std::nullopt)->name, "relative");
    // A trailing slash, or no slash at all, leaves the whole path as the name.
    EXPECT_EQ(makeFolderNode("/a/b/", {}, 0, 0, std::nullopt)->name, "/a/b/");
}

TEST(TreeNodeBuilder, APackageShowsAsALeafWithItsCounts) {
    // The 40 MB child puts the package at 40 MB + 5, and withoutChildren must keep that total
    // after dropping the child.
    auto package = makeFolderNode("/A.app", {leaf("/A.app/Contents", 40 * MB, 9)}, 5, 10, Date::fromUnix(3));
    auto shown = withoutChildren(package);
    EXPECT_FALSE(shown->children.has_value());
    EXPECT_EQ(shown->id, package->id);
    EXPECT_EQ(shown->name, package->name);
    EXPECT_EQ(shown->bytes, 40 * MB + 5);
    EXPECT_EQ(shown->fileCount, 10);
    EXPECT_EQ(shown->modified, Date::fromUnix(3));
}

// One folder listed on device 7: three files, a plain subfolder, a folder on device 99, an
// excluded folder and a package. ownBytes sums only the files, and subfolders keeps only the two
// to walk, in listing order.
TEST(TreeNodeBuilder, OneFoldersEntries) {
    DirectoryEntries entries;
    entries.children = {
        entry("notes.txt", false, 4096, 100),
        entry("Movie.MKV", false, 200'000'000, 50),  // exactly the threshold: a large file
        entry("almost.iso", false, 199'999'999, 60),
        entry("sub", true, 0, 300),                   // newest date, from a subfolder
        entry("mounted", true, 0, 400, 99),           // another device: its date counts, nothing else
        entry("skip", true, 0, 10),
        entry("Tool.app", true, 0, 10),
    };
    // Only the large file has an access date, so lastAccess must come from it and not from its
    // modification date of 50.
    entries.children[1].accessed = Date::fromUnix(70);
    // Exclusions match by full path, the folder joined with the entry's name.
    PathSet excluded{"/data/skip"};

    auto contents = folderContents("/data", entries, 7, excluded);
    EXPECT_EQ(contents.ownBytes, 4096 + 200'000'000 + 199'999'999);
    EXPECT_EQ(contents.fileCount, 3);
    // The mount point is newest, though it is not walked: every listed entry's date counts.
    EXPECT_EQ(contents.newest, Date::fromUnix(400));
    ASSERT_EQ(contents.largeFiles.size(), 1u);
    EXPECT_EQ(contents.largeFiles[0].url.path, "/data/Movie.MKV");
    EXPECT_EQ(contents.largeFiles[0].bytes, 200'000'000);
    EXPECT_EQ(contents.largeFiles[0].lastAccess, Date::fromUnix(70));
    // The kind comes from the extension whatever its case: "MKV" gives Video.
    EXPECT_EQ(contents.largeFiles[0].kind, "Video");
    ASSERT_EQ(contents.subfolders.size(), 2u);
    EXPECT_EQ(contents.subfolders[0].path, "/data/sub");
    EXPECT_FALSE(contents.subfolders[0].isPackage);
    EXPECT_EQ(contents.subfolders[1].path, "/data/Tool.app");
    EXPECT_TRUE(contents.subfolders[1].isPackage);
}

TEST(TreeNodeBuilder, ALargeFilesDateFallsBackToItsModificationDate) {
    DirectoryEntries entries;
    entries.children = {entry("a.bin", false, 300'000'000, 1234), entry("b", false, 300'000'000)};
    entries.children[1].modified.reset();
    auto contents = folderContents("/", entries, 7, {});
    ASSERT_EQ(contents.largeFiles.size(), 2u);
    EXPECT_EQ(contents.largeFiles[0].url.path, "/a.bin");
    EXPECT_EQ(contents.largeFiles[0].lastAccess, Date::fromUnix(1234));
    // An extension with no known kind shows in upper case and no extension gives File. With no
    // date at all, lastAccess is distantPast, and newest ignores the missing date.
    EXPECT_EQ(contents.largeFiles[0].kind, "BIN");
    EXPECT_EQ(contents.largeFiles[1].lastAccess, Date::distantPast());
    EXPECT_EQ(contents.largeFiles[1].kind, "File");
    EXPECT_EQ(contents.newest, Date::fromUnix(1234));
}
