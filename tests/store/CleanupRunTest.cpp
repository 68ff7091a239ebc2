// The cleanup run: progress, outcome, the measurement two seconds later,
// stopping, closing the sheet in each phase, and one run at a time.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "store/StoreFixture.h"

namespace spanwell::testing {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

// Two builders every test here leans on: a store already at the confirming step with both large
// files staged, and a copy of the scan's volume with only its free bytes changed. Tests assign
// that volume to bootVolume before and after a run, and the run reports the difference as space
// freed on disk.
class CleanupRun : public StoreFixture {
protected:
    // A store showing cleanupScan() with both large files staged from their screen.
    std::shared_ptr<OstrelStore> stagedStore() {
        auto store = makeStore();
        store->applyScan(cleanupScan(), true);
        store->selectedLargeFiles.set({FileURL(home + "/Downloads/big.iso"), FileURL(home + "/Movies/film.mov")});
        store->screen.set(Screen::largeFiles);
        // The screen is set before prepareCleanup because staging reads the selection of the
        // screen on show; staged from another screen, this selection would stage nothing.
        store->prepareCleanup();
        return store;
    }

    // Keeps every other field of the scan's volume, so two calls differ only in free bytes and
    // that difference is the whole measured change.
    VolumeInfo volumeWithFree(int64_t free) const {
        VolumeInfo volume = cleanupScan().volume;
        volume.free = free;
        return volume;
    }
};

TEST_F(CleanupRun, ARunShowsItsProgressThenItsOutcomeAndTwoSecondsLaterWhatItFreedOnDisk) {
    // This figure is recorded when the run starts (checked below); the freed-on-disk figure is
    // measured against it.
    bootVolume = volumeWithFree(600'000'000);
    auto store = stagedStore();
    watchCleanup(*store);
    watchCleanupProgress(*store);
    take();
    // Everything up to the log line happens at once, before any queue runs.
    // pending_bytes=7000000000 is big.iso's 5,000,000,000 plus film.mov's 2,000,000,000, staged as
    // one trash action, hence action_count=1.
    store->startCleanup(true);
    EXPECT_EQ(take(), (Lines{"phase running", "stage Preparing\u2026",
                             "event cleanup_started use_trash=true action_count=1 pending_bytes=7000000000",
                             "log info Cleanup started: 1 actions, trash=true"}));
    EXPECT_EQ(store->freeBeforeCleanup.get(), std::optional<int64_t>(600'000'000));
    // The cleaner is not run here, only handed to the worker queue; the next check shows it waits
    // there at userInitiated priority.
    main.runPending();
    EXPECT_EQ(workers.pendingPriorities(), std::deque<Priority>{Priority::userInitiated});
    workers.runAll();
    // Changed after the cleaner has run but before the main queue takes its result, so only the
    // later measurement sees 700,000,000: 700,000,000 − 600,000,000 gives the 100,000,000 freed on
    // disk.
    bootVolume = volumeWithFree(700'000'000);
    main.runPending();
    EXPECT_EQ(take(), (Lines{
                          "clean trash=true",
                          "stage Moving big.iso to the Trash\u2026",
                          "progress 0.5",
                          "stage Moving film.mov to the Trash\u2026",
                          "progress 1",
                          "stage Finished",
                          "outcome items=2 bytes=2000 failures=[] cancelled=false",
                          "phase finished",
                          "finished from the sheet to the Trash items=2 bytes=2000 failures=[] cancelled=false",
                      }));
    ASSERT_EQ(cleanups.size(), 1u);
    // The cleaner was called exactly once, with the token the store keeps for this run, which is
    // what a stop later acts on.
    EXPECT_EQ(cleanups[0].token, store->cleanupToken->get());
    // At 1999 ms nothing is measured yet; the measurement comes at exactly 2000 ms, which is also
    // the duration_ms the event reports on this fake clock.
    main.advance(1999ms);
    EXPECT_TRUE(take().empty());
    main.advance(1ms);
    settle();
    EXPECT_EQ(take(), (Lines{
                          "measure trash",
                          "freed on disk 100000000",
                          "event cleanup_completed items_removed=2 bytes_freed=2000 freed_on_disk=100000000 "
                          "use_trash=true failure_count=0 needs_admin=false duration_ms=2000",
                          "log info Cleanup finished: 2 items, 2000 bytes freed failure_count=0 needs_admin=false",
                          "measure trash",
                          "save 3 files",
                      }));
    // Once measured, the removed files leave the scan and the scan's volume takes the new free
    // figure.
    EXPECT_TRUE(store->scan->largeFiles.empty());
    EXPECT_EQ(store->scan->volume.free, 700'000'000);
    EXPECT_EQ(store->cleanupPhase.get(), std::optional<CleanupPhase>(CleanupPhase::finished));
    EXPECT_TRUE(store->cleanupTask->value().isFinished());
}

TEST_F(CleanupRun, WhatTheRunReportsDependsOnHowItWent) {
    struct Case {
        const char* name;
        bool useTrash;
        CleanupOutcome outcome;
        int64_t freeAfter;
        Lines report;
    };
    // Outcome fields in order: bytes, items, failures, needs-admin, cancelled. First case:
    // 600,000,500 − 600,000,000 = 500 freed on disk, and one failure turns the log line into a
    // warning. Second case: 500,000,000 − 600,000,000 is negative and is reported as 0.
    const std::vector<Case> cases{
        {"failures raise the line to a warning", false, {500, 1, {"Local snapshots need administrator rights"}, true, false},
         600'000'500,
         {"event cleanup_completed items_removed=1 bytes_freed=500 freed_on_disk=500 use_trash=false failure_count=1 "
          "needs_admin=true duration_ms=2000",
          "log warn Cleanup finished: 1 items, 500 bytes freed failure_count=1 needs_admin=true"}},
        {"a disk that filled meanwhile frees nothing, never less", true, {2000, 2, {}, false, false}, 500'000'000,
         {"event cleanup_completed items_removed=2 bytes_freed=2000 freed_on_disk=0 use_trash=true failure_count=0 "
          "needs_admin=false duration_ms=2000",
          "log info Cleanup finished: 2 items, 2000 bytes freed failure_count=0 needs_admin=false"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the cleaner's work with the case's fixed outcome, whatever actions, token or
        // trash choice it is given.
        cleanupScript = [&](const std::vector<PlanAction>&, const CleanupToken&, bool, const Cleaner::Progress&) {
            return c.outcome;
        };
        bootVolume = volumeWithFree(600'000'000);
        auto store = stagedStore();
        store->startCleanup(c.useTrash);
        settle();
        // Set after the run has settled and before the wait ends, so only the delayed measurement
        // reads it.
        bootVolume = volumeWithFree(c.freeAfter);
        take();
        main.advance(2s);
        Lines lines;
        // Only event and log lines are compared; the other lines of the measurement are the same
        // in every case.
        for (const std::string& line : take())
            if (line.starts_with("event") || line.starts_with("log")) lines.push_back(line);
        EXPECT_EQ(lines, c.report);
        // Same clamp as the report: max(0, freeAfter − 600,000,000), giving 500 and then 0.
        EXPECT_EQ(store->lastFreedOnDisk.get(), std::optional<int64_t>(std::max<int64_t>(0, c.freeAfter - 600'000'000)));
    }
}

TEST_F(CleanupRun, AStopEndsTheRunBeforeItsNextItemAndTheRunCompletesCancelled) {
    auto store = makeStore();
    store->applyScan(cleanupScan(), true);
    std::vector<PlanAction> tenItems;
    // Ten trash actions of one file each, so the cleaner takes ten steps and a stop can land
    // between any two of them.
    for (int i = 0; i < 10; ++i) tenItems.push_back(PlanAction::trash({FileURL(home + "/f" + std::to_string(i))}));
    store->stagedActions.set(tenItems);
    // Called after each cleaner step with its zero-based index; index 2 is the third item, so
    // items four to ten never go.
    afterCleanupStep = [&](size_t step) {
        // Pressed twice while the third item goes: the second press changes nothing.
        if (step != 2) return;
        store->stopCleanup();
        store->stopCleanup();
    };
    // Started before watching; the take below discards anything emitted before the watch, so only
    // the run's own lines are compared.
    store->startCleanup(false);
    watchCleanup(*store);
    take();
    settle();
    // Each press logs its own cleanup_stopped event, but the outcome counts only the three items
    // already gone: items=3, bytes=3000.
    EXPECT_EQ(take(), (Lines{"clean trash=false", "event cleanup_stopped", "event cleanup_stopped",
                             "outcome items=3 bytes=3000 failures=[] cancelled=true", "phase finished",
                             "finished from the sheet deleting items=3 bytes=3000 failures=[] cancelled=true"}));
    // A stopped run ends on "Stopped", not on the "Finished" a complete run shows.
    EXPECT_EQ(store->cleanupStage.get(), "Stopped");
    // A cancelled run still gets its measurement two seconds later, reporting the three items it
    // did remove.
    main.advance(2s);
    settle();
    const Lines later = take();
    EXPECT_TRUE(std::any_of(later.begin(), later.end(), [](const std::string& line) {
        return line.starts_with("event cleanup_completed items_removed=3 bytes_freed=3000 ");
    })) << ::testing::PrintToString(later);
}

TEST_F(CleanupRun, ClosingTheSheetInEachPhaseKeepsTheModelInLineWithWhatWasRemoved) {
    struct Case {
        const char* name;
        // How far the run has come when the sheet is closed.
        std::function<void()> reach;
        bool started;
        Lines closing;
        bool pruned;
        std::optional<CleanupOutcome> shownOutcome;
    };
    // The outcome the fake cleaner gives for both staged large files; removedItems lists the paths
    // that must leave the model once the run is done.
    CleanupOutcome both{2000, 2, {}, false, false};
    both.removedItems = {home + "/Downloads/big.iso", home + "/Movies/film.mov"};
    // Case 1 never starts a run. Case 2 only hands the cleaner to the worker, so closing stops its
    // token first. Case 3 closes while the measurement is pending, and that measurement still
    // follows the close. Case 4 closes after everything, so closing adds only its event and the
    // phase change.
    const std::vector<Case> cases{
        {"confirming", [] {}, false,
         {"event cleanup_sheet_closed phase=confirming", "phase none"}, false, std::nullopt},
        // The cleaner finds its token stopped before the first item: nothing
        // went, so nothing leaves the model (the saved scan is written as it is).
        {"running, before the cleaner began", [this] { main.runPending(); }, true,
         {"event cleanup_sheet_closed phase=running", "phase none", "clean trash=true", "measure trash",
          "save 3 files"},
         false, std::nullopt},
        {"during the two-second wait", [this] { settle(); }, true,
         {"event cleanup_sheet_closed phase=finished", "phase none", "measure trash", "save 3 files"}, true, both},
        {"after the measurement", [this] {
             settle();
             main.advance(2s);
             settle();
         },
         true, {"event cleanup_sheet_closed phase=finished", "phase none"}, true, both},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture outlives each case, so earlier cleaner calls are cleared for the single-call
        // check below.
        cleanups.clear();
        auto store = stagedStore();
        if (c.started) store->startCleanup(true);
        c.reach();
        watchCleanup(*store);
        take();
        store->closeCleanupSheet();
        settle();
        // Waiting two seconds after closing shows whether a pending measurement still comes; any
        // that does appears in the compared lines.
        main.advance(2s);
        settle();
        EXPECT_EQ(take(), c.closing);
        // A finished run's outcome stays shown after closing; a run closed before its cleaner
        // returned leaves none.
        EXPECT_EQ(store->lastOutcome.get(), c.shownOutcome);
        // Progress returns to 0 whatever phase the sheet was closed in.
        EXPECT_EQ(store->cleanupProgress.get(), 0);
        EXPECT_EQ(store->scan->largeFiles.empty(), c.pruned);
        if (!c.pruned) {
            EXPECT_EQ(store->scan->largeFiles.size(), 2u);
        }
        if (c.started) {
            ASSERT_EQ(cleanups.size(), 1u);
            // Even a run that had already finished ends with its token stopped and its task
            // cancelled.
            EXPECT_TRUE(cleanups[0].token == store->cleanupToken->get() && store->cleanupToken.get()->isStopped());
            EXPECT_TRUE(store->cleanupTask->value().isCancelled());
        }
        EXPECT_FALSE(store->isCleanupWorking());
    }
}

// Closing when no phase is set emits nothing, yet it still stops the token and cancels the task of
// the run already started.
TEST_F(CleanupRun, ClosingWithNoSheetStillStopsAndCancelsWhatIsThere) {
    auto store = stagedStore();
    store->startCleanup(true);
    store->cleanupPhase.set(std::nullopt);
    take();
    store->closeCleanupSheet();
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(store->cleanupToken.get()->isStopped());
    EXPECT_TRUE(store->cleanupTask->value().isCancelled());
}

TEST_F(CleanupRun, NoSecondCleanupStartsWhileACleanersWorkerHasNotReturned) {
    auto store = stagedStore();
    store->applyScan(cleanupScan(), true);
    store->startCleanup(true);
    const std::shared_ptr<CleanupToken> token = store->cleanupToken.get();
    const std::optional<TaskHandle> task = store->cleanupTask.get();
    // The first cleaner is queued on a worker but not run, so its worker has not returned through
    // the rest of this block.
    main.runPending();
    take();
    // The sheet is closed while the cleaner works, and a new run is asked for at once.
    store->closeCleanupSheet();
    store->prepareCleanup();
    // Discards the lines from closing and preparing, so the check below covers only the start and
    // the auto-clean attempt.
    take();
    store->startCleanup(false);
    store->runAutoClean(true);
    // Neither attempt emits anything or replaces the first run's token or task; the phase stays at
    // confirming, as the prepare call left it.
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(store->cleanupToken.get(), token);
    EXPECT_EQ(store->cleanupTask.get(), task);
    EXPECT_EQ(store->cleanupPhase.get(), std::optional<CleanupPhase>(CleanupPhase::confirming));
    EXPECT_TRUE(store->isCleanupWorking());

    // runNext completes the first cleaner on its worker; runPending then takes its return on the
    // main queue, which is what clears isCleanupWorking.
    workers.runNext();  // the first cleaner returns
    main.runPending();
    EXPECT_FALSE(store->isCleanupWorking());
    store->startCleanup(false);
    EXPECT_NE(store->cleanupToken.get(), token);
    settle();
    ASSERT_EQ(cleanups.size(), 2u);
    // The second cleaner is given the trash choice of this start, false.
    EXPECT_FALSE(cleanups[1].useTrash);
    EXPECT_FALSE(store->cleanupToken.get()->isStopped());
}

TEST_F(CleanupRun, ARunStartedDuringTheWaitOfAnotherLeavesItsOwnMeasurementToIt) {
    bootVolume = volumeWithFree(600'000'000);
    auto store = stagedStore();
    store->startCleanup(true);
    // After this the first run's cleaner has returned, but its two-second measurement is still
    // pending.
    settle();
    // The first run waits its two seconds; the space is already freed when the second starts.
    bootVolume = volumeWithFree(650'000'000);
    // Gives auto-clean one plan line to stage, so it can start a run at once.
    store->plan.set({{UUID::random(), "Caches", "", 10, CleanupRisk::safe,
                      PlanAction::deleteContents({FileURL(home + "/.cache")})}});
    // The second run records 650,000,000 as its own starting figure, while the first keeps its
    // 600,000,000.
    store->runAutoClean(false);
    EXPECT_EQ(store->freeBeforeCleanup.get(), std::optional<int64_t>(650'000'000));
    watchCleanup(*store);
    take();
    // The first run measures against its own figure: 650,000,000 − 600,000,000 = 50,000,000 freed
    // on disk.
    main.advance(2s);
    const Lines lines = take();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(std::find(lines.begin(), lines.end(),
                          "event cleanup_completed items_removed=2 bytes_freed=2000 freed_on_disk=50000000 "
                          "use_trash=true failure_count=0 needs_admin=false duration_ms=2000") != lines.end())
        << ::testing::PrintToString(lines);
    // The second run's figure is not the first run's to set.
    EXPECT_FALSE(store->lastFreedOnDisk.get());
}

TEST_F(CleanupRun, TheCleanerIsGivenEachStagedItemAsItWasListed) {
    auto store = makeStore();
    ScanResult shown = cleanupScan();
    // Set on the scan as shown, so the staged item can be checked to carry them through.
    shown.largeFiles[0].device = 5;
    shown.largeFiles[0].inode = 9;
    shown.largeFiles[0].modified = Date{50};
    store->applyScan(shown, true);
    // Three copies of 10,000,000 bytes with moved modification dates: copies[0] is the newest
    // (300) and is the one kept, so copies 1 and 2 are staged, each naming copies[0] as its
    // keeper.
    DuplicateGroup photos = group("a", 10'000'000, 3);
    for (DuplicateCopy& copy : photos.copies) copy.url = FileURL(home + copy.url.path);
    photos.copies[0].modified = Date{300};
    photos.copies[1].modified = Date{200};
    photos.copies[2].modified = Date{100};
    store->duplicates.set({photos});
    store->screen.set(Screen::duplicates);
    store->prepareCleanup();
    // Meanwhile another run took the keeper, and the group with it.
    store->duplicates.set({});
    store->startCleanup(false);
    settle();
    ASSERT_EQ(cleanups.size(), 1u);
    // Builds the listing the cleaner should get for a copy: its path, a regular file, 10,000,000
    // bytes and its modified date, with the other fields unknown.
    const auto copy = [](const DuplicateCopy& listed) {
        return ListedItem{listed.url.path, S_IFREG, std::nullopt, std::nullopt, 10'000'000, std::nullopt, listed.modified,
                          std::nullopt};
    };
    EXPECT_EQ(cleanups[0].items, (std::vector<StagedItem>{
                                     {copy(photos.copies[1]), copy(photos.copies[0]), true, {}},
                                     {copy(photos.copies[2]), copy(photos.copies[0]), true, {}},
                                 }));

    // Actions staged by other means are listed by the scan of the moment.
    const std::string big = home + "/Downloads/big.iso";
    // Actions set directly: big.iso is in the scan, the second path lies under home but is not
    // listed, and the third lies outside the scanned folders.
    store->stagedActions.set({PlanAction::trash({FileURL(big), FileURL(home + "/unlisted"), FileURL("/elsewhere")})});
    // Lets the first run's measurement end before the second start, so the second cleaner call is
    // the only new one.
    main.advance(2s);
    settle();
    store->startCleanup(false);
    settle();
    ASSERT_EQ(cleanups.size(), 2u);
    StagedItem unlisted, elsewhere;
    unlisted.listed.path = home + "/unlisted";
    unlisted.refusal = "not listed by the scan";
    elsewhere.listed.path = "/elsewhere";
    elsewhere.refusal = "outside the scanned folders";
    // big.iso takes the scan's device 5, inode 9, 5,000,000,000 bytes and Date{50}; the two
    // unknown paths carry only their path and the reason they are refused.
    EXPECT_EQ(cleanups[1].items,
              (std::vector<StagedItem>{
                  {ListedItem{big, S_IFREG, 5, 9, std::nullopt, 5'000'000'000, Date{50}, std::nullopt}, std::nullopt, false, {}},
                  unlisted,
                  elsewhere,
              }));
}

}  // namespace
}  // namespace spanwell::testing
