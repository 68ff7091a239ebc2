// The duplicate search through the store, and stopping scans and searches.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Cancellation.h"
#include "store/StoreFixture.h"

namespace spanwell::testing {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

using DuplicateSearch = StoreFixture;

// The script reports one step and returns two groups. With lowPriorityScan off, the worker is told
// not to scan at low priority, but its job is still queued at utility priority. The two seconds
// advanced become duration_ms=2000 in the completion event.
TEST_F(DuplicateSearch, ASearchShowsItsProgressThenExpandsItsGroupsAndPlansThem) {
    duplicateScript = [](const StorePorts::Progress& progress, std::stop_token) {
        progress({"Hashing", "~/Documents", 0, 0, 0.5});
        return std::vector<DuplicateGroup>{group("a", 10'000'000, 2), group("b", 10'000'000, 3)};
    };
    settings.set("lowPriorityScan", false);
    auto store = makeStore();
    store->applyScan(result(1), true);
    const UUID chosen = UUID::random();
    // A plan item selected before the search must still be selected after the plan is rebuilt from
    // the new groups.
    store->selectedPlanItems.modify([&](auto& selected) { selected.insert(chosen); });
    watch(*store);
    store->startDuplicateSearch();
    // One pass of the main executor queues the search's worker job, so its priority can be checked
    // before any work runs.
    main.runPending();
    EXPECT_EQ(workers.pendingPriorities(), std::deque<Priority>{Priority::utility});
    main.advance(2s);
    settle();
    EXPECT_EQ(lastLowPriority, std::optional<bool>(false));
    // "Indexing candidates" is shown before the started event. The bytes are 10,000,000 × (2−1) +
    // 10,000,000 × (3−1) = 30,000,000, because each group counts only its copies beyond the first.
    EXPECT_EQ(take(), (Lines{
                          "duplicateState running Indexing candidates",
                          "event duplicates_started",
                          "duplicateState running Hashing ~/Documents",
                          "duplicateState idle",
                          "event duplicates_completed group_count=2 duplicate_bytes=30000000 duration_ms=2000",
                      }));
    // Every group found is expanded.
    EXPECT_EQ(store->expandedDuplicateGroups.get(), (std::unordered_set<std::string>{"a", "b"}));
    ASSERT_EQ(store->plan->size(), 2u);
    EXPECT_EQ(store->plan.get()[1].name, "Duplicate files");
    // The safe caches line joins what was selected; the duplicates line needs review.
    EXPECT_TRUE(store->selectedPlanItems->contains(chosen));
    EXPECT_TRUE(store->selectedPlanItems->contains(store->plan.get()[0].id));
    EXPECT_FALSE(store->selectedPlanItems->contains(store->plan.get()[1].id));
}

// An empty result and a thrown error end the same way: group_count=0, an idle state, and the
// groups from before are cleared rather than kept.
TEST_F(DuplicateSearch, AFailingOrEmptySearchEndsWithNoGroups) {
    const std::vector<DuplicateScript> scripts{
        [](const StorePorts::Progress&, std::stop_token) { return std::vector<DuplicateGroup>{}; },
        [](const StorePorts::Progress&, std::stop_token) -> std::vector<DuplicateGroup> {
            throw std::runtime_error("unreadable");
        },
    };
    for (const DuplicateScript& script : scripts) {
        duplicateScript = script;
        auto store = makeStore();
        // A stale group set beforehand must be gone after either run, so a finished search
        // replaces the list even when it finds nothing.
        store->duplicates.set({group("old", 1, 2)});
        store->startDuplicateSearch();
        // No time is advanced here, so duration_ms is 0.
        settle();
        EXPECT_EQ(take(), (Lines{"event duplicates_started",
                                 "event duplicates_completed group_count=0 duplicate_bytes=0 duration_ms=0"}));
        EXPECT_TRUE(store->duplicates->empty());
        EXPECT_TRUE(store->expandedDuplicateGroups->empty());
        EXPECT_TRUE(store->duplicateState->isIdle());
    }
}

// A second start while the first search is pending emits no lines and keeps the same task object.
TEST_F(DuplicateSearch, StartingWhileASearchRunsDoesNothing) {
    auto store = makeStore();
    store->startDuplicateSearch();
    const auto task = store->duplicateTask.get();
    take();
    store->startDuplicateSearch();
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(store->duplicateTask.get(), task);
}

// 10,000,000 × (1 + 2 + 3) = 60,000,000. The group with zero copies adds nothing, rather than a
// negative amount.
TEST_F(DuplicateSearch, ExtraCopiesMakeTheDuplicateBytes) {
    auto store = makeStore();
    DuplicateGroup empty = group("none", 10'000'000, 0);
    store->duplicates.set({group("a", 10'000'000, 2), group("b", 10'000'000, 3), group("c", 10'000'000, 4), empty});
    EXPECT_EQ(store->duplicateBytes(), 60'000'000);
}

// cancelScan stops the scan and the search alike. With nothing running it still reports scanState
// cancelled, but the scan_cancelled event appears only when some job was stopped.
TEST_F(DuplicateSearch, StoppingEndsEveryRunningJobAndReachesTheirWorkers) {
    struct Case {
        const char* name;
        bool scan;
        bool search;
        Lines lines;
    };
    const std::vector<Case> cases{
        {"nothing runs", false, false, {"scanState cancelled"}},
        {"a search runs", false, true, {"scanState cancelled", "duplicateState idle", "event scan_cancelled type=user"}},
        {"a scan runs", true, false, {"scanState cancelled", "event scan_cancelled type=user"}},
        {"both run", true, true, {"scanState cancelled", "duplicateState idle", "event scan_cancelled type=user"}},
    };
    std::vector<std::stop_token> stops;
    // Each script keeps its stop token so the test can see that the stop reached the worker. It
    // then sends a progress report that must be dropped, and throws once stopped.
    scanScript = [&](const StorePorts::Progress& progress, const StorePorts::PartialTree&, std::stop_token stop) {
        stops.push_back(stop);
        progress({"Measuring", "~/late", 1, 1, 0.1});
        throwIfCancelled(stop);
        return result(3);
    };
    duplicateScript = [&](const StorePorts::Progress& progress, std::stop_token stop) {
        stops.push_back(stop);
        progress({"Hashing", "~/late", 0, 0, 0.1});
        throwIfCancelled(stop);
        return std::vector<DuplicateGroup>{group("late", 10'000'000, 2)};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stops.clear();
        auto store = makeStore();
        store->duplicates.set({group("kept", 10'000'000, 2)});
        if (c.scan) store->startFullScan();
        if (c.search) store->startDuplicateSearch();
        // The jobs are queued before watching starts, so only the stop's own lines are taken
        // below.
        main.runPending();
        watch(*store);
        take();
        store->cancelScan();
        EXPECT_EQ(take(), c.lines);
        settle();
        EXPECT_TRUE(take().empty());  // late progress and results are dropped
        // One token per job started: a scan and a search each add one.
        ASSERT_EQ(stops.size(), static_cast<size_t>(c.scan) + static_cast<size_t>(c.search));
        for (const std::stop_token& stop : stops) EXPECT_TRUE(stop.stop_requested());
        // A stopped search leaves the groups from before in place, unlike a search that ends on
        // its own.
        ASSERT_EQ(store->duplicates->size(), 1u);
        EXPECT_EQ(store->duplicates.get()[0].id, "kept");
        EXPECT_FALSE(store->hasScanned.get());
    }
}

// This worker ignores its token and has already returned its groups when the stop comes. Its
// report and result, still waiting on the main executor, must be discarded.
TEST_F(DuplicateSearch, GroupsFoundAfterAStopAreNeverApplied) {
    duplicateScript = [](const StorePorts::Progress& progress, std::stop_token) {
        progress({"Hashing", "~/late", 0, 0, 0.1});
        return std::vector<DuplicateGroup>{group("late", 10'000'000, 2)};
    };
    auto store = makeStore();
    store->startDuplicateSearch();
    main.runPending();
    workers.runAll();
    watch(*store);
    store->cancelScan();
    take();
    settle();
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(store->duplicates->empty());
}

}  // namespace
}  // namespace spanwell::testing
