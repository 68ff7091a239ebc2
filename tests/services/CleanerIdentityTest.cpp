// An item a staged cleanup takes away whole goes only while it is what was
// listed, where a scan could list it, and a file, folder or link; anything
// else is a failure that says why, and stays on disk.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "model/Formatters.h"
#include "services/Cleaner.h"
#include "support/ChildProcesses.h"
#include "support/CleanupFixtures.h"
#include "support/FileFixtures.h"

namespace spanwell::testing {
namespace {

namespace fs = std::filesystem;

constexpr double listedTime = 1'700'000'000;

StagedItem staged(ListedItem listed) { return {std::move(listed), std::nullopt, false, {}, {}}; }

// The item as listed now, with nothing of it left out.
StagedItem stagedNow(const std::string& path) {
    std::optional<ListedItem> listed = listedNow(path);
    EXPECT_TRUE(listed) << path;
    return staged(listed.value_or(ListedItem{}));
}

class CleanerIdentity : public ::testing::Test {
protected:
    std::string home(const std::string& relative) const { return sandbox.home() + "/" + relative; }

    CleanupOutcome run(const std::vector<PlanAction>& actions, const std::vector<StagedItem>& items,
                       bool useTrash = false) {
        return Cleaner(Layout::current()).run(actions, items, token, useTrash, {});
    }
    CleanupOutcome trash(const std::string& path, const std::vector<StagedItem>& items, bool useTrash = false) {
        return run({PlanAction::trash({FileURL(path)})}, items, useTrash);
    }
    static std::string failure(const std::string& path, const std::string& reason) {
        return displayPath(FileURL(path)) + " \u2014 " + reason;
    }

    HomeSandbox sandbox;
    CleanupToken token;
};

// A large file of a (restored) scan, as its record lists it: changed in any
// way since, it stays, whether it was to go to the Trash or be deleted.
TEST_F(CleanerIdentity, ALargeFileGoesOnlyWhileItIsTheFileListed) {
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> change;
        std::string failure;  // the reason; empty when it goes
    };
    const std::vector<Case> cases{
        {"unchanged", [](const std::string&) {}, ""},
        {"now a folder of the user's files",
         [](const std::string& path) {
             fs::remove(path);
             writeFixtureFile(path + "/thesis.tex", "years of work");
         },
         "changed since it was listed"},
        {"written again with other content, its size kept",
         [](const std::string& path) { sparseFile(path, 4'000'000, {{10, 'n'}}, listedTime + 30); },
         "changed since it was listed"},
        {"another file of the same size and date in its place",
         [](const std::string& path) {
             sparseFile(path + ".new", 4'000'000, {{10, 'o'}}, listedTime);
             fs::rename(path + ".new", path);
         },
         "changed since it was listed"},
        {"a link to a file now", [](const std::string& path) {
             fs::rename(path, path + ".real");
             fs::create_symlink(path + ".real", path);
         },
         "changed since it was listed"},
    };
    for (bool useTrash : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (useTrash ? ", to the Trash" : ", deleted"));
            const std::string path = home("Downloads/film.mkv");
            sparseFile(path, 4'000'000, {{10, 'o'}}, listedTime);
            std::optional<ListedItem> now = listedNow(path);
            ASSERT_TRUE(now);
            ListedItem record = *now;  // what the walk records of a large file: no logical length
            record.length.reset();
            c.change(path);
            const std::string before = treeFingerprint(home("Downloads"));
            const CleanupOutcome outcome = trash(path, {staged(record)}, useTrash);
            if (c.failure.empty()) {
                EXPECT_EQ(outcome.itemsRemoved, 1);
                EXPECT_EQ(outcome.removedItems, std::vector<std::string>{path});
                EXPECT_FALSE(existsNoFollow(path));
            } else {
                EXPECT_EQ(outcome.itemsRemoved, 0);
                EXPECT_EQ(outcome.failures, std::vector<std::string>{failure(path, c.failure)});
                EXPECT_TRUE(outcome.removedItems.empty());
                EXPECT_TRUE(treeFingerprint(home("Downloads")) == before);
            }
            removeTree(home("Downloads"));
            removeTree(sandbox.trash());
        }
    }
}

// A large file of a scan saved before identities were kept is listed with
// its kind and size alone. That does not tell it from another file of the
// same size put in its place, so it is not vouched for: it stays, whether it
// is the file listed or not, and the failure says to scan again.
TEST_F(CleanerIdentity, AnItemListedWithoutItsIdentityStays) {
    const std::vector<std::pair<const char*, std::function<void(const std::string& path)>>> cases{
        {"the file listed", [](const std::string&) {}},
        {"another file of the same size and date in its place",
         [](const std::string& path) {
             sparseFile(path + ".new", 4'000'000, {{10, 'x'}}, listedTime);
             fs::rename(path + ".new", path);
         }},
    };
    for (bool useTrash : {false, true}) {
        for (const auto& [name, change] : cases) {
            SCOPED_TRACE(std::string(name) + (useTrash ? ", to the Trash" : ", deleted"));
            const std::string path = home("Downloads/disk.img");
            sparseFile(path, 4'000'000, {{10, 'o'}}, listedTime);
            std::optional<ListedItem> now = listedNow(path);
            ASSERT_TRUE(now);
            ListedItem record = *now;  // a large file of an older saved scan: kind and allocated size
            record.length.reset();
            record.device.reset();
            record.inode.reset();
            record.modified.reset();
            change(path);
            const std::string before = treeFingerprint(home("Downloads"));
            const CleanupOutcome outcome = trash(path, {staged(record)}, useTrash);
            EXPECT_EQ(outcome.itemsRemoved, 0);
            EXPECT_TRUE(outcome.removedItems.empty());
            EXPECT_EQ(outcome.failures, std::vector<std::string>{failure(
                                            path, "listed without telling which file it is; scan again")});
            EXPECT_TRUE(treeFingerprint(home("Downloads")) == before);
            removeTree(home("Downloads"));
            removeTree(sandbox.trash());
        }
    }
}

// A folder of the size tree carries the newest date of its entries.
TEST_F(CleanerIdentity, ABrowsedFolderGoesOnlyWhileItsEntriesAreAsTheWalkSawThem) {
    const std::string folder = home("Projects/old");
    sparseFile(folder + "/a.txt", 100, {}, listedTime);
    sparseFile(folder + "/b.txt", 100, {}, listedTime + 60);
    ListedItem node;
    node.path = folder;
    node.kind = S_IFDIR;
    node.newestEntry = NewestEntryDate{Date::fromUnix(listedTime + 60)};

    writeFixtureFile(folder + "/new.txt", "made since the scan");
    EXPECT_EQ(trash(folder, {staged(node)}, true).failures,
              std::vector<std::string>{failure(folder, "changed since it was listed")});
    EXPECT_TRUE(existsNoFollow(folder + "/a.txt"));

    fs::remove(folder + "/new.txt");
    fs::last_write_time(folder, fs::file_time_type::clock::now());  // the folder's own date is not the node's
    const CleanupOutcome outcome = trash(folder, {staged(node)}, true);
    EXPECT_EQ(outcome.itemsRemoved, 1);
    EXPECT_TRUE(existsNoFollow(sandbox.trash() + "/files/old/b.txt"));
}

// Only what lies inside a scanned folder, reached without a link, and is a
// file, folder or link may go, and never a folder the system or Spanwell
// needs; nothing the run was not given the item of goes either.
TEST_F(CleanerIdentity, WhereAndWhatAnItemIsDecidesWhetherItMayGo) {
    makeVictimTree(sandbox / "outside");
    writeFixtureFile(home("Documents/kept.txt"), "kept");
    ASSERT_EQ(::mkfifo(home("Documents/pipe").c_str(), 0600), 0);
    const int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socketFd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = home("Documents/socket");
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(socketFd);
    writeFixtureFile(home("real/deep.txt"), "deep");
    fs::create_symlink(home("real"), home("linked"));
    writeFixtureFile(home(".local/share/Ostrel/history.json"), "[]");
    writeFixtureFile(home(".config/Ostrel/settings.json"), "{}");
    makeFolder(sandbox.trash() + "/files");

    struct Case {
        std::string path;
        std::string reason;
    };
    const std::vector<Case> cases{
        {sandbox / "outside/a.txt", "outside the scanned folders"},
        {home("Documents/pipe"), "not a file or folder"},
        {socketPath, "not a file or folder"},
        {home("linked/deep.txt"), "outside the scanned folders"},
        {home(".local/share"), "a folder that is never removed"},
        {home(".local"), "a folder that is never removed"},
        {home(".config"), "a folder that is never removed"},
        {sandbox.trash(), "a folder that is never removed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string before = treeFingerprint(sandbox.root());
        // As a list would have it (reached through the link, it can only be named).
        ListedItem listed = listedNow(c.path).value_or(ListedItem{c.path, S_IFREG});
        EXPECT_EQ(trash(c.path, {staged(listed)}).failures, std::vector<std::string>{failure(c.path, c.reason)});
        EXPECT_TRUE(treeFingerprint(sandbox.root()) == before);
    }
    // A staged run takes nothing it was not given the item of; the store's refusal is passed on.
    StagedItem refused = stagedNow(home("Documents/kept.txt"));
    refused.refusal = "outside the scanned folders";
    EXPECT_EQ(trash(home("Documents/kept.txt"), {}).failures,
              std::vector<std::string>{failure(home("Documents/kept.txt"), "not listed by the scan")});
    EXPECT_EQ(trash(home("Documents/kept.txt"), {refused}).failures,
              std::vector<std::string>{failure(home("Documents/kept.txt"), "outside the scanned folders")});
    EXPECT_TRUE(existsNoFollow(home("Documents/kept.txt")));
}

// A file system mounted over the folder of a listed file since the scan:
// the file found there now lies on another file system and stays.
TEST_F(CleanerIdentity, AFileOnAMountMadeSinceTheListingStays) {
    const std::string media = home("media");
    sizedFile(media + "/film.mkv", 300'000);
    const StagedItem listed = staged([&] {
        ListedItem record = *listedNow(media + "/film.mkv");
        record.device.reset();  // a scan saved before devices were kept
        record.inode.reset();
        return record;
    }());
    ChildResult result = inChild([&](std::string& reason) -> std::optional<int64_t> {
        if (!privateMounts(reason) || !mountScratchFileSystem(media, reason)) return std::nullopt;
        // The same name and size on the new file system.
        if (!makeAllocatedFile(media + "/film.mkv", 300'000)) {
            reason = "cannot write on the scratch file system";
            return std::nullopt;
        }
        CleanupToken childToken;
        const CleanupOutcome outcome = Cleaner(Layout::current())
                                           .run({PlanAction::trash({FileURL(media + "/film.mkv")})}, {listed},
                                                childToken, false, {});
        reason = ::testing::PrintToString(outcome.failures);
        const bool refused = outcome.itemsRemoved == 0 &&
                             outcome.failures == std::vector<std::string>{failure(
                                                     media + "/film.mkv", "on another file system than the scan saw")};
        return refused && existsNoFollow(media + "/film.mkv") ? 0 : 1;
    });
    if (!result.supported) GTEST_SKIP() << result.reason;
    EXPECT_EQ(result.value, 0) << result.reason;
    EXPECT_TRUE(existsNoFollow(media + "/film.mkv"));
}

// A folder to empty is the folder listed, or nothing in it goes; the outcome
// names the folders emptied of every entry, and only those.
TEST_F(CleanerIdentity, AFolderToEmptyIsCheckedAndNamedOnlyWhenEmptied) {
    const std::string cache = sandbox.cache();
    writeFixtureFile(cache + "/app/blob", "blob");
    makeVictimTree(sandbox / "outside");
    const std::string outsideBefore = treeFingerprint(sandbox / "outside");
    StagedItem folder;
    folder.listed.path = cache;
    folder.listed.kind = S_IFDIR;

    // Swapped for a link to a tree elsewhere.
    fs::rename(cache, sandbox / "moved");
    fs::create_symlink(sandbox / "outside", cache);
    CleanupOutcome outcome = run({PlanAction::deleteContents({FileURL(cache)})}, {folder});
    EXPECT_EQ(outcome.failures, std::vector<std::string>{failure(cache, "changed since it was listed")});
    EXPECT_TRUE(outcome.emptiedFolders.empty());
    EXPECT_TRUE(treeFingerprint(sandbox / "outside") == outsideBefore);
    fs::remove(cache);
    fs::rename(sandbox / "moved", cache);

    // Stopped before its entries: it is not emptied.
    token.stop();
    outcome = run({PlanAction::deleteContents({FileURL(cache)})}, {folder});
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_TRUE(outcome.emptiedFolders.empty());
    EXPECT_TRUE(existsNoFollow(cache + "/app/blob"));

    CleanupToken fresh;
    outcome = Cleaner(Layout::current()).run({PlanAction::deleteContents({FileURL(cache)})}, {folder}, fresh, false, {});
    EXPECT_EQ(outcome.emptiedFolders, std::vector<std::string>{cache});
    EXPECT_FALSE(existsNoFollow(cache + "/app"));
}

}  // namespace
}  // namespace spanwell::testing
