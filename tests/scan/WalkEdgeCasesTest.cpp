/*
 * Runs FileScanner over real trees that ScanFixture builds under its home folder, with one kind of
 * awkward input per test. The inputs are odd names and special files, a folder without permission,
 * folders removed mid-walk, a mount inside the tree, and a tree deeper than PATH_MAX. Sizes
 * returned by file() are what the scanned bytes must total. Tests needing privileges or limits run
 * their checks in a child process, whose exit status names the failed check and is compared
 * against 0.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "scan/FileScanner.h"
#include "scan/ScanFixture.h"
#include "support/ChildProcesses.h"
#include "support/FileFixtures.h"
#include "support/SmallStack.h"
#include "support/TreeBuilders.h"

using namespace spanwell;
using spanwell::testing::childIdsOf;
using spanwell::testing::findNode;
using spanwell::testing::makeFolder;
using spanwell::testing::allocatedBytesOf;
namespace fx = spanwell::testing;
using spanwell::testing::ScanFixture;

namespace {

// Decimal megabytes; 205 MB clears the large-file threshold.
constexpr int64_t MB = 1'000'000;

}  // namespace

using WalkEdgeCases = ScanFixture;

TEST_F(WalkEdgeCases, OddNamesAndSpecialFilesAreCountedAsTheyAre) {
    const std::string tree = home + "/odd";
    const std::string invalid = tree + "/bad\xff\xfe";
    // Both names keep their raw bytes: a folder name that is not UTF-8 and a file name holding a
    // newline.
    const int64_t a = file(invalid + "/movie\nclip.mkv", 205 * MB);
    // 255 bytes, the longest name Linux file systems commonly allow.
    const int64_t b = file(tree + "/" + std::string(255, 'n'), 4096);
    // Special files are listed with their own blocks and never opened (a FIFO
    // would block the walk).
    ASSERT_EQ(::mkfifo((tree + "/pipe").c_str(), 0644), 0);
    int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string socketPath = tree + "/s";
    // sun_path is a fixed array, so the path must fit before strcpy.
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // Making a character device usually needs privilege, so the expected file count includes it
    // only when this succeeds.
    bool device = ::mknod((tree + "/null").c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0;
    // Links are never followed, so loops end nowhere.
    ASSERT_EQ(::symlink("..", (tree + "/up").c_str()), 0);
    ASSERT_EQ(::symlink("self", (tree + "/self").c_str()), 0);
    ASSERT_EQ(::symlink(invalid.c_str(), (tree + "/again").c_str()), 0);
    // A second hard link is one more file, but its blocks count once.
    ASSERT_EQ(::link((tree + "/" + std::string(255, 'n')).c_str(), (tree + "/hard").c_str()), 0);
    // A sparse file counts what it occupies.
    int sparse = ::open((tree + "/sparse").c_str(), O_WRONLY | O_CREAT, 0644);
    // A 10 GB length with nothing written occupies no blocks, so it adds nothing to the expected
    // bytes.
    ASSERT_EQ(::ftruncate(sparse, 10'000'000'000), 0);
    ::close(sparse);

    auto result = scanner().refresh(tree);
    ::close(sock);
    // Only the movie and the long-named file add bytes. The hard link shares the long name's
    // blocks, and the special files, links and sparse file add none.
    EXPECT_EQ(result.root->bytes, a + b);
    EXPECT_EQ(result.root->fileCount, 6 + (device ? 1 : 0));
    EXPECT_EQ(result.unreadableDirectories, 0);
    NodePtr odd = findNode(result.root, invalid);
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->name, "bad\xff\xfe");
    // Only the 205 MB movie is large; its path keeps both the invalid bytes and the newline.
    ASSERT_EQ(result.largeFiles.size(), 1u);
    EXPECT_EQ(result.largeFiles[0].url.path, invalid + "/movie\nclip.mkv");
    EXPECT_EQ(result.largeFiles[0].kind, "Video");
}

TEST_F(WalkEdgeCases, AFolderWithoutPermissionCountsAsUnreadableAndTheRestGoesOn) {
    // Every folder from home up to the fixture folder gets mode 0755, so the unprivileged child
    // can reach home.
    for (std::string path = home; path.size() > folder.path().size(); path = path.substr(0, path.rfind('/')))
        ::chmod(path.c_str(), 0755);
    ::chmod(folder.path().c_str(), 0755);
    file(home + "/locked/secret", 4096);
    file(home + "/locked/deeper/more", 4096);
    const int64_t open = file(home + "/open/visible", 4096);
    // 0311 gives the owner write and search but no read, so the folder cannot be listed.
    ASSERT_EQ(::chmod((home + "/locked").c_str(), 0311), 0);

    auto fileScanner = scanner();
    // Runs unprivileged because a privileged process can read the folder regardless of its mode;
    // each nonzero return names the check that failed.
    int status = fx::runUnprivileged([&] {
        auto result = fileScanner.refresh(home);
        NodePtr locked = findNode(result.root, home + "/locked");
        if (result.unreadableDirectories != 1) return 1;
        // The locked folder still appears, with no bytes, no files and no children.
        if (!locked || locked->bytes != 0 || locked->fileCount != 0 || locked->children) return 2;
        if (result.root->bytes != open || result.root->fileCount != 1) return 3;
        return 0;
    });
    EXPECT_EQ(status, 0);
}

TEST_F(WalkEdgeCases, FoldersThatVanishDuringTheWalkAreLeftOut) {
    for (int i = 0; i < 6; ++i) file(home + "/d" + std::to_string(i) + "/sub/f", 4096);
    int calls = 0;
    std::vector<std::string> walked;
    // One thread, so that the other folders are not yet listed when the first is done.
    auto oneThread = scanner();
    oneThread.setWalkThreads(1);
    auto result = oneThread.scan("Disk", std::vector<FileURL>{FileURL(home)}, FileScanner::defaultMemoryBudget, 512,
                                 {}, [&](const NodePtr& tree) {
                                     // Every later update returns at once, so the folders are
                                     // removed only once.
                                     if (calls++) return;
                                     // After the first subfolder: remove every other one.
                                     walked = childIdsOf(tree->children->front());
                                     for (int i = 0; i < 6; ++i) {
                                         std::string path = home + "/d" + std::to_string(i);
                                         if (path != walked.at(0)) fx::removeTree(path);
                                     }
                                 });
    // The removed folders are neither counted nor reported unreadable: the result holds only the
    // walked folder's single file and its bytes.
    ASSERT_EQ(walked.size(), 1u);
    EXPECT_EQ(result.unreadableDirectories, 0);
    EXPECT_EQ(result.root->fileCount, 1);
    EXPECT_EQ(result.root->bytes, allocatedBytesOf(walked[0] + "/sub/f"));
    EXPECT_EQ(childIdsOf(findNode(result.root, home)), walked);
}

TEST_F(WalkEdgeCases, OtherFileSystemsBelowTheRootAreNotEntered) {
    const int64_t own = file(home + "/own", 4096);
    makeFolder(home + "/mnt");
    auto fileScanner = scanner();
    // A private mount namespace in a child process: the mount ends with it.
    int status = fx::runInChild([&] {
        // If unshare or either mount fails, for lack of rights, the child returns 77 and the
        // parent skips the test instead of failing it.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("spanwell-test", (home + "/mnt").c_str(), "tmpfs", 0, "size=8m") != 0)
            return 77;
        int fd = ::open((home + "/mnt/inside").c_str(), O_WRONLY | O_CREAT, 0644);
        if (fd < 0 || ::write(fd, "data", 4) != 4) return 1;
        ::close(fd);
        // Walked from home, the tmpfs leaves no node and adds none of its bytes. Measured as a
        // root of its own, its one file is counted.
        auto result = fileScanner.refresh(home);
        if (result.root->bytes != own || result.root->fileCount != 1) return 2;
        if (findNode(result.root, home + "/mnt")) return 3;
        auto measured = fileScanner.measure(home + "/mnt", "Stick", {});
        if (measured.root->fileCount != 1) return 4;
        return 0;
    });
    if (status == 77) GTEST_SKIP() << "cannot mount a file system here";
    EXPECT_EQ(status, 0);
}

TEST_F(WalkEdgeCases, ATreeDeeperThanAnyPathWalksOnASmallStack) {
    // 3,000 levels, well past PATH_MAX.
    const int depth = 3000;
    // Builds the chain of level folders under home that the loop below follows; depth is also the
    // file count the walk must report.
    deepChainWithSides(depth);
    auto fileScanner = scanner();
    WalkResult result;
    // The whole walk must fit on a small stack, though the tree is 3000 folders deep.
    fx::runOnSmallStack([&] { result = fileScanner.refresh(home); });

    EXPECT_EQ(result.unreadableDirectories, 0);
    EXPECT_EQ(result.root->fileCount, depth);
    size_t levels = 0;
    NodePtr node = result.root;
    while (node->children) {
        NodePtr next;
        for (const auto& child : *node->children)
            if (child->name == "level" || child->name.ends_with("smaller items")) next = child;
        if (!next) break;
        if (next->name == "level") ++levels;
        node = next;
    }
    EXPECT_EQ(levels, static_cast<size_t>(depth));
    // The deepest id is longer than PATH_MAX, yet the walk still read every level.
    EXPECT_GT(node->id.size(), static_cast<size_t>(PATH_MAX));

    // With few descriptors to spare, folders closed to stay within the walk's
    // limit are opened again: nothing is lost.
    int status = fx::runInChild([&] {
        static_assert(walkDescriptorLimit < 200);
        // 256 descriptors in all, a little more than walkDescriptorLimit, which the static_assert
        // keeps below 200.
        rlimit limit{256, 256};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return 1;
        auto limited = fileScanner.refresh(home);
        if (limited.unreadableDirectories != 0) return 2;
        // The limited walk must match the first one in both files and bytes.
        if (limited.root->fileCount != depth || limited.root->bytes != result.root->bytes) return 3;
        return 0;
    });
    EXPECT_EQ(status, 0);
    fx::removeTree(home + "/level");
}
