#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "scan/Catalogue.h"
#include "services/Cleaner.h"
#include "support/ChildProcesses.h"
#include "support/FileFixtures.h"
#include "support/CleanupFixtures.h"
#include "support/TableRowName.h"

using namespace spanwell;
namespace fx = spanwell::testing;
using spanwell::testing::sizedFile;
using spanwell::testing::HomeSandbox;
using spanwell::testing::makeFolder;
using spanwell::testing::readTestFile;
using spanwell::testing::ScopedEnvironmentVariable;
using spanwell::testing::treeFingerprint;
using spanwell::testing::writeTestFile;
namespace fs = std::filesystem;

namespace {

using Report = std::pair<std::string, double>;

bool exists(const std::string& path) { return spanwell::testing::existsNoFollow(path); }

std::vector<FileURL> urls(std::initializer_list<std::string> paths) {
    std::vector<FileURL> list;
    for (const auto& path : paths) list.emplace_back(path);
    return list;
}

class CleanerTest : public ::testing::Test {
protected:
    void SetUp() override { makeFolder(downloads()); }
    CleanupOutcome run(const std::vector<PlanAction>& actions, bool useTrash) {
        reports.clear();
        return cleaner.run(actions, token, useTrash, [this](const std::string& line, double fraction) {
            reports.emplace_back(line, fraction);
        });
    }
    std::string downloads(const std::string& name = "") const {
        return sandbox.home() + "/Downloads" + (name.empty() ? "" : "/" + name);
    }

    HomeSandbox sandbox;
    std::vector<Date> thinnedBefore;
    bool thinningSucceeds = true;
    Cleaner cleaner{Layout::current(), [this](Date cutoff) {
                        thinnedBefore.push_back(cutoff);
                        return thinningSucceeds;
                    }};
    CleanupToken token;
    std::vector<Report> reports;
};

TEST_F(CleanerTest, NoActionsFinishAtOnce) {
    EXPECT_EQ(run({}, true), CleanupOutcome{});
    EXPECT_EQ(reports, (std::vector<Report>{{"Finished", 1.0}}));
}

TEST_F(CleanerTest, TrashActionsMoveOrDeleteAsAsked) {
    for (bool useTrash : {false, true}) {
        SCOPED_TRACE(useTrash ? "to the Trash" : "deleted");
        const int64_t bytes = sizedFile(downloads("a.txt"), 20'000) + sizedFile(downloads("b.txt"), 8'000);
        CleanupOutcome outcome = run({PlanAction::trash(urls({downloads("a.txt"), downloads("b.txt")}))}, useTrash);
        EXPECT_EQ(outcome.itemsRemoved, 2);
        EXPECT_EQ(outcome.bytesFreed, bytes);
        EXPECT_TRUE(outcome.failures.empty());
        EXPECT_FALSE(exists(downloads("a.txt")) || exists(downloads("b.txt")));
        EXPECT_EQ(exists(sandbox.trash() + "/files/a.txt"), useTrash);
        EXPECT_EQ(exists(sandbox.trash() + "/files/b.txt"), useTrash);
        const std::vector<Report> expected =
            useTrash ? std::vector<Report>{{"Moving a.txt to the Trash\u2026", 0.0},
                                           {"Moving b.txt to the Trash\u2026", 0.5},
                                           {"Finished", 1.0}}
                     : std::vector<Report>{{"Removing a.txt\u2026", 0.0}, {"Removing b.txt\u2026", 0.5}, {"Finished", 1.0}};
        EXPECT_EQ(reports, expected);
    }
}

TEST_F(CleanerTest, StepsReportTheirShareOfTheRun) {
    writeTestFile(downloads("x"), "x");
    writeTestFile(downloads("y"), "y");
    CleanupOutcome outcome = run({PlanAction::trash(urls({downloads("x")})), PlanAction::thinSnapshots(),
                                  PlanAction::trash(urls({downloads("y")}))},
                                 false);
    EXPECT_EQ(reports, (std::vector<Report>{{"Removing x\u2026", 0.0},
                                            {"Thinning local snapshots\u2026", 1.0 / 3.0},
                                            {"Removing y\u2026", 2.0 / 3.0},
                                            {"Finished", 1.0}}));
    EXPECT_EQ(outcome.itemsRemoved, 2);
}

// A folder frees what is inside it, measured on its own file system.
TEST_F(CleanerTest, FoldersCountTheBytesInside) {
    for (bool useTrash : {false, true}) {
        SCOPED_TRACE(useTrash ? "to the Trash" : "deleted");
        const int64_t folder = sizedFile(downloads("big/part1.bin"), 300'000) + sizedFile(downloads("big/sub/part2.bin"), 100'000);
        const int64_t single = sizedFile(downloads("one.bin"), 1'000'000);
        ASSERT_EQ(measureDirectory(downloads("big")), folder);
        CleanupOutcome outcome = run({PlanAction::trash(urls({downloads("big"), downloads("one.bin")}))}, useTrash);
        EXPECT_EQ(outcome.itemsRemoved, 2);
        EXPECT_EQ(outcome.bytesFreed, folder + single);
        fx::removeTree(sandbox.trash());
    }
}

TEST_F(CleanerTest, DeleteContentsEmptiesTheFolderAndKeepsIt) {
    for (bool useTrash : {false, true}) {
        SCOPED_TRACE(useTrash ? "useTrash on" : "useTrash off");
        const int64_t bytes = sizedFile(sandbox.cache() + "/app/data.bin", 50'000) +
                              sizedFile(sandbox.cache() + "/.hidden", 9'000) + sizedFile(sandbox.cache() + "/top.bin", 4'000);
        makeFolder(sandbox.cache() + "/empty");
        CleanupOutcome outcome = run({PlanAction::deleteContents(urls({sandbox.cache()}))}, useTrash);
        EXPECT_EQ(outcome.itemsRemoved, 4);
        EXPECT_EQ(outcome.bytesFreed, bytes);
        EXPECT_TRUE(outcome.failures.empty());
        EXPECT_TRUE(fs::is_directory(sandbox.cache()));
        EXPECT_TRUE(fs::is_empty(sandbox.cache()));
        EXPECT_FALSE(exists(sandbox.trash()));  // never to the Trash
        EXPECT_EQ(reports.size(), 5u);
    }
    // An empty folder and a missing one yield no steps; both are left empty.
    CleanupOutcome nothing;
    nothing.emptiedFolders = {sandbox.cache(), sandbox.cache() + "/Homebrew"};
    EXPECT_EQ(run({PlanAction::deleteContents(urls({sandbox.cache(), sandbox.cache() + "/Homebrew"}))}, true), nothing);
    EXPECT_EQ(reports, (std::vector<Report>{{"Finished", 1.0}}));
}

// The outcome tells the items that went to the Trash from those deleted
// directly: the caches of a run are deleted whatever the Trash switch says.
TEST_F(CleanerTest, TheOutcomeTellsTrashedItemsFromDeletedOnes) {
    struct Case {
        const char* name;
        bool useTrash;
        bool withFile;
        int64_t trashed;
        int64_t deleted;
    };
    for (const Case& c : {Case{"caches only, Trash on", true, false, 0, 2}, Case{"a file and caches, Trash on", true, true, 1, 2},
                          Case{"a file and caches, Trash off", false, true, 0, 3}}) {
        SCOPED_TRACE(c.name);
        const int64_t cached = sizedFile(sandbox.cache() + "/a.bin", 40'000) + sizedFile(sandbox.cache() + "/b.bin", 8'000);
        const int64_t file = c.withFile ? sizedFile(downloads("kept.iso"), 120'000) : 0;
        std::vector<PlanAction> actions{PlanAction::deleteContents(urls({sandbox.cache()}))};
        if (c.withFile) actions.push_back(PlanAction::trash(urls({downloads("kept.iso")})));
        const CleanupOutcome outcome = run(actions, c.useTrash);
        EXPECT_EQ(outcome.itemsTrashed, c.trashed);
        EXPECT_EQ(outcome.itemsDeleted(), c.deleted);
        EXPECT_EQ(outcome.bytesTrashed, c.trashed ? file : 0);
        EXPECT_EQ(outcome.bytesDeleted(), cached + (c.trashed ? 0 : file));
        fx::removeTree(sandbox.trash());
    }
    // Emptying the Trash deletes what it holds.
    sizedFile(downloads("old.bin"), 30'000);
    ASSERT_EQ(run({PlanAction::trash(urls({downloads("old.bin")}))}, true).itemsTrashed, 1);
    const CleanupOutcome emptied = cleaner.emptyTrash(token);
    EXPECT_EQ(emptied.itemsTrashed, 0);
    EXPECT_EQ(emptied.itemsDeleted(), 1);
}

TEST_F(CleanerTest, FailedStepsListTheirPathsAndAddNothing) {
    sizedFile(downloads("kept.bin"), 10'000);
    CleanupOutcome outcome =
        run({PlanAction::trash(urls({downloads("gone.txt"), sandbox / "outside/gone", downloads("kept.bin"),
                                     downloads("kept.bin")}))},
            true);
    EXPECT_EQ(outcome.failures, (std::vector<std::string>{"~/Downloads/gone.txt",
                                                          sandbox / "outside/gone \u2014 outside the scanned folders",
                                                          "~/Downloads/kept.bin"}));
    EXPECT_EQ(outcome.removedItems, std::vector<std::string>{downloads("kept.bin")});
    EXPECT_EQ(outcome.itemsRemoved, 1);
    EXPECT_EQ(outcome.bytesFreed, spanwell::testing::allocatedBytesOf(sandbox.trash() + "/files/kept.bin"));
    EXPECT_FALSE(outcome.cancelled);
}

TEST_F(CleanerTest, AFailedThinningNeedsAdministratorRights) {
    writeTestFile(downloads("x"), "x");
    writeTestFile(downloads("y"), "y");
    thinningSucceeds = false;
    const Date before = Date::now();
    CleanupOutcome outcome = run({PlanAction::trash(urls({downloads("x")})), PlanAction::thinSnapshots(),
                                  PlanAction::trash(urls({downloads("y")}))},
                                 false);
    const Date after = Date::now();
    EXPECT_EQ(outcome.itemsRemoved, 2);
    EXPECT_EQ(outcome.failures, (std::vector<std::string>{"Local snapshots need administrator rights"}));
    EXPECT_TRUE(outcome.needsAdministrator);
    EXPECT_FALSE(outcome.cancelled);
    ASSERT_EQ(thinnedBefore.size(), 1u);
    EXPECT_GE(thinnedBefore[0], before.adding(-86'400));
    EXPECT_LE(thinnedBefore[0], after.adding(-86'400));

    // The Linux layout has no local snapshots: nothing to thin, which succeeds.
    Cleaner plain(Layout::current());
    EXPECT_EQ(plain.run({PlanAction::thinSnapshots()}, token), CleanupOutcome{});
}

// Without a thinner of its own, the cleaner thins through the layout's
// snapshot tool: here a stand-in that lists one old snapshot and whose
// deletion fails or succeeds.
TEST_F(CleanerTest, ThinningRunsTheLayoutsSnapshotTool) {
    for (bool deletes : {false, true}) {
        SCOPED_TRACE(deletes ? "deletion succeeds" : "deletion fails");
        const Layout mac = Layout::mac(sandbox.home(), sandbox / (deletes ? "mac-ok" : "mac-fails"));
        const std::string tool = mac.tools.tmutil;
        makeFolder(fs::path(tool).parent_path().string());
        writeTestFile(tool, "#!/bin/sh\n"
                            "echo \"$@\" >> \"$0.log\"\n"
                            "[ \"$1\" = listlocalsnapshots ] && echo com.apple.TimeMachine.2020-01-02-030405.local\n"
                            "[ \"$1\" = deletelocalsnapshots ] && exit " + std::string(deletes ? "0" : "1") + "\n"
                            "exit 0\n");
        ASSERT_EQ(::chmod(tool.c_str(), 0755), 0);
        CleanupOutcome outcome = Cleaner(mac).run({PlanAction::thinSnapshots()}, token);
        EXPECT_EQ(outcome.needsAdministrator, !deletes);
        EXPECT_EQ(outcome.failures.size(), deletes ? 0u : 1u);
        EXPECT_EQ(readTestFile(tool + ".log"), "listlocalsnapshots /\ndeletelocalsnapshots 2020-01-02-030405\n");
    }
}

TEST_F(CleanerTest, TheStopFlagLeavesEveryLaterItemAlone) {
    std::vector<std::string> items;
    for (const char* name : {"0", "1", "2", "3"}) {
        items.push_back(downloads(name));
        writeTestFile(items.back(), name);
    }
    const std::vector<PlanAction> actions{
        PlanAction::trash(urls({items[0], items[1]})), PlanAction::trash(urls({items[2], items[3]}))};

    // Stopped while the second step is under way: it finishes, nothing later starts.
    CleanupToken midway;
    std::vector<Report> heard;
    CleanupOutcome outcome = cleaner.run(actions, midway, false, [&](const std::string& line, double fraction) {
        heard.emplace_back(line, fraction);
        if (heard.size() == 2) midway.stop();
    });
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(outcome.itemsRemoved, 2);
    EXPECT_FALSE(exists(items[0]) || exists(items[1]));
    EXPECT_EQ(readTestFile(items[2]), "2");
    EXPECT_EQ(readTestFile(items[3]), "3");
    EXPECT_EQ(heard.back(), (Report{"Stopped", 1.0}));
    EXPECT_EQ(heard.size(), 3u);

    // Stopped before the start: nothing at all.
    CleanupToken stopped;
    stopped.stop();
    heard.clear();
    outcome = cleaner.run(actions, stopped, false, [&](const std::string& l, double f) { heard.emplace_back(l, f); });
    EXPECT_EQ(outcome, (CleanupOutcome{0, 0, {}, false, true}));
    EXPECT_EQ(heard, (std::vector<Report>{{"Stopped", 1.0}}));
    EXPECT_EQ(readTestFile(items[2]), "2");
    // With no steps there is nothing to stop.
    heard.clear();
    EXPECT_FALSE(cleaner.run({}, stopped, false, [&](const std::string& l, double f) { heard.emplace_back(l, f); })
                     .cancelled);
    EXPECT_EQ(heard, (std::vector<Report>{{"Finished", 1.0}}));

    // Stopped during the last step: no check follows it.
    CleanupToken late;
    heard.clear();
    outcome = cleaner.run({PlanAction::trash(urls({items[2], items[3]}))}, late, false,
                          [&](const std::string& line, double fraction) {
                              heard.emplace_back(line, fraction);
                              if (heard.size() == 2) late.stop();
                          });
    EXPECT_FALSE(outcome.cancelled);
    EXPECT_EQ(outcome.itemsRemoved, 2);
    EXPECT_EQ(heard.back(), (Report{"Finished", 1.0}));
}

// A run stopped inside a folder it empties names that folder emptied in
// part; a folder it got through is emptied, and one it never reached is neither.
TEST_F(CleanerTest, AStopInsideAFolderNamesItEmptiedInPart) {
    const std::string first = sandbox.cache() + "/yarn", second = sandbox.cache() + "/Homebrew";
    struct Case {
        const char* name;
        size_t stopAtLine;  // the token is stopped when this line is heard
        std::vector<std::string> emptied;
        std::vector<std::string> partly;
        int64_t removed;
    };
    const std::vector<Case> cases{
        {"inside the first", 1, {}, {first}, 1},
        {"after the first", 3, {first}, {}, 3},
        {"inside the second", 4, {first}, {second}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeFolder(first);
        makeFolder(second);
        for (const char* name : {"a", "b", "c"}) writeTestFile(first + "/" + name, name);
        for (const char* name : {"a", "b"}) writeTestFile(second + "/" + name, name);
        CleanupToken stop;
        size_t heard = 0;
        const CleanupOutcome outcome = cleaner.run(
            {PlanAction::deleteContents(urls({first, second}))}, stop, false,
            [&](const std::string&, double) {
                if (++heard == c.stopAtLine) stop.stop();
            });
        EXPECT_TRUE(outcome.cancelled);
        EXPECT_EQ(outcome.itemsRemoved, c.removed);
        EXPECT_EQ(outcome.emptiedFolders, c.emptied);
        EXPECT_EQ(outcome.partlyEmptiedFolders, c.partly);
    }
}

// Whatever an action names, the guard's refusals touch nothing and each
// stands in the outcome.
TEST_F(CleanerTest, RefusedStepsAreFailuresAndTouchNothing) {
    const std::string h = sandbox.home();
    makeFolder(h + "/Documents");
    writeTestFile(h + "/Documents/letter.txt", "letter");
    makeFolder(sandbox / "system/usr/lib");
    writeTestFile(sandbox / "system/usr/lib/libc.so", "lib");
    fs::create_directory_symlink(sandbox.root(), sandbox / "alias");
    const std::string before = treeFingerprint(sandbox.root());

    struct Case {
        PlanAction action;
        std::string failure;
    };
    const Case cases[] = {
        {PlanAction::trash(urls({h})), "~"},
        {PlanAction::trash(urls({h + "/"})), "~/"},
        {PlanAction::trash(urls({sandbox.root()})), sandbox.root()},
        {PlanAction::trash(urls({sandbox / "alias/home"})), sandbox / "alias/home"},
        {PlanAction::trash(urls({sandbox / "alias"})), sandbox / "alias"},  // a link that leads above the home folder
        {PlanAction::trash(urls({sandbox / "system/usr"})), sandbox / "system/usr"},
        {PlanAction::trash(urls({"Documents/letter.txt"})), "Documents/letter.txt"},
        {PlanAction::trash(urls({h + "/Documents/../Documents/letter.txt"})), "~/Documents/../Documents/letter.txt"},
        {PlanAction::deleteContents(urls({h + "/Documents"})), "~/Documents"},
        {PlanAction::deleteContents(urls({h})), "~"},
        {PlanAction::deleteContents(urls({sandbox / "system/usr"})), sandbox / "system/usr"},
    };
    for (bool useTrash : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
            CleanupOutcome outcome = run({c.action}, useTrash);
            EXPECT_EQ(outcome.failures, std::vector<std::string>{c.failure}) << c.failure;
            EXPECT_EQ(outcome.itemsRemoved, 0) << c.failure;
        }
    EXPECT_EQ(treeFingerprint(sandbox.root()), before);
}

// A mount point, or a folder holding one, is neither trashed nor counted.
TEST_F(CleanerTest, MountPointsAreRefusedSteps) {
    const std::string mounted = downloads("mounted");
    const std::string holder = downloads("holder");
    makeFolder(mounted);
    makeFolder(holder + "/inner");
    fx::ChildResult result = fx::inChild([&](std::string& reason) -> std::optional<int64_t> {
        if (!fx::privateMounts(reason)) return std::nullopt;
        if (::mount("tmpfs", mounted.c_str(), "tmpfs", 0, "size=1m") != 0 ||
            ::mount("tmpfs", (holder + "/inner").c_str(), "tmpfs", 0, "size=1m") != 0) {
            reason = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
            return std::nullopt;
        }
        ::close(::open((mounted + "/inside").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
        int fd = ::open((holder + "/inner/inside").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0 || ::posix_fallocate(fd, 0, 100'000) != 0) return std::nullopt;
        ::close(fd);
        std::string problems;
        for (bool useTrash : {false, true}) {
            CleanupOutcome outcome = run({PlanAction::trash(urls({mounted}))}, useTrash);
            if (outcome.failures != std::vector<std::string>{"~/Downloads/mounted"} || outcome.itemsRemoved != 0)
                problems += useTrash ? "trashed; " : "deleted; ";
        }
        CleanupOutcome outcome = run({PlanAction::trash(urls({holder}))}, true);
        if (outcome.failures != std::vector<std::string>{"~/Downloads/holder"} || outcome.itemsRemoved != 0 ||
            outcome.bytesFreed != 0)
            problems += "the folder holding a mount was trashed; ";
        if (!exists(mounted + "/inside") || !exists(holder + "/inner/inside"))
            problems += "the mounted file system was touched; ";
        reason = problems;
        return problems.empty() ? 0 : 1;
    });
    if (!result.supported) GTEST_SKIP() << result.reason;
    EXPECT_EQ(result.value, 0) << result.reason;
}

// A cache variable that names the home folder makes the home folder a
// catalogue folder: emptying it is still refused.
TEST_F(CleanerTest, ACacheFolderSetToTheHomeFolderIsNotEmptied) {
    ScopedEnvironmentVariable cacheIsHome("XDG_CACHE_HOME", sandbox.home());
    writeTestFile(sandbox.home() + "/precious.txt", "precious");
    const std::string before = treeFingerprint(sandbox.home());
    Cleaner misconfigured(Layout::current());
    CleanupOutcome outcome = misconfigured.run({PlanAction::deleteContents(urls({sandbox.home()}))}, token);
    EXPECT_EQ(outcome.failures, std::vector<std::string>{"~"});
    EXPECT_EQ(treeFingerprint(sandbox.home()), before);
}

// A folder to empty that cannot be listed is not clean; one that does not
// exist is.
TEST_F(CleanerTest, AnUnlistableFolderIsAFailure) {
    ASSERT_EQ(::chmod(sandbox.root().c_str(), 0755), 0);
    const std::string closed = sandbox.cache() + "/thumbnails";
    makeFolder(closed);
    writeTestFile(closed + "/thumb.png", "png");
    ASSERT_EQ(::chmod(closed.c_str(), 0700), 0);  // root's own
    fx::ChildResult result = fx::inChild([&](std::string& reason) -> std::optional<int64_t> {
        if (!fx::dropToNobody(reason)) return std::nullopt;
        CleanupToken childToken;
        CleanupOutcome outcome = Cleaner(Layout::current())
                                     .run({PlanAction::deleteContents(urls({closed, sandbox.cache() + "/Homebrew"}))},
                                          childToken);
        std::string problems;
        if (outcome.failures != std::vector<std::string>{"~/.cache/thumbnails"}) {
            problems += "failures:";
            for (const auto& failure : outcome.failures) problems += " " + failure;
            problems += "; ";
        }
        if (outcome.itemsRemoved != 0) problems += "items were counted; ";
        reason = problems;
        return problems.empty() ? 0 : 1;
    });
    if (!result.supported) GTEST_SKIP() << result.reason;
    EXPECT_EQ(result.value, 0) << result.reason;
    EXPECT_EQ(readTestFile(closed + "/thumb.png"), "png");
}

// An item on another file system goes to that file system's trash; where none
// can be used the step fails and the item stays. A sandboxed layout uses the
// trash of no file system mounted outside its system root and home folder,
// since its Trash would never find the item there again.
TEST_F(CleanerTest, ItemsOnOtherFileSystemsUseTheirOwnTrash) {
    // Scan roots on file systems of their own, as /srv and /opt may be, and
    // a file system outside the sandboxed layout.
    const std::string usable = sandbox / "system/srv";
    const std::string blocked = sandbox / "system/opt";
    const std::string outside = sandbox / "outside";
    makeFolder(usable);
    makeFolder(blocked);
    makeFolder(outside);
    fx::ChildResult result = fx::inChild([&](std::string& reason) -> std::optional<int64_t> {
        if (!fx::privateMounts(reason)) return std::nullopt;
        for (const std::string& top : {usable, blocked, outside})
            if (::mount("tmpfs", top.c_str(), "tmpfs", 0, "size=4m") != 0) {
                reason = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
                return std::nullopt;
            }
        const std::string uid = std::to_string(::geteuid());
        for (const std::string& top : {usable, blocked, outside}) {
            int fd = ::open((top + "/item.bin").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd < 0 || ::posix_fallocate(fd, 0, 50'000) != 0) return std::nullopt;
            ::close(fd);
        }
        // A file where the trash folder would go.
        ::close(::open((blocked + "/.Trash-" + uid).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
        struct stat item;
        ::lstat((usable + "/item.bin").c_str(), &item);
        CleanupToken childToken;
        CleanupOutcome outcome =
            Cleaner(Layout::current())
                .run({PlanAction::trash(urls({usable + "/item.bin", blocked + "/item.bin", outside + "/item.bin"}))},
                     childToken, true, {});
        std::string problems;
        if (outcome.itemsRemoved != 1 || outcome.bytesFreed != 512 * static_cast<int64_t>(item.st_blocks))
            problems += "outcome does not count the one item moved; ";
        if (outcome.failures !=
            std::vector<std::string>{blocked + "/item.bin", outside + "/item.bin \u2014 outside the scanned folders"})
            problems += "no failure for the stuck items; ";
        if (!exists(usable + "/.Trash-" + uid + "/files/item.bin")) problems += "not in the file system's trash; ";
        if (!exists(blocked + "/item.bin")) problems += "the stuck item did not stay; ";
        if (!exists(outside + "/item.bin") || exists(outside + "/.Trash-" + uid))
            problems += "moved to a trash outside the sandbox; ";
        if (exists(sandbox.trash() + "/files/item.bin")) problems += "copied to the home trash; ";
        reason = problems;
        return problems.empty() ? 0 : 1;
    });
    if (!result.supported) GTEST_SKIP() << result.reason;
    EXPECT_EQ(result.value, 0) << result.reason;
}

// A data folder spelt with "//", "/./" or "/../" names one Trash for the move
// and for emptying, and nothing is made on the way of a "..".
TEST_F(CleanerTest, ATrashSpeltOddlyIsTheOneEmptied) {
    const std::string h = sandbox.home();
    const std::string spellings[] = {
        h + "/.local//share",
        h + "/./.local/./share",
        h + "/new/../.local/share",
        h + "/.local/share/",
    };
    for (const std::string& dataHome : spellings) {
        SCOPED_TRACE(dataHome);
        ScopedEnvironmentVariable data("XDG_DATA_HOME", dataHome);
        Cleaner odd(Layout::current());
        const int64_t bytes = sizedFile(downloads("item.bin"), 30'000);
        CleanupOutcome moved = odd.run({PlanAction::trash(urls({downloads("item.bin")}))}, token, true, {});
        EXPECT_EQ(moved.itemsRemoved, 1);
        EXPECT_TRUE(exists(sandbox.trash() + "/files/item.bin"));
        EXPECT_GE(odd.trashBytes(), bytes);

        CleanupOutcome emptied = odd.emptyTrash(token);
        EXPECT_TRUE(emptied.failures.empty());
        EXPECT_EQ(emptied.itemsRemoved, 1);
        EXPECT_FALSE(exists(sandbox.trash() + "/files/item.bin"));
        EXPECT_FALSE(exists(sandbox.trash() + "/info/item.bin.trashinfo"));
        EXPECT_FALSE(exists(h + "/new"));
    }
}

TEST_F(CleanerTest, EmptyingTheTrashTakesEachItemWithItsInfo) {
    EXPECT_EQ(cleaner.trashBytes(), 0);
    CleanupOutcome nothing;
    nothing.emptiedFolders = {sandbox.trash()};
    EXPECT_EQ(cleaner.emptyTrash(token), nothing);

    sizedFile(downloads("album/a.jpg"), 70'000);
    sizedFile(downloads("album/b.jpg"), 30'000);
    sizedFile(downloads("movie.mp4"), 200'000);
    ASSERT_EQ(run({PlanAction::trash(urls({downloads("album"), downloads("movie.mp4")}))}, true).itemsRemoved, 2);
    writeTestFile(sandbox.trash() + "/info/lost.trashinfo", "[Trash Info]\nPath=/lost\n");
    const int64_t inTrash = measureDirectory(sandbox.trash() + "/files") +
                            measureDirectory(sandbox.trash() + "/info");
    EXPECT_GT(inTrash, 300'000);
    EXPECT_EQ(cleaner.trashBytes(), inTrash);

    CleanupOutcome outcome = cleaner.emptyTrash(token);
    EXPECT_EQ(outcome.itemsRemoved, 3);  // two items and an info file left without its item
    EXPECT_EQ(outcome.bytesFreed, inTrash);
    EXPECT_TRUE(outcome.failures.empty());
    EXPECT_TRUE(fs::is_empty(sandbox.trash() + "/files"));
    EXPECT_TRUE(fs::is_empty(sandbox.trash() + "/info"));
    EXPECT_EQ(cleaner.trashBytes(), 0);

    // The catalogue's Trash row empties it the same way.
    writeTestFile(downloads("again"), "again");
    run({PlanAction::trash(urls({downloads("again")}))}, true);
    outcome = run({PlanAction::deleteContents(urls({sandbox.trash()}))}, true);
    EXPECT_EQ(outcome.itemsRemoved, 1);
    EXPECT_TRUE(fs::is_empty(sandbox.trash() + "/info"));
}

}  // namespace
