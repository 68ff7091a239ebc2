#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "platform/SafeRemoval.h"
#include "scan/Catalogue.h"
#include "support/ChildProcesses.h"
#include "support/FileFixtures.h"
#include "support/CleanupFixtures.h"
#include "support/TemporaryFolder.h"
#include "support/TableRowName.h"

using namespace spanwell;
namespace fx = spanwell::testing;
using spanwell::testing::makeFolder;
using spanwell::testing::readTestFile;
using spanwell::testing::TemporaryFolder;
using spanwell::testing::treeFingerprint;
using spanwell::testing::writeTestFile;
namespace fs = std::filesystem;

namespace {

bool exists(const std::string& path) { return spanwell::testing::existsNoFollow(path); }

TEST(SafeRemovalTest, RemovesAFolderWithEverythingAndCountsWhatItFreed) {
    TemporaryFolder temp;
    const std::string doomed = temp / "doomed";
    makeFolder(doomed + "/sub/deeper");
    makeFolder(doomed + "/empty");
    fx::allocatedFile(doomed + "/big.bin", 300'000);
    fx::allocatedFile(doomed + "/.hidden", 40'000);
    fx::allocatedFile(doomed + "/sub/deeper/inner.bin", 90'000);
    const int64_t measured = measureDirectory(doomed);
    ASSERT_GT(measured, 430'000);

    RemovalResult result = removeItem(doomed);
    EXPECT_TRUE(result.removed);
    EXPECT_EQ(result.bytesRemoved, measured);
    EXPECT_FALSE(exists(doomed));

    fx::allocatedFile(temp / "single.bin", 12'000);
    const int64_t single = spanwell::testing::allocatedBytesOf(temp / "single.bin");
    EXPECT_EQ(removeItem(temp / "single.bin").bytesRemoved, single);
    EXPECT_FALSE(exists(temp / "single.bin"));

    RemovalResult missing = removeItem(temp / "single.bin");
    EXPECT_FALSE(missing.removed);
    EXPECT_EQ(missing.bytesRemoved, 0);
}

TEST(SafeRemovalTest, LinksAreUnlinkedNeverFollowed) {
    TemporaryFolder temp;
    const std::string victim = temp / "victim";
    spanwell::testing::makeVictimTree(victim);
    const std::string before = treeFingerprint(victim);

    const std::string doomed = temp / "doomed";
    makeFolder(doomed + "/inner");
    fs::create_directory_symlink(victim, doomed + "/folder-link");
    fs::create_symlink(victim + "/a.txt", doomed + "/file-link");
    fs::create_symlink(temp / "nowhere", doomed + "/dangling");
    fs::create_directory_symlink(doomed, doomed + "/inner/loop");
    fs::create_directory_symlink(victim + "/sub", doomed + "/inner/sub-link");
    fs::create_directory_symlink(victim, temp / "top-link");

    EXPECT_TRUE(removeItem(doomed).removed);
    EXPECT_FALSE(exists(doomed));
    // A link given as the item goes as itself.
    EXPECT_TRUE(removeItem(temp / "top-link").removed);
    EXPECT_FALSE(exists(temp / "top-link"));
    // A path through a link is not walked.
    fs::create_directory_symlink(victim, temp / "through");
    EXPECT_FALSE(removeItem(temp / "through/sub").removed);
    EXPECT_FALSE(removeItem(temp / "through/a.txt").removed);
    EXPECT_EQ(treeFingerprint(victim), before);
}

// Something takes the place of a listed entry between the listing of its
// folder and its removal.
struct SwapCase {
    const char* name;
    // Called in the listed top folder (its descriptor), with the victim's path.
    std::function<void(int folderFd, const std::string& victim)> swap;
    bool removed;           // whether the whole removal succeeds
    const char* remaining;  // what stays at doomed/entry afterwards ("" for nothing)
};

void PrintTo(const SwapCase& c, std::ostream* out) { *out << c.name; }

class SafeRemovalSwapTest : public ::testing::TestWithParam<SwapCase> {};

TEST_P(SafeRemovalSwapTest, TheVictimStaysIntact) {
    TemporaryFolder temp;
    const std::string victim = temp / "victim";
    spanwell::testing::makeVictimTree(victim);
    const std::string before = treeFingerprint(victim);
    const std::string doomed = temp / "doomed";
    makeFolder(doomed + "/folder/inside");
    writeTestFile(doomed + "/folder/inside/x.txt", "x");
    writeTestFile(doomed + "/file", "f");
    makeFolder(temp / "aside");

    const SwapCase& c = GetParam();
    bool swapped = false;
    RemovalResult result = removeItem(doomed, std::nullopt, [&](int fd, const std::string& relative) {
        if (relative.empty()) {
            c.swap(fd, victim);
            swapped = true;
        }
    });
    ASSERT_TRUE(swapped);
    EXPECT_EQ(result.removed, c.removed);

    const std::string victimNow = exists(victim) ? victim : doomed + "/folder";
    EXPECT_EQ(treeFingerprint(victimNow), before) << "the victim was touched";
    if (*c.remaining) {
        EXPECT_TRUE(exists(doomed + "/" + c.remaining)) << c.remaining;
    } else {
        EXPECT_FALSE(exists(doomed));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Races, SafeRemovalSwapTest,
    ::testing::Values(
        // The listed folder is moved away and a link to the victim put in its place.
        SwapCase{"FolderSwappedForALink",
                 [](int fd, const std::string& victim) {
                     ASSERT_EQ(::renameat(fd, "folder", AT_FDCWD, (victim + "/../aside/folder").c_str()), 0);
                     ASSERT_EQ(::symlinkat(victim.c_str(), fd, "folder"), 0);
                 },
                 false, "folder"},
        // The victim itself is moved into the listed folder's place.
        SwapCase{"FolderSwappedForAnotherFolder",
                 [](int fd, const std::string& victim) {
                     ASSERT_EQ(::renameat(fd, "folder", AT_FDCWD, (victim + "/../aside/folder").c_str()), 0);
                     ASSERT_EQ(::renameat(AT_FDCWD, victim.c_str(), fd, "folder"), 0);
                 },
                 false, "folder"},
        // A listed file becomes a folder: unlinking refuses it.
        SwapCase{"FileSwappedForAFolder",
                 [](int fd, const std::string&) {
                     ASSERT_EQ(::unlinkat(fd, "file", 0), 0);
                     ASSERT_EQ(::mkdirat(fd, "file", 0755), 0);
                     ASSERT_EQ(::close(::openat(fd, "file/kept", O_CREAT | O_WRONLY | O_CLOEXEC, 0644)), 0);
                 },
                 false, "file/kept"},
        // A listed file becomes a link: the link goes, its target stays.
        SwapCase{"FileSwappedForALink",
                 [](int fd, const std::string& victim) {
                     ASSERT_EQ(::unlinkat(fd, "file", 0), 0);
                     ASSERT_EQ(::symlinkat((victim + "/a.txt").c_str(), fd, "file"), 0);
                 },
                 true, ""}),
    [](const ::testing::TestParamInfo<SwapCase>& info) { return std::string(info.param.name); });

TEST(SafeRemovalTest, AnItemThatIsNoLongerTheListedOneStays) {
    TemporaryFolder temp;
    writeTestFile(temp / "first", "1");
    writeTestFile(temp / "second", "2");
    struct stat second;
    ASSERT_EQ(::lstat((temp / "second").c_str(), &second), 0);
    EXPECT_FALSE(removeItem(temp / "first", FileIdentity::of(second)).removed);
    EXPECT_TRUE(exists(temp / "first"));
    EXPECT_TRUE(removeItem(temp / "second", FileIdentity::of(second)).removed);
}

// A chain deeper than PATH_MAX allows as a path.
TEST(SafeRemovalTest, DeepFoldersGoWithoutPathLimits) {
    TemporaryFolder temp;
    makeFolder(temp / "deep");
    fx::deepChain(temp / "deep", std::string(40, 'd'), 200, [](int fd, int level) {
        if (level % 50 == 0) ::close(::openat(fd, "file", O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    });
    EXPECT_TRUE(removeItem(temp / "deep").removed);
    EXPECT_FALSE(exists(temp / "deep"));
}

int64_t allocatedAt(int fd, const char* name) {
    struct stat status;
    return ::fstatat(fd, name, &status, AT_SYMLINK_NOFOLLOW) == 0 ? 512 * static_cast<int64_t>(status.st_blocks) : 0;
}

// A chain far deeper than the descriptors the process may hold goes whole,
// with the files and side folders along it: the removal keeps a bounded
// window of descriptors. With `moveAt`, the listing of that level moves the
// folder 40 levels up out of its parent, so that its ".." leads elsewhere
// when the removal climbs back through it.
struct DeepCase {
    const char* name;
    int depth;
    int moveAt;  // 0 for none
};

void PrintTo(const DeepCase& c, std::ostream* out) { *out << c.name; }

class SafeRemovalDepthTest : public ::testing::TestWithParam<DeepCase> {};

TEST_P(SafeRemovalDepthTest, GoesWholeWithFewDescriptors) {
    const DeepCase& c = GetParam();
    TemporaryFolder temp;
    const std::string top = temp / "deep";
    makeFolder(top);
    int64_t bytes = 0;
    fx::deepChain(top, "d", c.depth, [&](int fd, int level) {
        if (level % 100 == 0) {
            int file = ::openat(fd, "f", O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            ASSERT_EQ(::posix_fallocate(file, 0, 8'192), 0);
            ::close(file);
            bytes += allocatedAt(fd, "f");
        }
        if (level % 250 == 0) {
            ASSERT_EQ(::mkdirat(fd, "side", 0755), 0);
            ::close(::openat(fd, "side/e", O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
        }
    });
    std::string chainTo;  // the path of level moveAt - 40, below `top`
    for (int level = 1; level < c.moveAt - 40; ++level) chainTo += "/d";

    fx::ChildResult result = fx::inChild([&](std::string& reason) -> std::optional<int64_t> {
        const struct rlimit few = {256, 256};
        if (::setrlimit(RLIMIT_NOFILE, &few) != 0) {
            reason = std::string("cannot lower the descriptor limit: ") + std::strerror(errno);
            return std::nullopt;
        }
        const int moveDepth = c.moveAt;
        RemovalResult removal = removeItem(top, std::nullopt, [&](int, const std::string& relative) {
            if (moveDepth == 0 || static_cast<int>(relative.size() + 1) / 2 != moveDepth) return;
            if (::rename((top + chainTo + "/d").c_str(), (temp / "moved").c_str()) != 0) reason += "no move; ";
        });
        std::string problems = reason;
        if (!removal.removed) problems += "not removed; ";
        if (removal.bytesRemoved != bytes)
            problems += "bytes " + std::to_string(removal.bytesRemoved) + " of " + std::to_string(bytes) + "; ";
        if (exists(top)) problems += "the top stayed; ";
        reason = problems;
        return problems.empty() ? 0 : 1;
    });
    if (!result.supported) GTEST_SKIP() << result.reason;
    EXPECT_EQ(result.value, 0) << result.reason;
    if (c.moveAt) {
        // The moved folder was listed and emptied; it stays, empty, where it went.
        EXPECT_TRUE(fs::is_empty(temp / "moved"));
    }
}

INSTANTIATE_TEST_SUITE_P(Chains, SafeRemovalDepthTest,
                         ::testing::Values(DeepCase{"FarBeyondTheLimit", 1500, 0},
                                           DeepCase{"AFolderMovedOutOnTheWay", 1000, 600}),
                         [](const ::testing::TestParamInfo<DeepCase>& info) { return std::string(info.param.name); });

// A file's blocks are freed only with its last link: a link kept outside the
// removed folder frees nothing, two links inside it free the blocks once.
TEST(SafeRemovalTest, HardLinkedFilesCountOnlyWhenTheLastLinkGoes) {
    TemporaryFolder temp;
    const std::string doomed = temp / "doomed";
    makeFolder(doomed + "/sub");
    makeFolder(temp / "kept");
    fx::allocatedFile(doomed + "/shared.bin", 500'000);
    ASSERT_EQ(::link((doomed + "/shared.bin").c_str(), (temp / "kept/shared.bin").c_str()), 0);
    fx::allocatedFile(doomed + "/twice.bin", 200'000);
    ASSERT_EQ(::link((doomed + "/twice.bin").c_str(), (doomed + "/sub/twice-again.bin").c_str()), 0);
    fx::allocatedFile(doomed + "/alone.bin", 30'000);
    fx::allocatedFile(temp / "single.bin", 40'000);
    ASSERT_EQ(::link((temp / "single.bin").c_str(), (temp / "kept/single.bin").c_str()), 0);
    const int64_t twice = spanwell::testing::allocatedBytesOf(doomed + "/twice.bin");
    const int64_t alone = spanwell::testing::allocatedBytesOf(doomed + "/alone.bin");
    const int64_t single = spanwell::testing::allocatedBytesOf(temp / "single.bin");

    struct Case {
        std::string item;
        int64_t freed;
    };
    const Case cases[] = {
        {doomed, twice + alone},
        {temp / "single.bin", 0},       // its other link stays
        {temp / "kept/single.bin", single},  // now the last one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        RemovalResult removal = removeItem(c.item);
        EXPECT_TRUE(removal.removed) << c.item;
        EXPECT_EQ(removal.bytesRemoved, c.freed) << c.item;
        EXPECT_FALSE(exists(c.item)) << c.item;
    }
    EXPECT_EQ(readTestFile(temp / "kept/shared.bin")->size(), 500'000u);
}

// An item that is not there is not removed here, and says that it is gone;
// a refused one is not gone.
TEST(SafeRemovalTest, AMissingItemIsAlreadyGone) {
    TemporaryFolder temp;
    writeTestFile(temp / "other", "o");
    struct stat other;
    ASSERT_EQ(::lstat((temp / "other").c_str(), &other), 0);
    writeTestFile(temp / "file", "f");
    struct Case {
        std::string path;
        std::optional<FileIdentity> expected;
        bool alreadyGone;
    };
    const Case cases[] = {
        {temp / "missing", std::nullopt, true},
        {temp / "missing-folder/inside", std::nullopt, true},
        {temp / "file", FileIdentity::of(other), false},
        {"relative/path", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        RemovalResult removal = removeItem(c.path, c.expected);
        EXPECT_FALSE(removal.removed) << c.path;
        EXPECT_EQ(removal.alreadyGone, c.alreadyGone) << c.path;
    }
}

// Another file system, or a bind mount of a folder elsewhere, inside the
// removed folder is never entered; everything else goes.
TEST(SafeRemovalTest, NothingOfAnotherMountIsTouched) {
    TemporaryFolder temp;
    const std::string victim = temp / "victim";
    spanwell::testing::makeVictimTree(victim);
    const std::string doomed = temp / "doomed";
    makeFolder(doomed + "/tmpfs");
    makeFolder(doomed + "/bound");
    writeTestFile(doomed + "/plain.txt", "p");

    fx::ChildResult result = fx::inChild([&](std::string& reason) -> std::optional<int64_t> {
        if (!fx::privateMounts(reason)) return std::nullopt;
        if (::mount("tmpfs", (doomed + "/tmpfs").c_str(), "tmpfs", 0, "size=1m") != 0 ||
            ::mount(victim.c_str(), (doomed + "/bound").c_str(), nullptr, MS_BIND, nullptr) != 0) {
            reason = std::string("cannot mount: ") + std::strerror(errno);
            return std::nullopt;
        }
        std::string victimBefore = treeFingerprint(victim);
        int fd = ::open((doomed + "/tmpfs/remote.txt").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ::close(fd);
        std::string problems;
        if (removeItem(doomed + "/tmpfs").removed) problems += "the tmpfs mount point was removed; ";
        if (removeItem(doomed + "/bound").removed) problems += "the bind mount point was removed; ";
        if (removeItem(doomed).removed) problems += "a folder holding mounts was reported removed; ";
        if (!exists(doomed + "/tmpfs/remote.txt")) problems += "a file of the tmpfs went; ";
        if (treeFingerprint(victim) != victimBefore) problems += "the bind-mounted victim was touched; ";
        if (exists(doomed + "/plain.txt")) problems += "the folder's own file stayed; ";
        reason = problems;
        return problems.empty() ? 0 : 1;
    });
    if (!result.supported) GTEST_SKIP() << result.reason;
    EXPECT_EQ(result.value, 0) << result.reason;
}

// A folder that cannot be listed cannot be emptied: a failure, while what
// could go has gone and is counted.
TEST(SafeRemovalTest, AnUnlistableFolderInsideIsAFailure) {
    TemporaryFolder temp;
    ASSERT_EQ(::chmod(temp.path().c_str(), 0777), 0);
    const std::string doomed = temp / "doomed";
    fx::ChildResult result = fx::inChild([&](std::string& reason) -> std::optional<int64_t> {
        if (!fx::dropToNobody(reason)) return std::nullopt;
        if (::mkdir(doomed.c_str(), 0755) != 0 || ::mkdir((doomed + "/closed").c_str(), 0755) != 0) {
            reason = "cannot build the fixture";
            return std::nullopt;
        }
        ::close(::open((doomed + "/closed/inside").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
        int fd = ::open((doomed + "/open.bin").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0 || ::posix_fallocate(fd, 0, 64'000) != 0) return std::nullopt;
        ::close(fd);
        struct stat status;
        ::lstat((doomed + "/open.bin").c_str(), &status);
        const int64_t openBytes = 512 * static_cast<int64_t>(status.st_blocks);
        // Writable and searchable, but not readable: its names cannot be listed.
        ::chmod((doomed + "/closed").c_str(), 0300);
        RemovalResult removal = removeItem(doomed);
        std::string problems;
        if (removal.removed) problems += "reported removed; ";
        if (!exists(doomed + "/closed/inside")) problems += "the unlisted file went; ";
        if (exists(doomed + "/open.bin")) problems += "the listable file stayed; ";
        if (removal.bytesRemoved != openBytes) problems += "bytes do not match what went; ";
        ::chmod((doomed + "/closed").c_str(), 0755);
        reason = problems;
        return problems.empty() ? 0 : 1;
    });
    if (!result.supported) GTEST_SKIP() << result.reason;
    EXPECT_EQ(result.value, 0) << result.reason;
}

TEST(SafeRemovalTest, FolderListingsSayWhetherTheFolderIsThere) {
    TemporaryFolder temp;
    makeFolder(temp / "folder/sub");
    writeTestFile(temp / "folder/.hidden", "h");
    fs::create_symlink(temp / "nowhere", temp / "folder/dangling");
    fs::create_directory_symlink(temp / "folder", temp / "link");

    FolderListing listing = listFolderNoFollow(temp / "folder");
    ASSERT_EQ(listing.status, FolderListing::Status::listed);
    std::vector<std::string> names;
    for (const auto& entry : listing.entries) names.push_back(entry.name + (entry.isDirectory ? "/" : ""));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".hidden", "dangling", "sub/"}));

    // In the order of their inodes, whatever order the folder keeps.
    for (int i = 0; i < 60; ++i) writeTestFile(temp / ("folder/f" + std::to_string(i * 7919 % 1000)), "");
    listing = listFolderNoFollow(temp / "folder");
    ASSERT_EQ(listing.entries.size(), 63u);
    EXPECT_TRUE(std::is_sorted(listing.entries.begin(), listing.entries.end(),
                               [](const auto& a, const auto& b) { return a.identity.inode < b.identity.inode; }));
    // Only the names wanted are looked at.
    listing = listFolderNoFollow(temp / "folder", [](const std::string& name) { return name.starts_with("f1"); });
    EXPECT_EQ(listing.status, FolderListing::Status::listed);
    for (const auto& entry : listing.entries) EXPECT_TRUE(entry.name.starts_with("f1")) << entry.name;
    EXPECT_FALSE(listing.entries.empty());

    EXPECT_EQ(listFolderNoFollow(temp / "missing").status, FolderListing::Status::missing);
    EXPECT_EQ(listFolderNoFollow(temp / "link").status, FolderListing::Status::failed);
    EXPECT_EQ(listFolderNoFollow(temp / "folder/.hidden").status, FolderListing::Status::failed);
}

}  // namespace

namespace {

// What a listing says of every entry, for comparing two listings.
std::vector<std::string> described(const FolderListing& listing, bool withStatus) {
    std::vector<std::string> lines;
    for (const ListedEntry& entry : listing.entries)
        lines.push_back(entry.name + " " + std::to_string(entry.identity.device) + ":" +
                        std::to_string(entry.identity.inode) + ":" + std::to_string(entry.identity.kind) +
                        (entry.isDirectory ? " folder" : "") +
                        (withStatus ? " " + std::to_string(entry.allocatedBytes) + "/" + std::to_string(entry.links)
                                    : std::string()));
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : ", ") + line;
    return text;
}

// Fills `folder` with one entry of every kind a folder holds, a file with a
// second link among them.
void everyKindOfEntry(const std::string& folder) {
    makeFolder(folder + "/sub");
    spanwell::testing::sizedFile(folder + "/file.bin", 12'288);
    fs::create_hard_link(folder + "/file.bin", folder + "/second-link.bin");
    fs::create_symlink(folder + "/nowhere", folder + "/dangling");
    ASSERT_EQ(::mkfifo((folder + "/pipe").c_str(), 0600), 0);
}

}  // namespace

// A listing of identities gives each entry's identity as its status does,
// whether taken from the folder's records or read; where the file system is
// not known to list the inode numbers its statuses give, it reads them.
TEST(SafeRemovalTest, AListingOfIdentitiesNamesTheObjectsAStatusListingDoes) {
    TemporaryFolder temp;
    everyKindOfEntry(temp / "folder");
    const FolderListing statuses = listFolderNoFollow(temp / "folder");
    const FolderListing identities = listFolderNoFollow(temp / "folder", {}, ListingDetail::identity);
    ASSERT_EQ(statuses.status, FolderListing::Status::listed);
    ASSERT_EQ(identities.status, FolderListing::Status::listed);
    EXPECT_EQ(described(identities, false), described(statuses, false));
    ASSERT_EQ(identities.entries.size(), 5u);
    // Only the names wanted.
    const FolderListing some = listFolderNoFollow(
        temp / "folder", [](const std::string& name) { return name != "sub"; }, ListingDetail::identity);
    EXPECT_EQ(some.entries.size(), 4u);

    // A file system whose records the listing does not rely on.
    const std::string mounted = temp / "ramfs";
    makeFolder(mounted);
    fx::ChildResult result = fx::inChild([&](std::string& reason) -> std::optional<int64_t> {
        if (!fx::privateMounts(reason)) return std::nullopt;
        if (::mount("ramfs", mounted.c_str(), "ramfs", 0, nullptr) != 0) {
            reason = std::string("cannot mount a ramfs: ") + std::strerror(errno);
            return std::nullopt;
        }
        everyKindOfEntry(mounted);
        const std::vector<std::string> read = described(listFolderNoFollow(mounted), true);
        const std::vector<std::string> listed =
            described(listFolderNoFollow(mounted, {}, ListingDetail::identity), true);
        reason = "identities: " + joined(listed) + "; statuses: " + joined(read);
        return listed == read && read.size() == 5 ? 0 : 1;
    });
    if (!result.supported) GTEST_SKIP() << result.reason;
    EXPECT_EQ(result.value, 0) << result.reason;
}
