/*
 * Tests the no-follow path helpers: which spellings isPlainAbsolutePath accepts, how
 * openFolderNoFollow and openParentNoFollow refuse a symlink anywhere along a path, and how mount
 * points are found by path and by descriptor. Each test builds its own tree inside a
 * TemporaryFolder.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/NoFollowPath.h"
#include "support/FileFixtures.h"
#include "support/TemporaryFolder.h"
#include "support/TableRowName.h"

using namespace spanwell;
using spanwell::testing::TemporaryFolder;
namespace fs = std::filesystem;

namespace {

// A plain path starts with "/" and has no empty, "." or ".." component and no NUL byte. A single
// trailing "/" is allowed, so "/a/b/" passes, but "/a/b//" fails on its empty last component.
TEST(NoFollowPathTest, PlainAbsolutePaths) {
    struct Case {
        std::string path;
        bool plain;
    };
    const Case cases[] = {
        {"/", true},
        {"/a", true},
        {"/a/b c/..d/.e", true},
        {"/a/b/", true},  // a folder URL's trailing "/"
        {"", false},
        {"a/b", false},
        {"./a", false},
        {"//", false},
        {"/a//b", false},
        {"/a/b//", false},
        {"/a/./b", false},
        {"/a/../b", false},
        {"/a/..", false},
        {"/a/.", false},
        {"/..", false},
        {std::string("/a\0b", 4), false},
    };
    for (const auto& c : cases) {
        // The row name identifies a failure even when the path prints as nothing or is cut short
        // at its NUL.
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        EXPECT_EQ(isPlainAbsolutePath(c.path), c.plain) << c.path;
    }
}

TEST(NoFollowPathTest, ALinkOnTheWayIsNotFollowed) {
    TemporaryFolder temp;
    spanwell::testing::makeFolder(temp / "real/inner");
    fs::create_directory_symlink(temp / "real", temp / "link");

    UniqueFd direct = openFolderNoFollow(temp / "real/inner", true);
    EXPECT_TRUE(direct);
    errno = 0;
    // This fails although "inner" is a real folder, because the path reaches it through "link".
    EXPECT_FALSE(openFolderNoFollow(temp / "link/inner", false));
    EXPECT_FALSE(openFolderNoFollow(temp / "link", true));
    // Unlike the link refusals above, a missing path must leave errno at ENOENT.
    EXPECT_FALSE(openFolderNoFollow(temp / "missing", false));
    EXPECT_EQ(errno, ENOENT);

    EXPECT_TRUE(openParentNoFollow(temp / "real/inner/file"));
    EXPECT_FALSE(openParentNoFollow(temp / "link/file"));
    // The trailing "/" is dropped before splitting, so the last component named is "inner".
    auto parent = openParentNoFollow(temp / "real/inner/");
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->name, "inner");
    // "/" has no parent to open.
    EXPECT_FALSE(openParentNoFollow("/"));
}

// isMountPoint works from a path and isMountRoot from an open descriptor, and both must agree on
// "/" and on a plain folder. A missing path is not a mount point.
TEST(NoFollowPathTest, MountPoints) {
    TemporaryFolder temp;
    spanwell::testing::makeFolder(temp / "plain");
    EXPECT_TRUE(isMountPoint("/"));
    EXPECT_FALSE(isMountPoint(temp / "plain"));
    EXPECT_FALSE(isMountPoint(temp / "missing"));
    UniqueFd root = openFolderNoFollow("/", false);
    UniqueFd plain = openFolderNoFollow(temp / "plain", false);
    ASSERT_TRUE(root && plain);
    EXPECT_TRUE(isMountRoot(root.get()));
    EXPECT_FALSE(isMountRoot(plain.get()));
}

}  // namespace
