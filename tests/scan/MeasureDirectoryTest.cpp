/*
 * Checks that measureDirectory sums the bytes the files below a folder really occupy, compared
 * with the 512-byte blocks that stat reports for each file. The tests build trees with sizedFile,
 * or with allocateIn through the descriptors deepChain hands out, and cover exclusions, trees
 * deeper than the descriptor limit or PATH_MAX, symbolic links, the root folder and a file system
 * mounted inside. Checks that lower a limit, change the root or mount run in a forked child
 * through inChild. The child returns a value, or a reason when the machine cannot run the check.
 * Most tests skip on such a reason, but the descriptor-limit test fails instead.
 */
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>

#include "scan/Catalogue.h"
#include "support/ChildProcesses.h"
#include "support/FileFixtures.h"
#include "support/TemporaryFolder.h"

using namespace spanwell;
namespace fx = spanwell::testing;
using spanwell::testing::TemporaryFolder;
namespace fs = std::filesystem;
using spanwell::testing::ChildResult;
using spanwell::testing::inChild;
using spanwell::testing::privateMounts;
using spanwell::testing::allocatedBytesOf;
using spanwell::testing::sizedFile;

namespace {

// Makes the file "f" of `bytes` allocated bytes in the open folder `folder`
// and adds what it occupies to `total`.
void allocateIn(int folder, int64_t bytes, int64_t& total) {
    // Opening relative to the folder's descriptor builds no path, so this works at any depth of a
    // deep chain.
    int fd = ::openat(folder, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    // Reserving the space allocates real blocks, so the file is not sparse and st_blocks counts
    // all of it.
    ASSERT_EQ(::posix_fallocate(fd, 0, bytes), 0);
    struct stat info{};
    ASSERT_EQ(::fstat(fd, &info), 0);
    // st_blocks is in 512-byte units, so the total holds what the file system allocated, which may
    // round the request up; for example, 8 blocks add 4,096.
    total += 512 * static_cast<int64_t>(info.st_blocks);
    ::close(fd);
}

TEST(MeasureDirectoryTest, AllocatedBytesOfFilesAtEveryLevel) {
    TemporaryFolder temp;
    // sizedFile returns the bytes each file really occupies, so the expected total is the sum of
    // allocations, not of the nominal sizes.
    int64_t expected = sizedFile(temp / "top/a.bin", 100'000) + sizedFile(temp / "top/sub/b.bin", 5'000) +
                       sizedFile(temp / "top/sub/deeper/c.bin", 70'000);
    // A sparse file occupies no blocks and an empty folder nothing.
    fx::allocatedFile(temp / "top/sub/sparse", 0);
    // Growing the file with truncate leaves a 50,000,000-byte hole with no blocks, and the next
    // check confirms this file system keeps it sparse, so the measure must count its blocks (zero)
    // and not its length.
    ASSERT_EQ(::truncate((temp / "top/sub/sparse").c_str(), 50'000'000), 0);
    ASSERT_EQ(allocatedBytesOf(temp / "top/sub/sparse"), 0);
    fs::create_directories(temp / "top/empty");
    // The three files occupy at least their nominal 100,000 + 5,000 + 70,000 bytes.
    EXPECT_GT(expected, 175'000);
    EXPECT_EQ(measureDirectory(temp / "top"), expected);
    EXPECT_EQ(measureDirectory(temp / "top/"), measureDirectory(temp / "top"));
    EXPECT_EQ(measureDirectory(temp / "top/empty"), 0);
    // A missing path and a plain file both measure 0 rather than failing.
    EXPECT_EQ(measureDirectory(temp / "missing"), 0);
    EXPECT_EQ(measureDirectory(temp / "top/a.bin"), 0);  // not a folder
}

TEST(MeasureDirectoryTest, ExcludedPathsAreLeftOutWhole) {
    TemporaryFolder temp;
    sizedFile(temp / "top/skip/inner/x", 300'000);
    sizedFile(temp / "top/skip.bin", 200'000);
    int64_t kept = sizedFile(temp / "top/skipped/y", 40'000) + sizedFile(temp / "top/keep/z", 8'000);
    // Exclusions match whole paths. "top/skip" drops its whole subtree, while "top/skipped", which
    // shares that prefix, is still counted, and an excluded path that does not exist changes
    // nothing.
    std::unordered_set<std::string> excluded{temp / "top/skip", temp / "top/skip.bin", temp / "top/keep/absent"};
    EXPECT_EQ(measureDirectory(temp / "top", excluded), kept);
}

// Every level counts, however deep, and the measure holds a bounded number
// of descriptors: a tree deeper than the descriptors a process may open is
// measured whole.
TEST(MeasureDirectoryTest, MeasuresEveryLevelOfADeepTreeWithFewDescriptors) {
    TemporaryFolder temp;
    fs::create_directories(temp / "top");
    const int depth = 300;
    int64_t expected = 0;
    // deepChain hands the callback each level's open descriptor, and every third level gets a
    // 4,096-byte file.
    fx::deepChain(temp / "top", "d", depth, [&](int folder, int level) {
        if (level % 3 == 0) allocateIn(folder, 4'096, expected);
    });
    // With 300 levels, 300 / 3 * 4,096 = 409,600 is the least the allocated files can sum to.
    EXPECT_GE(expected, depth / 3 * 4'096);
    EXPECT_EQ(measureDirectory(temp / "top"), expected);

    ChildResult limited = inChild([&](std::string& reason) -> std::optional<int64_t> {
        // A limit of 200 descriptors is below the 300 levels, so a measure holding one descriptor
        // per open level could not finish. It runs in a child so the test process keeps its limit.
        rlimit limit{200, 200};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
            reason = std::string("cannot lower the descriptor limit: ") + std::strerror(errno);
            return std::nullopt;
        }
        return measureDirectory(temp / "top");
    });
    ASSERT_TRUE(limited.supported) << limited.reason;
    EXPECT_EQ(limited.value, expected);
}

// Each folder is opened relative to its parent, so a tree deeper than any
// path can name is measured whole.
TEST(MeasureDirectoryTest, MeasuresBelowTheLongestPath) {
    TemporaryFolder temp;
    fs::create_directories(temp / "top");
    const std::string name(200, 'n');
    const int depth = 40;
    // 40 names of 200 bytes plus a slash each make 8,040 bytes, past PATH_MAX, so no single path
    // names the deepest folder.
    ASSERT_GT(depth * (name.size() + 1), static_cast<size_t>(PATH_MAX));
    int64_t expected = 0;
    fx::deepChain(temp / "top", name, depth, [&](int folder, int) { allocateIn(folder, 8'192, expected); });
    EXPECT_GE(expected, depth * 8'192);
    EXPECT_EQ(measureDirectory(temp / "top"), expected);
}

TEST(MeasureDirectoryTest, SymbolicLinksAreNotFollowed) {
    TemporaryFolder temp;
    sizedFile(temp / "elsewhere/big", 2'000'000);
    int64_t real = sizedFile(temp / "top/real", 30'000);
    // A link to another folder, a link to the 2,000,000-byte file and a link looping back to top:
    // following any of them would add bytes or never end.
    fs::create_directory_symlink(temp / "elsewhere", temp / "top/folder-link");
    fs::create_symlink(temp / "elsewhere/big", temp / "top/file-link");
    fs::create_directory_symlink(temp / "top", temp / "top/loop");
    EXPECT_EQ(measureDirectory(temp / "top"), real);
    // Even as the starting path, a link to a folder is not followed.
    EXPECT_EQ(measureDirectory(temp / "top/folder-link"), 0);
}

TEST(MeasureDirectoryTest, RootEntriesAreSlashAndName) {
    // Every entry of "/" excluded by its "/name" path leaves nothing to measure.
    std::unordered_set<std::string> everything;
    // readdir also returns "." and "..", so the set holds "/." and "/..", and each real entry
    // appears as "/name", never "//name".
    DIR* root = ::opendir("/");
    ASSERT_NE(root, nullptr);
    while (dirent* entry = ::readdir(root)) everything.insert(std::string("/") + entry->d_name);
    ::closedir(root);
    EXPECT_EQ(measureDirectory("/", everything), 0);

    // Inside a changed root, exclusions and sizes name "/Applications/…".
    TemporaryFolder temp;
    int64_t kept = sizedFile(temp / "Applications/Kept.app/binary", 60'000);
    sizedFile(temp / "Applications/Skipped.app/binary", 900'000);
    ChildResult result = inChild([&](std::string& reason) -> std::optional<int64_t> {
        // The chroot happens in the child, so the test process keeps its root, and chdir("/")
        // moves into the new root.
        if (::chroot(temp.path().c_str()) != 0 || ::chdir("/") != 0) {
            reason = std::string("cannot change the root: ") + std::strerror(errno);
            return std::nullopt;
        }
        return measureDirectory("/", {"/Applications/Skipped.app"});
    });
    if (!result.supported) GTEST_SKIP() << result.reason;
    EXPECT_EQ(result.value, kept);
}

// A file system mounted below the folder is another volume: not measured.
TEST(MeasureDirectoryTest, StaysOnTheStartingFileSystem) {
    TemporaryFolder temp;
    int64_t local = sizedFile(temp / "cache/local.bin", 50'000);
    fs::create_directories(temp / "cache/mounted");
    fs::create_directories(temp / "cache/plain");
    ChildResult result = inChild([&](std::string& reason) -> std::optional<int64_t> {
        const std::string mountPoint = temp / "cache/mounted";
        if (!privateMounts(reason) || !fx::mountScratchFileSystem(mountPoint, reason)) return std::nullopt;
        int fd = ::open((mountPoint + "/remote.bin").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0 || ::posix_fallocate(fd, 0, 3'000'000) != 0) {
            reason = "cannot fill the tmpfs";
            return std::nullopt;
        }
        ::close(fd);
        // The mounted folder itself still measures its own file system.
        if (measureDirectory(mountPoint) < 3'000'000) {
            reason = "tmpfs reports no allocation";
            return std::nullopt;
        }
        return measureDirectory(temp / "cache");
    });
    if (!result.supported) GTEST_SKIP() << result.reason;
    // Only local.bin counts: the 3,000,000 bytes under the mount point are left out, and the empty
    // "plain" folder adds nothing.
    EXPECT_EQ(result.value, local);
}

}  // namespace
