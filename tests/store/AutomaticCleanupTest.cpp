// The automatic cleanup of the safe plan items, and emptying the Trash.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "store/StoreFixture.h"

namespace spanwell::testing {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

// Builds plan lines with fixed byte counts so the expected totals can be traced: three safe lines
// (developer 100, caches 200, snapshots 0) and one line to review (the Trash, 300).
class AutomaticCleanup : public StoreFixture {
protected:
    PlanItem line(std::string name, int64_t bytes, CleanupRisk risk, PlanAction action) const {
        // Each call makes a fresh random id, and the detail is always the name followed by "
        // detail".
        return {UUID::random(), name, name + " detail", bytes, risk, std::move(action)};
    }
    PlanItem developer() const {
        return line("Developer caches and derived data", 100, CleanupRisk::safe,
                    PlanAction::deleteContents({FileURL(home + "/.gradle/caches")}));
    }
    PlanItem caches() const {
        return line("Application and browser caches", 200, CleanupRisk::safe,
                    PlanAction::deleteContents({FileURL(home + "/.cache")}));
    }
    PlanItem snapshots() const {
        return line("Local Time Machine snapshots", 0, CleanupRisk::safe, PlanAction::thinSnapshots());
    }
    PlanItem trash() const {
        return line("Empty the Trash", 300, CleanupRisk::review,
                    PlanAction::deleteContents({FileURL(home + "/.local/share/Trash")}));
    }
};

TEST_F(AutomaticCleanup, TheSafeLinesRunWithoutConfirmationAndDeleteDirectly) {
    // safeLines picks the full plan or the Trash line alone, thin is passed to runAutoClean,
    // actions are the staged actions expected afterwards, rows the expected pending summary size,
    // and lines the transcript expected before the cleaner returns.
    struct Case {
        const char* name;
        bool safeLines;
        bool thin;
        Lines actions;
        size_t rows;
        Lines lines;
    };
    const std::string h = home;
    // pending_bytes=300 is developer 100 plus caches 200: the Trash's 300 is left out because it
    // is a line to review, and the snapshot line adds 0. The rows stay 3 whether or not thinning
    // is asked for.
    const std::vector<Case> cases{
        {"caches, no thinning", true, false,
         {"deleteContents " + h + "/.gradle/caches", "deleteContents " + h + "/.cache"}, 3,
         {"event auto_clean_started action_count=2 pending_bytes=300", "phase running",
          "event cleanup_started use_trash=false action_count=2 pending_bytes=300",
          "log info Cleanup started: 2 actions, trash=false"}},
        {"caches and thinning", true, true,
         {"deleteContents " + h + "/.gradle/caches", "deleteContents " + h + "/.cache", "thinSnapshots"}, 3,
         {"event auto_clean_started action_count=3 pending_bytes=300", "phase running",
          "event cleanup_started use_trash=false action_count=3 pending_bytes=300",
          "log info Cleanup started: 3 actions, trash=false"}},
        {"only lines to review, thinning", false, true, {"thinSnapshots"}, 0,
         {"event auto_clean_started action_count=1 pending_bytes=0", "phase running",
          "event cleanup_started use_trash=false action_count=1 pending_bytes=0",
          "log info Cleanup started: 1 actions, trash=false"}},
        {"only lines to review, no thinning", false, false, {"trash /earlier"}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = makeStore();
        if (c.safeLines) store->plan.set({developer(), caches(), snapshots(), trash()});
        else store->plan.set({trash()});
        // An action staged by an earlier run shows that a run replaces the staged list, while the
        // last case shows it kept when nothing runs.
        store->stagedActions.set({PlanAction::trash({FileURL("/earlier")})});
        // The outcome of an earlier run stays until this one's arrives.
        store->lastOutcome.set(CleanupOutcome{1, 1, {}, false, false});
        watchCleanup(*store);
        take();
        store->runAutoClean(c.thin);
        EXPECT_EQ(take(), c.lines);
        EXPECT_EQ(describe(store->stagedActions.get()), c.actions);
        EXPECT_EQ(store->pendingSummary->size(), c.rows);
        EXPECT_TRUE(store->lastOutcome.get());
        settle();
        if (c.lines.empty()) {
            EXPECT_TRUE(cleanups.empty());
            continue;
        }
        // The expected outcome assumes the fixture's cleaner counts 1000 bytes per staged action,
        // so three actions give items=3 bytes=3000.
        ASSERT_EQ(cleanups.size(), 1u);
        EXPECT_FALSE(cleanups[0].useTrash);
        EXPECT_EQ(take(), (Lines{"clean trash=false",
                                 "outcome items=" + std::to_string(c.actions.size()) + " bytes=" +
                                     std::to_string(1000 * c.actions.size()) + " failures=[] cancelled=false",
                                 "phase finished",
                                 "finished automatic deleting items=" + std::to_string(c.actions.size()) + " bytes=" +
                                     std::to_string(1000 * c.actions.size()) + " failures=[] cancelled=false"}));
        // Letting two seconds pass and clearing the transcript and the sent cleanups means the
        // next case starts from nothing, because both belong to the shared fixture.
        main.advance(2s);
        settle();
        take();
        cleanups.clear();
    }
}

// A safe line inside another (a developer cache within ~/.cache) is emptied
// with it, and the rows count its folder once.
TEST_F(AutomaticCleanup, TheRowsCountAFolderTwoSafeLinesHoldOnce) {
    auto store = makeStore();
    ScanResult scan = result(1);
    // The size index holds 200 for ~/.cache, while the nested swiftpm line claims 40 of its own.
    scan.sizeIndex[home + "/.cache"] = 200;
    store->scan.set(scan);
    const PlanItem swift = line("Developer caches and derived data", 40, CleanupRisk::safe,
                                PlanAction::deleteContents({FileURL(home + "/.cache/org.swift.swiftpm")}));
    store->plan.set({swift, caches()});
    store->runAutoClean(false);
    // The nested line's row shows 0 and the ~/.cache row 200, so the total is 200 and not 240.
    EXPECT_EQ(store->pendingSummary.get(),
              (std::vector<PendingSummaryRow>{{swift.name, swift.detail, 0}, {caches().name, caches().detail, 200}}));
    EXPECT_EQ(store->pendingBytes(), 200);
    settle();
}

TEST_F(AutomaticCleanup, EmptyingTheTrashReplacesTheOutcomeAndPlansAgain) {
    auto store = makeStore();
    ScanResult scan = cleanupScan();
    // 9,000 bytes in the Trash makes the plan offer "Empty the Trash", which the assertion below
    // checks.
    scan.trashBytes = 9'000;
    store->applyScan(scan, true);
    const auto plansTrash = [&] {
        return std::any_of(store->plan->begin(), store->plan->end(),
                           [](const PlanItem& item) { return item.name == "Empty the Trash"; });
    };
    ASSERT_TRUE(plansTrash());
    // The summary of a run is on show.
    store->cleanupPhase.set(CleanupPhase::finished);
    store->cleanupProgress.set(1);
    store->lastOutcome.set(CleanupOutcome{5, 1, {}, false, false});
    // The fake emptying reports 9,000 bytes and 3 items with one locked file failing, and the
    // Trash then measures 0.
    trashEmptying = {9'000, 3, {"~/.local/share/Trash/files/locked"}, false, false};
    trashSize = 0;
    watchCleanup(*store);
    take();
    const TaskHandle task = store->emptyTrash();
    settle();
    EXPECT_TRUE(task.isFinished());
    // The Trash is measured again after the outcome, then an event and a save follow, in that
    // order.
    EXPECT_EQ(take(), (Lines{"empty trash", "outcome items=3 bytes=9000 failures=[~/.local/share/Trash/files/locked] cancelled=false",
                             "measure trash", "event trash_emptied bytes=9000 items=3", "save 3 files"}));
    EXPECT_EQ(store->scan->trashBytes, 0);
    EXPECT_FALSE(plansTrash());
    EXPECT_TRUE(store->selectedPlanItems->empty());
    // The phase and progress of the earlier run stay as they were, and no finished cleanup is set.
    EXPECT_EQ(store->cleanupPhase.get(), std::optional<CleanupPhase>(CleanupPhase::finished));
    EXPECT_EQ(store->cleanupProgress.get(), 1);
    EXPECT_FALSE(store->finishedCleanup.get());
}

TEST_F(AutomaticCleanup, AStoreGoneWhileTheTrashEmptiesTakesNothing) {
    auto store = makeStore();
    store->emptyTrash();
    // Running the pending main-queue work first lets the emptying begin before the store is
    // released.
    main.runPending();
    store.reset();
    take();
    settle();
    // Only the request itself is recorded: with the store gone, no outcome, measurement or save
    // follows.
    EXPECT_EQ(take(), Lines{"empty trash"});
}

}  // namespace
}  // namespace spanwell::testing
