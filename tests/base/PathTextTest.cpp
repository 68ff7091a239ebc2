/*
 * Checks the path-text helpers as plain string operations. They cover containment by whole path
 * components, tilde expansion, trimming, parent and child paths, folding nested paths into their
 * outermost holder, and lexical normalisation. Table-driven tests run each row under SCOPED_TRACE
 * with a name from tableRowName, so a failure reports which row broke.
 */
#include <gtest/gtest.h>

#include <utility>

#include "base/PathText.h"
#include "support/TableRowName.h"

using namespace spanwell;

// Being within allows the path to equal the folder, but being strictly within does not. "/ab" is
// not in "/a" because the match must end at a component boundary. The relative "a" is not in "/",
// and "/a/b/" is still strictly in "/a/b".
TEST(PathText, WithinComparesWholeComponents) {
    struct Case {
        const char* path;
        const char* folder;
        bool within;
        bool strictly;
    } cases[] = {
        {"/a/b", "/a", true, true},   {"/a", "/a", true, false},   {"/ab", "/a", false, false},
        {"/a", "/a/b", false, false}, {"/a", "/", true, true},     {"/", "/", true, false},
        {"a", "/", false, false},     {"/a/b/", "/a/b", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        EXPECT_EQ(isWithin(c.path, c.folder), c.within) << c.path << " in " << c.folder;
        EXPECT_EQ(isStrictlyWithin(c.path, c.folder), c.strictly) << c.path << " in " << c.folder;
    }
}

TEST(PathText, TildeStandsForHomeOnlyAsAWholeComponent) {
    EXPECT_EQ(expandTilde("~", "/home/u"), "/home/u");
    EXPECT_EQ(expandTilde("~/.cache", "/home/u"), "/home/u/.cache");
    // Only a bare "~" or one followed by a slash is replaced; "~other" and a tilde inside the path
    // stay as written.
    EXPECT_EQ(expandTilde("~other/x", "/home/u"), "~other/x");
    EXPECT_EQ(expandTilde("/srv/~/x", "/home/u"), "/srv/~/x");
}

TEST(PathText, TrailingSlashesGoButRootStays) {
    EXPECT_EQ(trimTrailingSlashes("/a/b//"), "/a/b");
    EXPECT_EQ(trimTrailingSlashes("/"), "/");
    // Trailing slashes are stripped down to a single root, so even "//" keeps one slash.
    EXPECT_EQ(trimTrailingSlashes("//"), "/");
    EXPECT_EQ(trimTrailingSlashes("/a"), "/a");
}

TEST(PathText, ParentFolderIsTheTextBeforeTheLastSlash) {
    EXPECT_EQ(parentFolder("/a/b"), "/a");
    EXPECT_EQ(parentFolder("/a"), "/");
    EXPECT_EQ(parentFolder("/"), "/");
    // A name with no slash at all gets the root as its parent.
    EXPECT_EQ(parentFolder("sda1"), "/");
}

TEST(PathText, ChildPathsOfTheRootHaveOneSlash) {
    EXPECT_EQ(childPath("/", "etc"), "/etc");
    EXPECT_EQ(childPath("/usr", "lib"), "/usr/lib");
    std::string path = "/";
    // appendChildName returns the length before the append, so resizing to it undoes the append;
    // after the root no second slash is added.
    const size_t old = appendChildName(path, "etc");
    EXPECT_EQ(path, "/etc");
    path.resize(old);
    EXPECT_EQ(path, "/");
}

// Each holders entry is the index of the outermost listed path that holds that path, or its own
// index. In the fourth row "/a/" at index 3 holds "/a/b/c", "/a/b" and the equal "/a", so all get
// 3. The second "/x" points to the first at 2, and kept lists the holders in index order.
TEST(PathText, NestedPathsGoToTheOutermostThatHoldsThem) {
    using Paths = std::vector<std::string>;
    struct Case {
        Paths paths;
        std::vector<size_t> holders;
        Paths kept;
    } cases[] = {
        {{}, {}, {}},
        {{"/h/.cache/yarn", "/h/.cache", "/h/.cache/thumbnails"}, {1, 1, 1}, {"/h/.cache"}},
        // A name that merely begins like a folder is no part of it, whatever sorts between.
        {{"/a", "/a-b", "/a.c", "/ab", "/a/b"}, {0, 1, 2, 3, 0}, {"/a", "/a-b", "/a.c", "/ab"}},
        // The outermost holds every level; a repeated path is kept once, in first place.
        {{"/a/b/c", "/a/b", "/x", "/a/", "/a", "/x"}, {3, 3, 2, 3, 3, 2}, {"/x", "/a/"}},
        {{"/h/.npm/_cacache", "/h/.cache/yarn", "/h/.cache"}, {0, 2, 2}, {"/h/.npm/_cacache", "/h/.cache"}},
        {{"/srv", "/"}, {1, 1}, {"/"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        // outermostHolders takes string_views, which here point into c.paths for the rest of the
        // loop body.
        std::vector<std::string_view> views(c.paths.begin(), c.paths.end());
        EXPECT_EQ(outermostHolders(views), c.holders) << ::testing::PrintToString(c.paths);
        EXPECT_EQ(withoutNestedPaths(c.paths), c.kept) << ::testing::PrintToString(c.paths);
    }
}

// Empty and "." components are dropped, and ".." removes the component before it but never climbs
// above the root. Names such as "..." and "..b" are plain components.
TEST(PathText, NormalPathsHaveOnlyPlainComponents) {
    const std::pair<const char*, const char*> cases[] = {
        {"/home/u/.local//share", "/home/u/.local/share"},
        {"/home/u/./.local/share/.", "/home/u/.local/share"},
        {"/home/u/new/../.local/share", "/home/u/.local/share"},
        {"/home/u/.local/share/", "/home/u/.local/share"},
        {"//a///b//", "/a/b"},
        {"/../../a", "/a"},
        {"/a/..", "/"},
        {"/", "/"},
        {"/a/.../b", "/a/.../b"},
        {"/a/..b/.c", "/a/..b/.c"},
    };
    for (const auto& [path, normal] : cases) EXPECT_EQ(lexicallyNormalPath(path), normal) << path;
}
