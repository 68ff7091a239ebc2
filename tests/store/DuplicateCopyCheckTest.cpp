// A duplicate copy goes only while it and its keeper are still the files the
// search recorded, checked right before its step.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "model/Formatters.h"
#include "services/Cleaner.h"
#include "services/DuplicateFinder.h"
#include "store/StagedItems.h"
#include "support/CleanupFixtures.h"
#include "support/FileFixtures.h"

namespace spanwell::testing {
namespace {

namespace fs = std::filesystem;
using Report = std::pair<std::string, double>;

// Every file identical() writes has this length, and recorded() lists the same length, so a copy
// grown by one byte no longer matches its record.
constexpr int64_t size = 6'000'000;
// The keeper is dated 500 seconds after the copy, so it is the newer of the two; findDuplicates in
// the second test puts it first in its group.
constexpr double keeperTime = 1'700'000'500;
constexpr double copyTime = 1'700'000'000;

// A change made to a copy and its kept copy, and whether the copy still goes after it.
struct ChangeCase {
    // Passed to SCOPED_TRACE and built into the case's file names, so each case writes its files
    // at paths of their own.
    const char* name;
    // Runs after both files are written as the search saw them and before the cleaner runs.
    std::function<void(const std::string& copy, const std::string& keeper)> change;
    // When true, the case expects one item removed and no failures; when false, none removed and
    // exactly one failure.
    bool passes;
};

// Each test gets its own sandbox home. The token is a member so a report callback can stop a run,
// and reports gathers every progress line of the latest run.
class DuplicateCopyCheckTest : public ::testing::Test {
protected:
    // documents("") gives the Documents folder itself, which the first test removes whole between
    // cases.
    std::string documents(const std::string& name) const { return sandbox.home() + "/Documents/" + name; }

    // An identical file of `size` bytes at `path`, dated `unixTime`.
    static void identical(const std::string& path, double unixTime) {
        // The one mark is the byte 'r' at offset 7; rewriteKeepingTimes writes at that offset too,
        // so writing 'r' again leaves the contents as they were and 'x' changes them.
        testing::sparseFile(path, size, {{7, 'r'}}, unixTime);
    }

    // The listing a search would have stored: a regular file of `size` bytes with the given date.
    // Every other field keeps its default, so these records carry no status change time.
    static ListedItem recorded(const std::string& path, double unixTime) {
        ListedItem listed;
        listed.path = path;
        listed.kind = S_IFREG;
        listed.length = size;
        listed.modified = Date::fromUnix(unixTime);
        return listed;
    }

    // The staged item of `copy` with `keeper`, as the search recorded them.
    static StagedItem checkOf(const std::string& copy, const std::string& keeper) {
        // The keeper is recorded with keeperTime and the copy with copyTime. The third field is
        // true here, and false for the keeper's own plain entry in
        // AKeeperRemovedEarlierInTheSameRunKeepsItsCopy. The last field is left empty.
        return {recorded(copy, copyTime), recorded(keeper, keeperTime), true, {}};
    }

    // Clearing reports first means assertions see only this run. Each progress line is stored
    // before it goes to `hear`, so a listener can act on it mid-run, as
    // CheckedStepsReportAndStopAsOneRun does by stopping the token.
    CleanupOutcome run(const std::vector<PlanAction>& actions, const std::vector<StagedItem>& checks,
                       bool useTrash = false, std::function<void(const Report&)> hear = {}) {
        reports.clear();
        // The callback captures by reference and is only used for the length of this call.
        return cleaner.run(actions, checks, token, useTrash, [&](const std::string& line, double fraction) {
            reports.emplace_back(line, fraction);
            if (hear) hear(reports.back());
        });
    }

    HomeSandbox sandbox;
    Cleaner cleaner{Layout::current()};
    CleanupToken token;
    std::vector<Report> reports;
};

TEST_F(DuplicateCopyCheckTest, ACopyPassesOnlyWhileItAndItsKeeperAreAsRecorded) {
    // The first case must pass. Each other case alters one thing the check compares: the copy's
    // date, length or kind, the keeper's date or existence, or a link where a file or folder was.
    const std::vector<ChangeCase> cases{
        {"both unchanged", [](const std::string&, const std::string&) {}, true},
        {"the copy written since", [](const std::string& copy, const std::string&) { identical(copy, copyTime + 60); }, false},
        {"the copy grown", [](const std::string& copy, const std::string&) { testing::sparseFile(copy, size + 1, {}, copyTime); },
         false},
        {"the keeper written since", [](const std::string&, const std::string& keeper) { identical(keeper, keeperTime + 1); },
         false},
        {"the keeper gone", [](const std::string&, const std::string& keeper) { fs::remove(keeper); }, false},
        {"the keeper now a link to an identical file",
         [](const std::string&, const std::string& keeper) {
             // The link leads to a file with the same contents and date, so only the link itself
             // separates this case from "both unchanged".
             identical(keeper + ".real", keeperTime);
             fs::remove(keeper);
             fs::create_symlink(keeper + ".real", keeper);
         },
         false},
        {"a folder above the copy swapped for a link",
         [this](const std::string& copy, const std::string&) {
             // The copy's path still reaches the same file after the swap, but through a link in a
             // folder above it, and the case expects a refusal.
             const std::string folder = fs::path(copy).parent_path();
             fs::rename(folder, sandbox / "moved");
             fs::create_symlink(sandbox / "moved", folder);
         },
         false},
        {"the copy now a folder",
         [](const std::string& copy, const std::string&) {
             // Same path, but now a directory instead of a regular file.
             fs::remove(copy);
             fs::create_directory(copy);
         },
         false},
    };
    // Every case starts from freshly written files, applies its change, then runs one trash action
    // guarded by one check.
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string copy = documents(std::string("old/") + c.name + ".pdf");
        const std::string keeper = documents(std::string(c.name) + ".pdf");
        identical(copy, copyTime);
        identical(keeper, keeperTime);
        c.change(copy, keeper);
        // useTrash stays false, so a passing copy is deleted rather than moved to the sandbox
        // trash.
        const CleanupOutcome outcome = run({PlanAction::trash({FileURL(copy)})}, {checkOf(copy, keeper)});
        EXPECT_EQ(outcome.itemsRemoved, c.passes ? 1 : 0);
        EXPECT_EQ(outcome.failures.size(), c.passes ? 0u : 1u);
        if (c.passes) {
            // existsNoFollow tests the path itself without following links.
            EXPECT_FALSE(existsNoFollow(copy));
        }
        // Clears both files and any folders a case made, so the next case starts empty.
        testing::removeTree(documents(""));
        // Runs for every case, though only the folder-swap case creates "moved".
        testing::removeTree(sandbox / "moved");
    }
    // A check with no keeper recorded: the copy must be refused with the same "gone or changed"
    // message and left on disk.
    StagedItem withoutKeeper = checkOf(documents("a.pdf"), documents("b.pdf"));
    identical(documents("a.pdf"), copyTime);
    // The keeper is reset after the file is written, so only the missing record can cause the
    // refusal.
    withoutKeeper.keeper.reset();
    EXPECT_EQ(run({PlanAction::trash({FileURL(documents("a.pdf"))})}, {withoutKeeper}).failures,
              std::vector<std::string>{displayPath(FileURL(documents("a.pdf"))) +
                                       " \u2014 the copy kept of it is gone or changed"});
    EXPECT_TRUE(existsNoFollow(documents("a.pdf")));
}

// Gives the file at `path` the byte `mark` where identical() marks it,
// writing in place and giving back its modification time to the nanosecond
// (as `touch -r` or a tag editor does): its size, inode and dates stay as they
// were, but for the status change time, which no one can set. Written again
// until that time moved on, since the clock that sets it is coarse.
void rewriteKeepingTimes(const std::string& path, char mark) {
    struct stat before;
    // The size, inode and times read here are the baseline for the asserts at the end.
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct stat after;
    do {
        // One byte at offset 7 only, so the size never changes.
        ASSERT_EQ(::pwrite(fd, &mark, 1, 7), 1);
        // Setting atime and mtime back to the values read before undoes what the write did to
        // them. ctime is updated regardless.
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::futimens(fd, times), 0);
        // Writing again until ctime differs ensures the case really changes the status time, even
        // when the clock that sets it hasn't ticked between calls.
        ASSERT_EQ(::fstat(fd, &after), 0);
    } while (after.st_ctim.tv_sec == before.st_ctim.tv_sec && after.st_ctim.tv_nsec == before.st_ctim.tv_nsec);
    ::close(fd);
    // These asserts prove that only the contents and ctime changed, so any refusal can come from
    // those alone.
    ASSERT_EQ(after.st_ino, before.st_ino);
    ASSERT_EQ(after.st_size, before.st_size);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
}

// Changes the file's status, not its contents: its mode is set again until
// the status change time moved on.
void touchStatus(const std::string& path) {
    struct stat before, after;
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    do {
        // Masking with 07777 keeps just the permission bits, so chmod sets the mode to what it
        // already is and only ctime moves.
        ASSERT_EQ(::chmod(path.c_str(), before.st_mode & 07777), 0);
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
    } while (after.st_ctim.tv_sec == before.st_ctim.tv_sec && after.st_ctim.tv_nsec == before.st_ctim.tv_nsec);
}

// After the search, a copy or its kept copy rewritten with other bytes of
// its size and its old modification time: the copy no longer holds what is
// kept, and must stay. A status changed with the same contents lets it go.
TEST_F(DuplicateCopyCheckTest, ACopyGoesOnlyWhileItHoldsTheKeptContentsWhateverItsDatesSay) {
    // Three cases must pass: no change, a rewrite with the same byte, and a mode reset. In each,
    // the contents still match, whatever the status time says.
    const std::vector<ChangeCase> cases{
        {"both unchanged", [](const std::string&, const std::string&) {}, true},
        {"the keeper rewritten, its time given back",
         [](const std::string&, const std::string& keeper) { rewriteKeepingTimes(keeper, 'x'); }, false},
        {"the copy rewritten, its time given back",
         [](const std::string& copy, const std::string&) { rewriteKeepingTimes(copy, 'x'); }, false},
        {"the keeper rewritten with its own bytes",
         [](const std::string&, const std::string& keeper) { rewriteKeepingTimes(keeper, 'r'); }, true},
        {"the copy's mode set again", [](const std::string& copy, const std::string&) { touchStatus(copy); }, true},
    };
    const Layout layout = Layout::current();
    // The scan is empty. Every item staged here comes from the duplicate groups.
    const ScanResult scan = ScanResult::empty();
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = documents(c.name);
        const std::string copy = folder + "/old/song.flac";
        const std::string keeper = folder + "/song.flac";
        identical(copy, copyTime);
        identical(keeper, keeperTime);
        // The search runs over the case's own folder only, so it finds exactly this pair.
        const std::vector<DuplicateGroup> groups = findDuplicates({FileURL(folder)}, {}, {}, layout);
        ASSERT_EQ(groups.size(), 1u);
        // The keeper comes first because it is the newer file.
        ASSERT_EQ(groups[0].copies[0].url.path, keeper);
        // Each copy carries the status change time its contents were read at.
        for (const DuplicateCopy& found : groups[0].copies) {
            struct stat status;
            ASSERT_EQ(::stat(found.url.path.c_str(), &status), 0);
            // Nanoseconds since the epoch. For example, a ctime of 1'700'000'000 s and 5 ns gives
            // 1'700'000'000'000'000'005. The int64_t{} makes the multiplication 64-bit whatever
            // type tv_sec has.
            EXPECT_EQ(found.statusChanged, int64_t{status.st_ctim.tv_sec} * 1'000'000'000 + status.st_ctim.tv_nsec);
        }
        // With a keeper and one other copy, the removable URLs are just the copy.
        const std::vector<PlanAction> actions{PlanAction::trash(groups[0].removableURLs())};
        // The items are staged before the change, so they record the files as the search found
        // them.
        const std::vector<StagedItem> staged = stagedItems(actions, StagingSources{scan, groups, layout, {}, {}});

        c.change(copy, keeper);
        const CleanupOutcome outcome = run(actions, staged);
        EXPECT_EQ(outcome.itemsRemoved, c.passes ? 1 : 0);
        EXPECT_EQ(existsNoFollow(copy), !c.passes);
        if (!c.passes) {
            // This message differs from the "gone or changed" one that the first test's changes
            // produce.
            EXPECT_EQ(outcome.failures, std::vector<std::string>{displayPath(FileURL(copy)) +
                                                                 " \u2014 no longer the same as the copy kept of it"});
        }
    }
}

// A copy recorded without the status change times (by an older search) is
// not vouched for by its dates: its contents are compared with the kept copy's.
TEST_F(DuplicateCopyCheckTest, ACopyRecordedWithoutStatusTimesIsComparedAgain) {
    const std::string keeper = documents("report.pdf");
    const std::string copy = documents("old/report.pdf");
    identical(keeper, keeperTime);
    identical(copy, copyTime);
    // The keeper gets new contents but keeps its size and dates. Since checkOf records no status
    // times, only a comparison of contents can catch this.
    rewriteKeepingTimes(keeper, 'x');
    const CleanupOutcome outcome = run({PlanAction::trash({FileURL(copy)})}, {checkOf(copy, keeper)});
    EXPECT_EQ(outcome.itemsRemoved, 0);
    EXPECT_TRUE(existsNoFollow(copy));
    EXPECT_EQ(outcome.failures.size(), 1u);
}

TEST_F(DuplicateCopyCheckTest, OnlyTheExtraCopiesOfTrashActionsAreStagedAsCopies) {
    const std::string h = sandbox.home();
    // The field 7 reappears as the third field of the ListedItem that copyItem builds below.
    const auto copyOf = [](const std::string& path, double seconds, bool keeper, uint64_t inode) {
        return DuplicateCopy{FileURL(path), Date{seconds}, keeper, 7, inode};
    };
    // "a" has a keeper at /k; "b" has none. /c/a.bin and /d/b.bin are each group's removable copy.
    DuplicateGroup group{"a", "a.bin", size, {copyOf(h + "/k/a.bin", 30, true, 11), copyOf(h + "/c/a.bin", 20, false, 12)}};
    DuplicateGroup keeperless{
        "b", "b.bin", size, {copyOf(h + "/c/b.bin", 20, false, 13), copyOf(h + "/d/b.bin", 10, false, 14)}};
    const ScanResult scan = ScanResult::empty();
    const std::vector<DuplicateGroup> groups{group, keeperless};
    const Layout layout = Layout::linux(h, sandbox / "system");
    // /c/a.bin appears in both actions. It is refused under deleteContents, because the empty scan
    // lists nothing, and staged under trash. Items follow the order of the actions and of their
    // URLs.
    const std::vector<StagedItem> items = stagedItems(
        {PlanAction::deleteContents({FileURL(h + "/c/a.bin")}),
         PlanAction::trash({FileURL(h + "/k/a.bin"), FileURL("/elsewhere"), FileURL(h + "/c/a.bin"), FileURL(h + "/d/b.bin")})},
        StagingSources{scan, groups, layout, {}, {}});
    const auto copyItem = [](const DuplicateCopy& copy) {
        // A staged copy's listing is built from its DuplicateCopy: path, regular file, 7, inode,
        // the group's size and the copy's date, with the two optional fields empty.
        ListedItem listed{copy.url.path, S_IFREG, 7, copy.inode, size, std::nullopt, copy.modified, std::nullopt};
        return listed;
    };
    const auto refused = [](const std::string& path, const char* reason) {
        StagedItem item;
        item.listed.path = path;
        item.refusal = reason;
        return item;
    };
    EXPECT_EQ(items, (std::vector<StagedItem>{
                         refused(h + "/c/a.bin", "not listed by the scan"),  // a folder to empty that nothing lists
                         refused(h + "/k/a.bin", "not listed by the scan"),  // a keeper is no copy to remove
                         refused("/elsewhere", "outside the scanned folders"),
                         {copyItem(group.copies[1]), copyItem(group.copies[0]), true, {}},
                         {copyItem(keeperless.copies[1]), std::nullopt, true, {}},
                     }));
}

TEST_F(DuplicateCopyCheckTest, ALinkOfTheKeepersFileIsNeverStaged) {
    const std::string h = sandbox.home();
    const auto copyOf = [](const std::string& path, bool keeper, uint64_t inode) {
        // Every copy has the same date, so the dates play no part in this test.
        return DuplicateCopy{FileURL(path), Date{20}, keeper, 7, inode};
    };
    // /k/a.bin and /l/a.bin are one file; /c/a.bin is another.
    const DuplicateGroup group{"a", "a.bin", size,
                               {copyOf(h + "/k/a.bin", true, 11), copyOf(h + "/l/a.bin", false, 11),
                                copyOf(h + "/c/a.bin", false, 12)}};
    const ScanResult scan = ScanResult::empty();
    const Layout layout = Layout::linux(h, sandbox / "system");
    // removableURLs leaves out the keeper and /l/a.bin, its link on inode 11. The second action
    // names /l/a.bin by hand, and it is refused.
    const std::vector<StagedItem> items =
        stagedItems({PlanAction::trash(group.removableURLs()), PlanAction::trash({FileURL(h + "/l/a.bin")})},
                    StagingSources{scan, {group}, layout, {}, {}});
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].listed.path, h + "/c/a.bin");
    // The one staged copy carries the keeper.
    EXPECT_TRUE(items[0].keeper);
    EXPECT_EQ(items[0].refusal, "");
    EXPECT_EQ(items[1].listed.path, h + "/l/a.bin");
    EXPECT_EQ(items[1].refusal, "not listed by the scan");
}

TEST_F(DuplicateCopyCheckTest, AKeeperRemovedEarlierInTheSameRunKeepsItsCopy) {
    const std::string keeper = documents("report.pdf");
    const std::string copy = documents("old/report.pdf");
    identical(keeper, keeperTime);
    identical(copy, copyTime);
    // The keeper goes first (picked by hand elsewhere): the copy is then the last one left.
    const CleanupOutcome outcome = run({PlanAction::trash({FileURL(keeper)}), PlanAction::trash({FileURL(copy)})},
                                       {{recorded(keeper, keeperTime), std::nullopt, false, {}}, checkOf(copy, keeper)});
    EXPECT_EQ(outcome.itemsRemoved, 1);
    EXPECT_EQ(outcome.failures, std::vector<std::string>{displayPath(FileURL(copy)) +
                                                         " \u2014 the copy kept of it is gone or changed"});
    EXPECT_FALSE(existsNoFollow(keeper));
    EXPECT_TRUE(existsNoFollow(copy));
    // The refused copy still reports "Removing" before its check. With two items the fractions are
    // 0 and 0.5.
    EXPECT_EQ(reports, (std::vector<Report>{{"Removing report.pdf\u2026", 0.0},
                                            {"Removing report.pdf\u2026", 0.5},
                                            {"Finished", 1.0}}));
}

TEST_F(DuplicateCopyCheckTest, CheckedStepsReportAndStopAsOneRun) {
    const std::string keeper = documents("keep.bin");
    identical(keeper, keeperTime);
    std::vector<std::string> copies;
    std::vector<FileURL> urls;
    std::vector<StagedItem> checks;
    for (const char* name : {"a.bin", "b.bin", "c.bin"}) {
        copies.push_back(documents(std::string("copies/") + name));
        identical(copies.back(), copyTime);
        urls.emplace_back(copies.back());
        checks.push_back(checkOf(copies.back(), keeper));
    }
    const std::string cache = sandbox.cache() + "/thing";
    // One 4096-byte entry in the cache folder, which deleteContents empties.
    sizedFile(cache, 4096);

    // The entries of a folder being emptied run among the checked copies.
    StagedItem cacheFolder;
    // The folder item lists only its path and directory kind.
    cacheFolder.listed.path = sandbox.cache();
    cacheFolder.listed.kind = S_IFDIR;
    checks.push_back(cacheFolder);
    CleanupOutcome outcome = run({PlanAction::deleteContents({FileURL(sandbox.cache())}), PlanAction::trash(urls)}, checks);
    // The four items are one cache entry and three copies. Fractions advance by a quarter each,
    // then "Finished" at 1.0.
    EXPECT_EQ(outcome.itemsRemoved, 4);
    EXPECT_TRUE(outcome.failures.empty());
    EXPECT_FALSE(outcome.cancelled);
    EXPECT_EQ(reports, (std::vector<Report>{{"Removing thing\u2026", 0.0},
                                            {"Removing a.bin\u2026", 0.25},
                                            {"Removing b.bin\u2026", 0.5},
                                            {"Removing c.bin\u2026", 0.75},
                                            {"Finished", 1.0}}));
    for (const std::string& copy : copies) EXPECT_FALSE(existsNoFollow(copy));

    // Stopped while the second item goes: the third stays.
    for (const std::string& copy : copies) identical(copy, copyTime);
    // Stopping while b.bin is reported still lets b.bin go. Only c.bin stays, and the reports are
    // a.bin, b.bin and "Stopped".
    outcome = run({PlanAction::trash(urls)}, checks, false, [&](const Report& report) {
        if (report.first == "Removing b.bin\u2026") token.stop();
    });
    EXPECT_EQ(outcome.itemsRemoved, 2);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(reports.back(), (Report{"Stopped", 1.0}));
    EXPECT_EQ(reports.size(), 3u);
    EXPECT_TRUE(existsNoFollow(copies[2]));
}

TEST_F(DuplicateCopyCheckTest, ACheckedCopyMovesToTheTrashWhenAskedTo) {
    const std::string keeper = documents("keep.bin");
    const std::string copy = documents("old/keep.bin");
    identical(keeper, keeperTime);
    identical(copy, copyTime);
    // useTrash is true, so the copy moves into the sandbox trash's files folder under its own
    // name, and the first report uses the Trash wording.
    const CleanupOutcome outcome = run({PlanAction::trash({FileURL(copy)})}, {checkOf(copy, keeper)}, true);
    EXPECT_EQ(outcome.itemsRemoved, 1);
    EXPECT_FALSE(existsNoFollow(copy));
    EXPECT_TRUE(existsNoFollow(sandbox.trash() + "/files/keep.bin"));
    EXPECT_EQ(reports.front(), (Report{"Moving keep.bin to the Trash\u2026", 0.0}));
}

}  // namespace
}  // namespace spanwell::testing
