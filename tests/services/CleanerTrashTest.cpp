// The Trash as a whole: its folders on every file system, measured and
// emptied, and emptyings that run at the same time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "scan/Catalogue.h"
#include "services/Cleaner.h"
#include "support/ChildProcesses.h"
#include "support/CleanupFixtures.h"
#include "support/FileFixtures.h"

using namespace spanwell;
namespace fx = spanwell::testing;
using spanwell::testing::HomeSandbox;
using spanwell::testing::makeFolder;
using spanwell::testing::writeTestFile;
namespace fs = std::filesystem;

namespace {

bool exists(const std::string& path) { return spanwell::testing::existsNoFollow(path); }

int64_t trashFolderBytes(const std::string& folder) {
    return measureDirectory(folder + "/files") + measureDirectory(folder + "/info");
}

// What goes wrong when the Trash, holding `items` items of `inTrash` bytes in
// all, one of them item.bin in the trash folder `other`, is measured, emptied
// and measured again (for a forked child, which reports rather than asserts).
std::string measuredAndEmptied(const Cleaner& cleaner, const std::string& other, int64_t inTrash, int64_t items) {
    std::string problems;
    if (cleaner.trashBytes() != inTrash)
        problems += "trash bytes " + std::to_string(cleaner.trashBytes()) + " of " + std::to_string(inTrash) + "; ";
    CleanupToken token;
    CleanupOutcome emptied = cleaner.emptyTrash(token);
    if (emptied.itemsRemoved != items || emptied.bytesFreed != inTrash || !emptied.failures.empty())
        problems += "emptied " + std::to_string(emptied.itemsRemoved) + " items, " +
                    std::to_string(emptied.bytesFreed) + " bytes; ";
    if (exists(other + "/files/item.bin") || exists(other + "/info/item.bin.trashinfo"))
        problems += "the item stayed in the other trash; ";
    if (cleaner.trashBytes() != 0) problems += "the emptied Trash is not empty; ";
    return problems;
}

class CleanerTrashTest : public ::testing::Test {
protected:
    // Trashes `count` items of the home folder: files of a few sizes and,
    // every fifth, a folder with files and a subfolder inside.
    void trashItems(int count) {
        std::vector<FileURL> items;
        for (int i = 0; i < count; ++i) {
            const std::string item = sandbox.home() + "/item" + std::to_string(i);
            if (i % 5 == 0) {
                spanwell::testing::sizedFile(item + "/inner/a.bin", 4'096 * (1 + i % 3));
                spanwell::testing::sizedFile(item + "/b.bin", 8'192);
            } else {
                spanwell::testing::sizedFile(item, 4'096 * (1 + i % 4));
            }
            items.emplace_back(item);
        }
        ASSERT_EQ(cleaner.run({PlanAction::trash(items)}, token, true, {}).itemsRemoved, count);
    }
    std::vector<PlanAction> emptying() const { return {PlanAction::deleteContents({FileURL(sandbox.trash())})}; }

    HomeSandbox sandbox;
    Cleaner cleaner{Layout::current()};
    CleanupToken token;
};

// Two emptyings listed at the same time: the second finds everything gone,
// which is neither a failure nor counted again.
TEST_F(CleanerTrashTest, AnItemTheOtherEmptyingTookIsCountedOnce) {
    trashItems(10);
    writeTestFile(sandbox.trash() + "/info/lost.trashinfo", "[Trash Info]\nPath=/lost\n");
    const int64_t bytes = trashFolderBytes(sandbox.trash());
    // The second emptying lists the Trash, then the first runs whole before
    // the second's first step.
    CleanupOutcome done;
    int secondSteps = 0;
    const CleanupOutcome second = cleaner.run(emptying(), token, false, [&](const std::string& line, double) {
        if (line != "Finished" && secondSteps++ == 0) done = cleaner.run(emptying(), token, false, {});
    });
    EXPECT_EQ(secondSteps, 11);
    EXPECT_EQ(done.itemsRemoved, 11);
    EXPECT_EQ(done.bytesFreed, bytes);
    EXPECT_TRUE(done.failures.empty());
    CleanupOutcome nothingMore;
    nothingMore.emptiedFolders = {FileURL(sandbox.trash()).path};
    EXPECT_EQ(second, nothingMore);
    EXPECT_TRUE(fs::is_empty(sandbox.trash() + "/files"));
    EXPECT_TRUE(fs::is_empty(sandbox.trash() + "/info"));
}

// Two emptyings running at once share the items between them.
TEST_F(CleanerTrashTest, TwoEmptyingsAtOnceShareTheItems) {
    constexpr int count = 300;
    trashItems(count);
    const int64_t bytes = trashFolderBytes(sandbox.trash());
    CleanupOutcome outcomes[2];
    Cleaner second(Layout::current());
    std::thread other([&] {
        CleanupToken own;
        outcomes[1] = second.emptyTrash(own);
    });
    outcomes[0] = cleaner.emptyTrash(token);
    other.join();

    EXPECT_TRUE(outcomes[0].failures.empty()) << outcomes[0].failures.front();
    EXPECT_TRUE(outcomes[1].failures.empty()) << outcomes[1].failures.front();
    EXPECT_EQ(outcomes[0].itemsRemoved + outcomes[1].itemsRemoved, count);
    EXPECT_EQ(outcomes[0].bytesFreed + outcomes[1].bytesFreed, bytes);
    EXPECT_TRUE(fs::is_empty(sandbox.trash() + "/files"));
    EXPECT_TRUE(fs::is_empty(sandbox.trash() + "/info"));
}

// An item trashed on another file system lies in that file system's trash,
// which the Trash measures and empties with the home trash. A trash folder
// there that others may write in, or of another owner, is not the user's.
TEST_F(CleanerTrashTest, TheTrashOfAnotherFileSystemIsMeasuredAndEmptied) {
    // Scan roots on file systems of their own, as /srv and /opt may be,
    // below the sandboxed layout's system root; the first is bound a second
    // time, which shows its trash again.
    const std::string mounted = sandbox / "system/srv";
    const std::string again = sandbox / "system/again";
    const std::string shared = sandbox / "system/opt";
    makeFolder(mounted);
    makeFolder(again);
    makeFolder(shared);
    spanwell::testing::sizedFile(sandbox.home() + "/home.bin", 20'000);

    fx::ChildResult result = fx::inChild([&](std::string& reason) -> std::optional<int64_t> {
        if (!fx::privateMounts(reason)) return std::nullopt;
        if (::mount("tmpfs", mounted.c_str(), "tmpfs", 0, "size=4m") != 0 ||
            ::mount("tmpfs", shared.c_str(), "tmpfs", 0, "size=4m") != 0) {
            reason = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
            return std::nullopt;
        }
        if (!fx::bindMount(mounted, again, reason)) return std::nullopt;
        const std::string uid = std::to_string(::geteuid());
        int fd = ::open((mounted + "/item.bin").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0 || ::posix_fallocate(fd, 0, 50'000) != 0) return std::nullopt;
        ::close(fd);
        // Someone else's idea of this user's trash on the other file system.
        const std::string open = shared + "/.Trash-" + uid;
        for (const char* folder : {"", "/files", "/info"}) ::mkdir((open + folder).c_str(), 0777);
        ::chmod(open.c_str(), 0777);
        ::close(::open((open + "/files/kept").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));

        CleanupToken childToken;
        Cleaner childCleaner(Layout::current());
        std::string problems;
        CleanupOutcome moved = childCleaner.run(
            {PlanAction::trash({FileURL(mounted + "/item.bin"), FileURL(sandbox.home() + "/home.bin")})},
            childToken, true, {});
        if (moved.itemsRemoved != 2) problems += "not trashed; ";
        const std::string other = mounted + "/.Trash-" + uid;
        if (!exists(other + "/files/item.bin")) problems += "not in the file system's trash; ";
        const int64_t inTrash = trashFolderBytes(sandbox.trash()) + trashFolderBytes(other);
        problems += measuredAndEmptied(childCleaner, other, inTrash, 2);
        if (!exists(open + "/files/kept")) problems += "a trash open to others was emptied; ";
        reason = problems;
        return problems.empty() ? 0 : 1;
    });
    if (!result.supported) GTEST_SKIP() << result.reason;
    EXPECT_EQ(result.value, 0) << result.reason;
}

// A tmpfs mounted in the home folder of a sandboxed layout (no mount table
// of its own below the system root): what `trash` moves into the trash at its
// top is what the Trash then measures and empties, and nothing is stranded.
TEST_F(CleanerTrashTest, AnItemTrashedOnAFileSystemInTheHomeFolderIsMeasuredAndEmptied) {
    const std::string stick = sandbox.home() + "/stick";
    makeFolder(stick);
    fx::ChildResult result = fx::inChild([&](std::string& reason) -> std::optional<int64_t> {
        if (!fx::privateMounts(reason) || !fx::mountScratchFileSystem(stick, reason)) return std::nullopt;
        if (spanwell::testing::sizedFile(stick + "/item.bin", 60'000) <= 0) return std::nullopt;
        Cleaner childCleaner(Layout::current());
        std::string problems;
        // Moved by the Trash itself, as `trash` does: the Cleaner takes no
        // item from a scratch file system that no scan measures.
        if (!childCleaner.trash().moveToTrash(stick + "/item.bin")) problems += "not trashed; ";
        const std::string other = stick + "/.Trash-" + std::to_string(::geteuid());
        if (!exists(other + "/files/item.bin")) problems += "not in the file system's trash; ";
        const int64_t inTrash = trashFolderBytes(other);
        if (inTrash < 60'000) problems += "the item is not measured where it went; ";
        problems += measuredAndEmptied(childCleaner, other, inTrash, 1);
        reason = problems;
        return problems.empty() ? 0 : 1;
    });
    if (!result.supported) GTEST_SKIP() << result.reason;
    EXPECT_EQ(result.value, 0) << result.reason;
}

// A home trash that is a symbolic link is not emptied through, by "Empty
// Trash" or by the catalogue's Trash row: the refusal is a failure, and what
// the link leads to stays.
TEST_F(CleanerTrashTest, ATrashThatIsALinkIsRefusedAndWhatItLeadsToStays) {
    const std::string elsewhere = sandbox / "elsewhere";
    makeFolder(elsewhere + "/files");
    makeFolder(elsewhere + "/info");
    writeTestFile(elsewhere + "/files/precious.txt", "precious");
    writeTestFile(elsewhere + "/info/precious.txt.trashinfo", "[Trash Info]\nPath=/precious.txt\n");
    fs::create_directory_symlink(elsewhere, sandbox.trash());
    const std::string before = spanwell::testing::treeFingerprint(elsewhere);

    CleanupOutcome emptied = cleaner.emptyTrash(token);
    EXPECT_EQ(emptied.failures, std::vector<std::string>{"~/.local/share/Trash"});
    EXPECT_EQ(emptied.itemsRemoved, 0);
    CleanupOutcome cleaned = cleaner.run({PlanAction::deleteContents({FileURL(sandbox.trash())})}, token, false, {});
    EXPECT_EQ(cleaned.failures, std::vector<std::string>{"~/.local/share/Trash"});
    EXPECT_EQ(cleaned.itemsRemoved, 0);
    EXPECT_EQ(cleaner.trashBytes(), 0);
    EXPECT_EQ(spanwell::testing::treeFingerprint(elsewhere), before);
}

}  // namespace
