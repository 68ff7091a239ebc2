#include <gtest/gtest.h>

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Cancellation.h"
#include "platform/IoPriority.h"
#include "services/DuplicateFinder.h"
#include "support/ChildProcesses.h"
#include "support/FileFixtures.h"
#include "support/TemporaryFolder.h"

using namespace spanwell;
namespace fx = spanwell::testing;
using spanwell::testing::TemporaryFolder;

namespace {

constexpr int64_t fiveMB = 5'000'000;
constexpr double someUnixTime = 1'700'000'000;

void sparseFile(const std::string& path, int64_t size, std::vector<std::pair<int64_t, char>> marks = {},
                double unixTime = someUnixTime) {
    fx::sparseFile(path, size, marks, unixTime);
}

// The SHA-256 of the whole file, computed apart from the finder.
std::string sha256Of(const std::string& path) {
    auto content = spanwell::testing::readTestFile(path);
    if (!content) return "";
    unsigned char digest[32];
    unsigned int length = 0;
    EVP_Digest(content->data(), content->size(), digest, &length, EVP_sha256(), nullptr);
    std::string hex;
    char two[3];
    for (unsigned i = 0; i < length; ++i) {
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

// The paths of a group's copies, sorted, where the order found is the file system's.
std::vector<std::string> sortedPaths(const DuplicateGroup& group) {
    std::vector<std::string> paths;
    for (const auto& copy : group.copies) paths.push_back(copy.url.path);
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::vector<std::vector<std::string>> copyPaths(const std::vector<DuplicateGroup>& groups) {
    std::vector<std::vector<std::string>> paths;
    for (const auto& group : groups) {
        auto& list = paths.emplace_back();
        for (const auto& copy : group.copies) list.push_back(copy.url.path);
    }
    return paths;
}

class DuplicateFinderTest : public ::testing::Test {
protected:
    std::string at(std::string_view relative) const { return folder / relative; }

    std::vector<DuplicateGroup> find(const std::vector<std::string>& roots) {
        std::vector<FileURL> urls;
        for (const auto& root : roots) urls.emplace_back(at(root));
        return findDuplicates(urls, [this](const ScanProgress& p) { reports.push_back(p); }, stop.get_token(),
                              layout);
    }

    TemporaryFolder folder;
    Layout layout = Layout::mac(folder / "home", "");
    std::vector<ScanProgress> reports;
    std::stop_source stop;
};

}  // namespace

TEST_F(DuplicateFinderTest, OnlyFilesOfFiveMillionBytesOrMoreAreCompared) {
    sparseFile(at("a/just-below"), fiveMB - 1, {{7, 'x'}});
    sparseFile(at("b/just-below"), fiveMB - 1, {{7, 'x'}});
    sparseFile(at("a/at-limit"), fiveMB, {{7, 'y'}});
    sparseFile(at("b/at-limit"), fiveMB, {{7, 'y'}});

    auto groups = find({"a", "b"});
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(copyPaths(groups)[0], (std::vector<std::string>{at("a/at-limit"), at("b/at-limit")}));
    EXPECT_EQ(groups[0].eachBytes, fiveMB);
    EXPECT_EQ(groups[0].name, "at-limit");
    EXPECT_EQ(groups[0].id, sha256Of(at("a/at-limit")));
    EXPECT_TRUE(groups[0].copies[0].isKeeper);
    EXPECT_FALSE(groups[0].copies[1].isKeeper);
}

TEST_F(DuplicateFinderTest, OnlyIdenticalContentsGroupWhateverTheirEndsShow) {
    // Each case: two files of one size that differ in one byte at `offset`,
    // and a third identical to the first, which alone pairs with it.
    struct Case {
        const char* name;
        int64_t offset;
    };
    const int64_t size = fiveMB + 1'000'000;
    const Case cases[] = {
        {"first byte", 0},
        {"last byte", size - 1},
        {"middle, ends equal", size / 2},
        {"just past the head", 64 * 1024},
        {"just before the tail", size - 64 * 1024 - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder cleanFolder;
        const std::string root = cleanFolder / "root";
        sparseFile(root + "/one", size, {{c.offset, 'a'}, {100, 'k'}});
        sparseFile(root + "/two", size, {{c.offset, 'b'}, {100, 'k'}});
        auto groups = findDuplicates({FileURL(root)}, {}, {}, layout);
        EXPECT_TRUE(groups.empty());

        sparseFile(root + "/three", size, {{c.offset, 'a'}, {100, 'k'}});
        groups = findDuplicates({FileURL(root)}, {}, {}, layout);
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(sortedPaths(groups[0]), (std::vector<std::string>{root + "/one", root + "/three"}));
        EXPECT_EQ(groups[0].id, sha256Of(root + "/one"));
    }
}

TEST_F(DuplicateFinderTest, NewestCopyIsKeptAndEqualDatesKeepTheOrderFound) {
    sparseFile(at("a/same"), fiveMB, {{1, 's'}}, someUnixTime);
    sparseFile(at("a/older"), fiveMB, {{1, 's'}}, someUnixTime - 100);
    sparseFile(at("b/same"), fiveMB, {{1, 's'}}, someUnixTime);
    // Newer by a quarter second only: whole-second dates would tie.
    sparseFile(at("b/newer"), fiveMB, {{1, 's'}}, someUnixTime + 0.25);

    auto groups = find({"a", "b"});
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(copyPaths(groups)[0],
              (std::vector<std::string>{at("b/newer"), at("a/same"), at("b/same"), at("a/older")}));
    EXPECT_EQ(groups[0].name, "newer");
    EXPECT_EQ(groups[0].copies[0].modified, Date::fromUnix(someUnixTime + 0.25));
    EXPECT_EQ(groups[0].copies[3].modified, Date::fromUnix(someUnixTime - 100));
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(groups[0].copies[i].isKeeper, i == 0);

    groups = find({"b", "a"});
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(copyPaths(groups)[0],
              (std::vector<std::string>{at("b/newer"), at("b/same"), at("a/same"), at("a/older")}));
}

TEST_F(DuplicateFinderTest, GroupsComeByTheBytesTheirExtraCopiesTake) {
    // Extra bytes: 3 × 5.0 MB → 10 MB; 2 × 9 MB → 9 MB; 2 × 7.5 MB → 7.5 MB.
    // Neither the size nor the copy count alone gives this order.
    for (const char* name : {"x", "y"}) sparseFile(at(std::string("r/mid-") + name), 7'500'000, {{0, 'm'}});
    for (const char* name : {"x", "y", "z"}) sparseFile(at(std::string("r/three-") + name), fiveMB, {{0, 't'}});
    for (const char* name : {"x", "y"}) sparseFile(at(std::string("r/big-") + name), 9'000'000, {{0, 'b'}});

    auto groups = find({"r"});
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].eachBytes, fiveMB);
    EXPECT_EQ(groups[0].copies.size(), 3u);
    EXPECT_EQ(groups[1].eachBytes, 9'000'000);
    EXPECT_EQ(groups[2].eachBytes, 7'500'000);
}

TEST_F(DuplicateFinderTest, HiddenFilesCountAndPackageContentsDoNot) {
    sparseFile(at("r/.hidden/.one"), fiveMB, {{3, 'h'}});
    sparseFile(at("r/.two"), fiveMB, {{3, 'h'}});
    sparseFile(at("r/Tool.app/Contents/one"), fiveMB + 1, {{3, 'p'}});
    sparseFile(at("r/Tool.app/Contents/two"), fiveMB + 1, {{3, 'p'}});
    sparseFile(at("r/outside"), fiveMB + 1, {{3, 'p'}});

    auto groups = find({"r"});
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(sortedPaths(groups[0]), (std::vector<std::string>{at("r/.hidden/.one"), at("r/.two")}));
}

TEST_F(DuplicateFinderTest, HardLinksAreComparedButOfferNothingAndSymbolicLinksAreNotFollowed) {
    sparseFile(at("a/file"), fiveMB, {{9, 'l'}});
    ASSERT_EQ(::mkdir(at("b").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(at("c").c_str(), 0755), 0);
    ASSERT_EQ(::link(at("a/file").c_str(), at("b/link").c_str()), 0);
    ASSERT_EQ(::symlink(at("a/file").c_str(), at("a/symbolic").c_str()), 0);
    ASSERT_EQ(::symlink(at("a").c_str(), at("c/folder-link").c_str()), 0);
    // Of the same size, with other ends.
    sparseFile(at("c/other"), fiveMB, {{0, 'o'}});

    // The two links are one file: nothing to recover, no group.
    EXPECT_TRUE(find({"a", "b", "c"}).empty());

    // A real copy, older, with two links of its own: the group holds every
    // link, keeps the keeper's other link, and recovers the copy once.
    sparseFile(at("c/copy"), fiveMB, {{9, 'l'}}, someUnixTime - 50);
    ASSERT_EQ(::link(at("c/copy").c_str(), at("c/copy-link").c_str()), 0);
    auto groups = find({"a", "b", "c"});
    ASSERT_EQ(groups.size(), 1u);
    const DuplicateGroup& group = groups[0];
    EXPECT_EQ(group.id, sha256Of(at("a/file")));
    ASSERT_EQ(group.copies.size(), 4u);
    EXPECT_EQ(sortedPaths(group),
              (std::vector<std::string>{at("a/file"), at("b/link"), at("c/copy"), at("c/copy-link")}));
    EXPECT_EQ(group.copies[0].url.path, at("a/file"));
    EXPECT_TRUE(group.sharesKeeperFile(group.copies[1]));
    EXPECT_EQ(group.extraCopies(), 1);
    EXPECT_EQ(group.extraBytes(), fiveMB);
    std::vector<std::string> removable;
    for (const FileURL& url : group.removableURLs()) removable.push_back(url.path);
    std::sort(removable.begin(), removable.end());
    EXPECT_EQ(removable, (std::vector<std::string>{at("c/copy"), at("c/copy-link")}));
}

TEST_F(DuplicateFinderTest, OverlappingRootsAndLinkedRootsSearchEachFolderOnce) {
    sparseFile(at("r/sub/one"), fiveMB, {{0, 'o'}});
    sparseFile(at("r/two"), fiveMB, {{0, 'o'}});
    ASSERT_EQ(::symlink(at("r").c_str(), at("link").c_str()), 0);

    for (const auto& roots : {std::vector<std::string>{"r/sub", "r"}, {"r", "r/"}, {"link", "r"}}) {
        SCOPED_TRACE(roots[0]);
        auto groups = find(roots);
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(sortedPaths(groups[0]), (std::vector<std::string>{at("r/sub/one"), at("r/two")}));
    }
}

TEST_F(DuplicateFinderTest, AFileReachedTwiceThroughABindMountIsNotItsOwnCopy) {
    sparseFile(at("r/one"), fiveMB, {{0, 'b'}});
    sparseFile(at("r/two"), fiveMB, {{0, 'b'}});
    sparseFile(at("r/alone"), fiveMB + 1, {{0, 'a'}});
    ASSERT_EQ(::mkdir(at("bound").c_str(), 0755), 0);
    const std::string root = at("r"), bound = at("bound");
    const Layout& layout = this->layout;
    fx::ChildResult result = fx::inChild([&](std::string& reason) -> std::optional<int64_t> {
        if (!fx::privateMounts(reason) || !fx::bindMount(root, bound, reason)) return std::nullopt;
        auto groups = findDuplicates({FileURL(root), FileURL(bound)}, {}, {}, layout);
        // Only r/one and r/two: the bound paths reach the same two files.
        if (groups.size() != 1) return 100 + static_cast<int64_t>(groups.size());
        return static_cast<int64_t>(groups[0].copies.size());
    });
    if (!result.supported) GTEST_SKIP() << result.reason;
    EXPECT_EQ(result.value, 2);
}

// The search follows the walk's rule: another file system, or another mount
// of the same one, below a root is not searched.
TEST_F(DuplicateFinderTest, OtherMountsBelowARootAreNotSearched) {
    // Zeros, as the file allocated on the mounted file system below.
    sparseFile(at("r/one"), fiveMB);
    sparseFile(at("r/two"), fiveMB);
    sparseFile(at("elsewhere/three"), fiveMB);
    ASSERT_EQ(::mkdir(at("r/stick").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(at("r/bound").c_str(), 0755), 0);
    const std::string stick = at("r/stick"), bound = at("r/bound"), elsewhere = at("elsewhere"), root = at("r");
    const Layout& layout = this->layout;
    fx::ChildResult result = fx::inChild([&](std::string& reason) -> std::optional<int64_t> {
        if (!fx::privateMounts(reason) || !fx::mountScratchFileSystem(stick, reason) ||
            !fx::bindMount(elsewhere, bound, reason))
            return std::nullopt;
        if (!fx::makeAllocatedFile(stick + "/four", fiveMB)) {
            reason = std::string("cannot fill the tmpfs: ") + std::strerror(errno);
            return std::nullopt;
        }
        auto groups = findDuplicates({FileURL(root)}, {}, {}, layout);
        if (groups.size() != 1) return 100 + static_cast<int64_t>(groups.size());
        // r/one and r/two only.
        return static_cast<int64_t>(groups[0].copies.size());
    });
    if (!result.supported) GTEST_SKIP() << result.reason;
    EXPECT_EQ(result.value, 2);
}

// Copies are told apart by their directory entries: a folder reached again
// through another root (here a bind mount of the first) is searched once, so
// that one entry is never both the keeper and an extra copy, and the other
// link of the file is still found beside an older copy.
TEST_F(DuplicateFinderTest, OneDirectoryEntryIsOneCopyWhateverRootsReachIt) {
    sparseFile(at("docs/a"), fiveMB, {{0, 'e'}});
    ASSERT_EQ(::mkdir(at("downloads").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(at("desk").c_str(), 0755), 0);
    ASSERT_EQ(::link(at("docs/a").c_str(), at("desk/b").c_str()), 0);
    sparseFile(at("desk/c"), fiveMB, {{0, 'e'}}, someUnixTime - 100);
    const std::string docs = at("docs"), downloads = at("downloads"), desk = at("desk");
    const std::string expected = docs + "/a\n" + desk + "/b\n" + desk + "/c\n";
    const Layout& layout = this->layout;
    fx::ChildResult result = fx::inChild([&](std::string& reason) -> std::optional<int64_t> {
        if (!fx::privateMounts(reason) || !fx::bindMount(docs, downloads, reason)) return std::nullopt;
        auto groups = findDuplicates({FileURL(docs), FileURL(downloads), FileURL(desk)}, {}, {}, layout);
        if (groups.size() != 1) return 100 + static_cast<int64_t>(groups.size());
        std::string found;
        for (const auto& copy : groups[0].copies) found += copy.url.path + "\n";
        return found == expected ? 0 : 200 + static_cast<int64_t>(groups[0].copies.size());
    });
    if (!result.supported) GTEST_SKIP() << result.reason;
    EXPECT_EQ(result.value, 0) << "the group is not " << docs << "/a, " << desk << "/b and " << desk << "/c";
}

TEST_F(DuplicateFinderTest, SpecialFilesWithCandidateNamesAreLeftAlone) {
    sparseFile(at("r/movie.mkv"), fiveMB, {{0, 'v'}});
    sparseFile(at("r/copy.mkv"), fiveMB, {{0, 'v'}});
    // Opening the FIFO for reading would wait for a writer forever.
    ASSERT_EQ(::mkfifo(at("r/pipe.mkv").c_str(), 0644), 0);
    auto groups = find({"r"});
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].copies.size(), 2u);
}

TEST_F(DuplicateFinderTest, HashingReportsEveryFifthSizeGroupWithoutAPathBeforeTwoThousandCandidates) {
    struct Case {
        int sizeGroups;
        std::vector<double> fractions;
    };
    for (const Case& c : {Case{4, {}}, Case{10, {0.5, 1.0}}}) {
        SCOPED_TRACE(c.sizeGroups);
        TemporaryFolder cleanFolder;
        const std::string root = cleanFolder / "r";
        // Each size group: two files of one size whose first bytes differ, so
        // only their ends are read.
        for (int i = 0; i < c.sizeGroups; ++i)
            for (char mark : {'a', 'b'}) sparseFile(root + "/" + std::to_string(i) + mark, fiveMB + i, {{0, mark}});
        reports.clear();
        auto groups = findDuplicates({FileURL(root)}, [&](const ScanProgress& p) { reports.push_back(p); }, {},
                                     layout);
        EXPECT_TRUE(groups.empty());
        ASSERT_EQ(reports.size(), c.fractions.size());
        for (size_t i = 0; i < reports.size(); ++i) {
            EXPECT_EQ(reports[i], (ScanProgress{"Hashing", "", 2 * c.sizeGroups, 0, c.fractions[i]}));
        }
    }
}

TEST_F(DuplicateFinderTest, IndexingReportsEveryTwoThousandCandidatesWithTheirPathFromHome) {
    // 2,000 candidates of distinct sizes (none is read) and 5 size groups.
    const std::string root = layout.home + "/Downloads";
    for (int i = 0; i < 2000; ++i) sparseFile(root + "/many/" + std::to_string(i), fiveMB + 100 + i);
    for (int i = 0; i < 5; ++i)
        for (char mark : {'a', 'b'}) sparseFile(root + "/pairs/" + std::to_string(i) + mark, fiveMB + i, {{0, mark}});

    auto groups = findDuplicates({FileURL(root)}, [&](const ScanProgress& p) { reports.push_back(p); }, {}, layout);
    EXPECT_TRUE(groups.empty());
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].stage, "Indexing candidates");
    EXPECT_EQ(reports[0].directoriesVisited, 2000);
    EXPECT_EQ(reports[0].fraction, 0.0);
    EXPECT_EQ(reports[0].bytesMeasured, 0);
    EXPECT_TRUE(reports[0].currentPath.starts_with("~/Downloads/")) << reports[0].currentPath;
    EXPECT_EQ(reports[1], (ScanProgress{"Hashing", reports[0].currentPath, 2010, 0, 1.0}));
}

TEST_F(DuplicateFinderTest, CancellingEndsTheSearchWithoutAResult) {
    for (int i = 0; i < 10; ++i) {
        sparseFile(at("r/" + std::to_string(i) + "a"), fiveMB + i, {{0, 'c'}});
        sparseFile(at("r/" + std::to_string(i) + "b"), fiveMB + i, {{0, 'c'}});
    }
    // Stopped at the first hashing report: that group is still hashed, the
    // next group's check throws.
    std::vector<ScanProgress> seen;
    EXPECT_THROW(findDuplicates({FileURL(at("r"))},
                                [&](const ScanProgress& p) {
                                    seen.push_back(p);
                                    stop.request_stop();
                                },
                                stop.get_token(), layout),
                 CancellationError);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].fraction, 0.5);

    // Stopped before the search starts: nothing is reported.
    reports.clear();
    EXPECT_THROW(find({"r"}), CancellationError);
    EXPECT_TRUE(reports.empty());
}

TEST_F(DuplicateFinderTest, HomeFoldersThatExistAreSearchedInTheirOrder) {
    EXPECT_TRUE(findDuplicatesInHomeFolders(false, {}, {}, layout).empty());  // no home subfolder at all

    sparseFile(layout.home + "/Music/song", fiveMB, {{0, 'm'}});
    sparseFile(layout.home + "/Documents/song", fiveMB, {{0, 'm'}});
    sparseFile(layout.home + "/Elsewhere/song", fiveMB, {{0, 'm'}});
    const std::optional<int> priorityBefore = currentThreadIoPriority();
    auto groups = findDuplicatesInHomeFolders(true, {}, {}, layout);
    EXPECT_EQ(currentThreadIoPriority(), priorityBefore);  // the worker thread is handed back as it was
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(copyPaths(groups)[0],
              (std::vector<std::string>{layout.home + "/Documents/song", layout.home + "/Music/song"}));
}

TEST_F(DuplicateFinderTest, AHomeFolderThatIsALinkHidesNoOtherHomeFolder) {
    sparseFile(layout.home + "/Documents/song", fiveMB, {{0, 'm'}});
    sparseFile(layout.home + "/Music/song", fiveMB, {{0, 'm'}});
    // Desktop leads to the home folder, which holds every other home folder.
    ASSERT_EQ(::symlink(layout.home.c_str(), (layout.home + "/Desktop").c_str()), 0);
    auto groups = findDuplicatesInHomeFolders(false, {}, {}, layout);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(copyPaths(groups)[0],
              (std::vector<std::string>{layout.home + "/Documents/song", layout.home + "/Music/song"}));
}

// A trashed copy is no copy to offer and must never be the one kept: the
// home trash and Spanwell's own folders are left out of every root.
TEST_F(DuplicateFinderTest, TheTrashAndSpanwellsOwnFoldersAreNeverSearched) {
    XdgEnvironment xdg;
    xdg.dataHome = at("home/.local/share");
    xdg.configHome = at("home/.config");
    const Layout linux = Layout::linux(at("home"), "", xdg);
    sparseFile(at("home/Documents/song"), fiveMB, {{0, 'm'}}, someUnixTime);
    sparseFile(at("home/Music/song"), fiveMB, {{0, 'm'}}, someUnixTime - 100);
    // Newer than both: the keeper, were they searched.
    sparseFile(at("home/.local/share/Trash/files/song"), fiveMB, {{0, 'm'}}, someUnixTime + 100);
    sparseFile(at("home/.local/share/Trash/files/song.2"), fiveMB, {{0, 'm'}}, someUnixTime + 100);
    sparseFile(at("home/.local/share/Ostrel/song"), fiveMB, {{0, 'm'}}, someUnixTime + 100);
    sparseFile(at("home/.config/Ostrel/song"), fiveMB, {{0, 'm'}}, someUnixTime + 100);

    const std::vector<std::vector<std::string>> searches{
        {"home"}, {"home/"}, {"home/.local/share", "home/.config", "home/Documents", "home/Music"}};
    for (const auto& roots : searches) {
        SCOPED_TRACE(roots[0]);
        std::vector<FileURL> urls;
        for (const std::string& root : roots) urls.emplace_back(at(root));
        const auto groups = findDuplicates(urls, {}, {}, linux);
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(copyPaths(groups)[0], (std::vector<std::string>{at("home/Documents/song"), at("home/Music/song")}));
        EXPECT_TRUE(groups[0].copies[0].isKeeper);
    }
    // A root that is, or lies in, a folder left out (through a link too): nothing of it is searched.
    ASSERT_EQ(::symlink(at("home/.local/share").c_str(), at("linked").c_str()), 0);
    for (const char* root : {"home/.local/share/Trash", "home/.local/share/Trash/files", "home/.local/share/Ostrel",
                             "linked/Trash/files"}) {
        SCOPED_TRACE(root);
        EXPECT_TRUE(findDuplicates({FileURL(at(root)), FileURL(at("home/Music"))}, {}, {}, linux).empty());
    }
}

// The trash folders at the top of a file system: the shared ".Trash" (one
// per user inside) and each user's ".Trash-UID".
TEST_F(DuplicateFinderTest, TheTrashFoldersAtTheTopOfAFileSystemAreNeverSearched) {
    ASSERT_EQ(::mkdir(at("stick").c_str(), 0755), 0);
    const std::string stick = at("stick");
    const Layout& layout = this->layout;
    fx::ChildResult result = fx::inChild([&](std::string& reason) -> std::optional<int64_t> {
        if (!fx::privateMounts(reason) || !fx::mountScratchFileSystem(stick, reason)) return std::nullopt;
        // Five files of the 32 MB.
        for (const char* file :
             {"/one", "/two", "/.Trash-1000/files/one", "/.Trash/1000/files/one", "/keep/.Trash-1000/three"}) {
            const std::string path = stick + file;
            std::error_code error;
            std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
            if (!fx::makeAllocatedFile(path, fiveMB)) {
                reason = std::string("cannot fill the tmpfs: ") + std::strerror(errno);
                return std::nullopt;
            }
        }
        // One, two and the folder named like a trash that is not at the top.
        auto groups = findDuplicates({FileURL(stick)}, {}, {}, layout);
        if (groups.size() != 1) return 100 + static_cast<int64_t>(groups.size());
        const int64_t found = static_cast<int64_t>(groups[0].copies.size());
        // Roots inside them are left out too, which would otherwise pair their files.
        groups = findDuplicates({FileURL(stick + "/.Trash-1000/files"), FileURL(stick + "/.Trash/1000")}, {}, {}, layout);
        return groups.empty() ? found : 200 + static_cast<int64_t>(groups.size());
    });
    if (!result.supported) GTEST_SKIP() << result.reason;
    EXPECT_EQ(result.value, 3);
}
