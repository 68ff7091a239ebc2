// Full scans through the store: the order of states, events and lines, and
// the races between the worker, the user's stop and the store's release.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "platform/Cancellation.h"
#include "scan/ScanError.h"
#include "store/StoreFixture.h"
#include "support/TreeBuilders.h"
#include "support/TableRowName.h"

namespace spanwell::testing {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

using FullScanDriving = StoreFixture;

// Builds a Measuring report for path with every other field fixed, so two calls with the same path
// give the same report.
ScanProgress measuring(std::string path) { return {"Measuring", std::move(path), 1, 1, 0.5}; }

// A first scan has no tree on show. The volume's figures appear at once, a partial tree grows the
// shown tree to one file, and the result then replaces it. The 1,500 ms advanced become
// duration_ms=1500.
TEST_F(FullScanDriving, AFirstScanShowsTheVolumeProgressAndPartialTreesThenItsResult) {
    bootVolume = VolumeInfo{FileURL("/"), "Disk", 500, 200};
    scanScript = [this](const StorePorts::Progress& progress, const StorePorts::PartialTree& partial, std::stop_token) {
        progress(measuring("~/a"));
        progress(measuring("~/a"));  // equal: shown once
        partial(testing::folder("/", {testing::leaf(home + "/x", 5)}));
        progress(measuring("~/b"));
        return result(3);
    };
    auto store = makeStore();
    watch(*store);
    store->startFullScan();
    // The volume's free bytes are on show as soon as startFullScan returns, before any worker has
    // run.
    EXPECT_EQ(store->scan->volume.free, 200);
    // These lines come synchronously from startFullScan, before the main executor runs anything.
    // "scan 0 files" is the empty tree published at the start.
    EXPECT_EQ(take(), (Lines{"scanState running Starting", "event scan_started type=full",
                             "log info Full scan started", "scan 0 files"}));
    main.runPending();
    // The full scan's worker job is queued at utility priority. lowPriorityScan is left unset in
    // this test, and the worker is asked for a low-priority scan.
    EXPECT_EQ(workers.pendingPriorities(), std::deque<Priority>{Priority::utility});
    main.advance(1500ms);
    settle();
    EXPECT_TRUE(lastScanHadPartialTrees);
    EXPECT_EQ(lastLowPriority, std::optional<bool>(true));
    // The repeated "~/a" report is absent and the partial tree shows as "scan 1 files". The save
    // comes after scanState turns idle but before the completion event.
    EXPECT_EQ(take(), (Lines{
                          "scanState running Measuring ~/a",
                          "scan 1 files",
                          "scanState running Measuring ~/b",
                          "console Spanwell: scan finished, 3 files",
                          "scan 3 files",
                          "scanState idle",
                          "save 3 files",
                          "event scan_completed type=full duration_ms=1500 file_count=3 volume_count=1 "
                          "unreadable_dirs=0 reclaimable_bytes=120000 health_score=" +
                              std::to_string(store->healthScore.get()),
                          "log info Full scan finished: 3 files",
                          "history",  // written on a worker once the scan's end has been shown
                      }));
    // hasScanned turns true only once a result has been applied, and a fresh result is not a
    // snapshot.
    EXPECT_TRUE(store->hasScanned.get());
    EXPECT_FALSE(store->isShowingSnapshot.get());
    EXPECT_EQ(store->scanTask->value().isFinished(), true);
}

// With a tree already on show, the scan sends no partial trees, and the shown tree is replaced
// only once, by the result.
TEST_F(FullScanDriving, ALaterScanKeepsTheTreeOnShowUntilItsResult) {
    auto store = makeStore();
    store->applyScan(result(1), true);
    bootVolume = VolumeInfo{FileURL("/"), "Disk", 500, 200};
    watch(*store);
    store->startFullScan();
    settle();
    EXPECT_FALSE(lastScanHadPartialTrees);
    const Lines lines = take();
    // Exactly one tree update is published, the 3-file result.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "scan 3 files"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "scan 1 files"), 0);  // not even the boot volume
    EXPECT_EQ(store->scan->tree->fileCount, 3);
}

// A second start while the scan is pending emits nothing, keeps the same task and queues no second
// worker job.
TEST_F(FullScanDriving, StartingWhileAScanRunsDoesNothing) {
    auto store = makeStore();
    store->startFullScan();
    main.runPending();
    const auto task = store->scanTask.get();
    take();
    store->startFullScan();
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(store->scanTask.get(), task);
    EXPECT_EQ(workers.pendingCount(), 1u);
}

// The worker has already finished, and its progress, partial tree and result are queued on the
// main executor when the stop comes. All of them must be discarded.
TEST_F(FullScanDriving, AResultThatArrivesAfterAStopIsDropped) {
    scanScript = [this](const StorePorts::Progress& progress, const StorePorts::PartialTree& partial, std::stop_token) {
        progress(measuring("~/late"));
        partial(testing::folder("/", {testing::leaf(home + "/late", 5)}));
        return result(3);
    };
    auto store = makeStore();
    store->startFullScan();
    main.runPending();
    workers.runAll();  // the worker finished; its reports and result wait for the main executor
    take();
    watch(*store);
    store->cancelScan();
    settle();
    // Only the stop's own lines appear, none of the queued reports.
    EXPECT_EQ(take(), (Lines{"scanState cancelled", "event scan_cancelled type=user"}));
    EXPECT_FALSE(store->hasScanned.get());
    // Not even the partial tree was shown: the tree stays empty.
    EXPECT_EQ(store->scan->tree->fileCount, 0);
}

// The stop flags the worker's token and sets the cancelled state at once, without waiting for the
// worker to end.
TEST_F(FullScanDriving, AStopReachesTheWorkerAndItsLateReportsAreDropped) {
    scanScript = [this](const StorePorts::Progress& progress, const StorePorts::PartialTree& partial,
                        std::stop_token stop) {
        progress(measuring("~/late"));
        partial(testing::folder("/", {}));
        throwIfCancelled(stop);
        return result(3);
    };
    auto store = makeStore();
    store->startFullScan();
    main.runPending();
    take();
    watch(*store);
    store->cancelScan();
    settle();
    EXPECT_TRUE(lastStop.stop_requested());
    EXPECT_EQ(take(), (Lines{"scanState cancelled", "event scan_cancelled type=user"}));
    EXPECT_TRUE(store->scanState->isCancelled());

    // The user may scan again at once.
    scanScript = [this](const StorePorts::Progress&, const StorePorts::PartialTree&, std::stop_token) { return result(2); };
    // A cancelled state allows a new start immediately, and the new result is applied normally.
    store->startFullScan();
    settle();
    EXPECT_EQ(store->scan->tree->fileCount, 2);
    EXPECT_TRUE(store->scanState->isIdle());
}

// The script reports "~/old" when it runs after its stop and "~/new" otherwise, so any report from
// the stopped scan reaching the store would show up as a line.
TEST_F(FullScanDriving, AStoppedScansLateReportsNeverReachTheNextScan) {
    scanScript = [this](const StorePorts::Progress& progress, const StorePorts::PartialTree& partial,
                        std::stop_token stop) {
        progress(measuring(stop.stop_requested() ? "~/old" : "~/new"));
        partial(testing::folder("/", {testing::leaf(home + "/old", 5)}));
        throwIfCancelled(stop);
        return result(3);
    };
    auto store = makeStore();
    store->startFullScan();
    main.runPending();
    // Stopping and starting again before either worker runs leaves two jobs queued, and the first
    // one's token is already stopped.
    store->cancelScan();
    store->startFullScan();  // the first worker has not even begun
    main.runPending();
    take();
    watch(*store);
    workers.runNext();  // the stopped scan's worker
    main.runPending();
    // The stopped worker's report and partial tree are dropped. The new scan's state is still its
    // first step.
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(describe(store->scanState.get()), "running Starting");
    EXPECT_FALSE(store->hasScanned.get());
    settle();
    // The remaining job, the new scan's, supplies the 3-file result.
    EXPECT_EQ(store->scan->tree->fileCount, 3);
}

// A partial tree sent after the result was built must not overwrite it: the shown tree must equal
// the result's tree.
TEST_F(FullScanDriving, APartialTreeNeverReplacesTheResult) {
    scanScript = [this](const StorePorts::Progress&, const StorePorts::PartialTree& partial, std::stop_token) {
        partial(testing::folder("/", {testing::leaf(home + "/early", 5)}));
        ScanResult done = result(3);
        partial(testing::folder("/", {testing::leaf(home + "/after", 5)}));
        return done;
    };
    auto store = makeStore();
    store->startFullScan();
    settle();
    EXPECT_EQ(store->scan->tree->fileCount, 3);
    EXPECT_EQ(*store->scan->tree, *result(3).tree);
}

// A thrown ScanError leaves the previous tree on show and sets a failed state carrying the error's
// recovery suggestion. It is reported to the console, the events, the exception line and the log.
TEST_F(FullScanDriving, AFailedScanKeepsTheResultOnShowAndReportsTheError) {
    scanScript = [](const StorePorts::Progress&, const StorePorts::PartialTree&, std::stop_token) -> ScanResult {
        throw ScanError::memoryBudgetExceeded(1'500'000'000, 1'200'000'000);
    };
    const ScanError error = ScanError::memoryBudgetExceeded(1'500'000'000, 1'200'000'000);
    auto store = makeStore();
    store->applyScan(result(1), true);
    watch(*store);
    store->startFullScan();
    settle();
    // The console line comes before the state change. The exception line names the error type and
    // the phase "scan".
    EXPECT_EQ(take(), (Lines{
                          "scanState running Starting",
                          "event scan_started type=full",
                          "log info Full scan started",
                          "console Spanwell: scan failed \u2014 " + error.errorDescription(),
                          "scanState failed " + error.errorDescription(),
                          "event scan_failed type=full",
                          "exception spanwell::ScanError: " + std::string(error.what()) + " phase=scan",
                          "log error Full scan failed: " + error.errorDescription(),
                      }));
    ASSERT_TRUE(store->scanState->failure());
    EXPECT_EQ(store->scanState->failure()->recovery, std::optional<std::string>(error.recoverySuggestion()));
    // The one-file tree applied before this scan is still shown.
    EXPECT_EQ(store->scan->tree->fileCount, 1);

    store->startFullScan();  // a failed scan may be started again at once
    EXPECT_TRUE(store->scanState->isRunning());
}

// A CancellationError thrown by the worker, with no stop from the user, still ends in the
// cancelled state. It emits only a console line and no cancelled event.
TEST_F(FullScanDriving, ACancellationFromTheWorkerAloneEndsCancelled) {
    scanScript = [](const StorePorts::Progress&, const StorePorts::PartialTree&, std::stop_token) -> ScanResult {
        throw CancellationError();
    };
    auto store = makeStore();
    store->startFullScan();
    take();
    settle();
    EXPECT_EQ(take(), (Lines{"console Spanwell: scan failed \u2014 cancelled"}));
    EXPECT_TRUE(store->scanState->isCancelled());
}

// Releasing the store while its scan is queued produces no lines when the worker later completes.
TEST_F(FullScanDriving, AResultAfterTheStoreWasReleasedIsDropped) {
    auto store = makeStore();
    store->startFullScan();
    main.runPending();
    take();
    store.reset();
    settle();
    EXPECT_TRUE(take().empty());
}

// A restored snapshot (second argument true) keeps the large-file and app selections and is
// neither saved nor recorded. A fresh result clears those selections, is saved, and is recorded to
// history on a worker.
TEST_F(FullScanDriving, ApplyingAResultPresetsSelectionsAndOnlyAFreshOneIsSavedAndRecorded) {
    // These figures flow into the recorded history entry. The swap of 1536.9 is recorded as 1536
    // whole units.
    sample.swapUsed = 1536.9;
    sample.memoryPressure = 40;
    sample.cpuUsage = 12.5;
    auto store = makeStore();
    store->selectedLargeFiles.set({FileURL("/big")});
    store->selectedApps.set({FileURL("/app")});
    store->selectedTempItems.set({"Docker"});
    store->duplicates.set({group("g", 10'000'000, 2)});

    store->applyScan(result(2), true);
    EXPECT_TRUE(store->isShowingSnapshot.get());
    EXPECT_EQ(store->selectedLargeFiles->size(), 1u);
    EXPECT_EQ(store->selectedApps->size(), 1u);
    // The temp-item selection is replaced by the one derived from the result, whatever was
    // selected before.
    EXPECT_EQ(store->selectedTempItems.get(), (std::unordered_set<std::string>{"npm cache"}));
    std::vector<std::string> planNames;
    for (const PlanItem& item : store->plan.get()) planNames.push_back(item.name);
    // The plan holds a duplicates line because a duplicate group is set. Only the caches line is
    // preselected.
    EXPECT_EQ(planNames, (std::vector<std::string>{"Application and browser caches", "Duplicate files"}));
    EXPECT_EQ(store->selectedPlan().size(), 1u);
    EXPECT_EQ(store->selectedPlan()[0].name, "Application and browser caches");
    EXPECT_TRUE(take().empty());  // nothing saved, nothing recorded

    store->applyScan(result(2), false);
    EXPECT_FALSE(store->isShowingSnapshot.get());
    EXPECT_TRUE(store->selectedLargeFiles->empty());
    EXPECT_TRUE(store->selectedApps->empty());
    // The history file is written on a worker: the main executor never waits on the disk.
    EXPECT_EQ(take(), (Lines{"save 2 files"}));
    // The write has not run yet: nothing is recorded and the history is empty, but
    // isRecordingHistory is already true.
    EXPECT_TRUE(recorded.empty());
    EXPECT_TRUE(store->history->empty());
    EXPECT_TRUE(store->isRecordingHistory());
    workers.runAll();  // the write's task begins in a job of its own on the main executor
    EXPECT_TRUE(recorded.empty());
    // Only once the main executor runs the write's task is a utility-priority worker job queued.
    main.runPending();
    EXPECT_EQ(workers.pendingPriorities(), std::deque<Priority>{Priority::utility});
    EXPECT_TRUE(take().empty());
    settle();
    EXPECT_EQ(take(), (Lines{"history"}));
    EXPECT_FALSE(store->isRecordingHistory());
    ASSERT_EQ(recorded.size(), 1u);
    // The date is the fixture's now. Pressure and CPU pass through unchanged, and the health score
    // and reclaimable bytes match the store's own at recording time.
    EXPECT_EQ(recorded[0].date, now);
    EXPECT_EQ(recorded[0].freeBytes, 600'000'000);
    EXPECT_EQ(recorded[0].swapBytes, 1536);
    EXPECT_EQ(recorded[0].memoryPressure, 40);
    EXPECT_EQ(recorded[0].cpuUsage, std::optional<double>(12.5));
    EXPECT_EQ(recorded[0].healthScore, store->healthScore.get());
    EXPECT_EQ(recorded[0].reclaimableBytes, std::optional<int64_t>(store->reclaimableBytes()));
    EXPECT_EQ(store->history->size(), 1u);
}

TEST_F(FullScanDriving, TheRecordedReclaimableBytesAreScaledToTheDisk) {
    auto store = makeStore();
    ScanResult scan = result(1);
    // 2,000,000,000 measured against 400,000,000 used is a ratio of 5.
    scan.measuredBytes = 2'000'000'000;  // twice the 400,000,000 used
    store->applyScan(scan, false);
    settle();
    ASSERT_EQ(recorded.size(), 1u);
    // So the recorded reclaimable bytes are 120,000 / 5 = 24,000.
    EXPECT_EQ(recorded[0].reclaimableBytes, std::optional<int64_t>(120'000 / 5));
}

TEST_F(FullScanDriving, ScansAppliedBackToBackAreRecordedOneAtATimeInTheOrderApplied) {
    // The history file is read, changed and rewritten, so two writes must
    // never overlap nor swap: each waits for the one before it.
    // Besides the writes, the workers only free the trees the store replaced, at background priority.
    const auto queuedWrites = [this] {
        const std::deque<Priority> queued = workers.pendingPriorities();
        return std::count(queued.begin(), queued.end(), Priority::utility);
    };
    StorePorts scripted = ports();
    bool writing = false;
    std::vector<double> dates;
    // The fake writer fails if it is entered while another write is active or queued. It returns
    // the whole list of dates so far, as a rewrite of the file would.
    scripted.recordHistory = [&](const HistorySample& sample) {
        EXPECT_FALSE(writing);
        EXPECT_EQ(queuedWrites(), 0) << "another write was queued on the workers meanwhile";
        writing = true;
        dates.push_back(sample.date.seconds);
        std::vector<HistorySample> kept;
        for (double date : dates) kept.push_back(HistorySample{Date{date}});
        writing = false;
        return kept;
    };
    // Built directly rather than through makeStore, so that the scripted recordHistory is the one
    // used.
    auto store = OstrelStore::create(main, workers, std::move(scripted));
    int historyWrites = 0;
    store->history.observe([&] { ++historyWrites; });

    now = Date{100};
    store->applyScan(result(1), false);
    now = Date{200};
    store->applyScan(result(2), false);
    // Applying writes nothing synchronously: both writes are still waiting.
    EXPECT_TRUE(dates.empty());
    EXPECT_TRUE(store->history->empty());

    main.runPending();
    // Only the first write is queued; the second waits until the first has finished.
    ASSERT_EQ(queuedWrites(), 1);  // one write at a time
    workers.runAll();
    // The first worker pass writes date 100 only.
    EXPECT_EQ(dates, (std::vector<double>{100}));
    settle();
    EXPECT_EQ(dates, (std::vector<double>{100, 200}));
    // The history list is set once per write, so the observer runs twice.
    EXPECT_EQ(historyWrites, 2);
    std::vector<double> shown;
    for (const HistorySample& sample : store->history.get()) shown.push_back(sample.date.seconds);
    EXPECT_EQ(shown, (std::vector<double>{100, 200}));  // the second write's list
    EXPECT_FALSE(store->isRecordingHistory());

    // A later scan starts the writing again.
    now = Date{300};
    store->applyScan(result(1), false);
    settle();
    EXPECT_EQ(dates, (std::vector<double>{100, 200, 300}));
    EXPECT_EQ(store->history->size(), 3u);
}

// A queued write holds no strong reference to the store. Releasing the store expires it at once,
// yet the write still records its sample.
TEST_F(FullScanDriving, AHistoryWriteDoesNotKeepTheStoreAndSetsNothingOnceItIsGone) {
    auto store = makeStore();
    store->applyScan(result(1), false);
    main.runPending();
    ASSERT_EQ(workers.pendingPriorities(), std::deque<Priority>{Priority::utility});
    const std::weak_ptr<OstrelStore> weak = store;
    store.reset();
    EXPECT_TRUE(weak.expired());
    settle();
    EXPECT_EQ(recorded.size(), 1u);  // the write that had begun still ends
}

// The selection is kept when the new tree holds that path. Otherwise it is reset to the root "/",
// and this also happens when nothing was selected.
TEST_F(FullScanDriving, TheBrowseSelectionStaysOnlyWhereTheNewTreeHoldsIt) {
    struct Case {
        std::optional<std::string> selection;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases{
        {home + "/f1", home + "/f1"},
        {home + "/gone", "/"},
        {std::nullopt, "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        auto store = makeStore();
        store->browseSelection.set(c.selection);
        store->applyScan(result(2), true);
        EXPECT_EQ(store->browseSelection.get(), c.expected) << c.selection.value_or("(none)");
    }
}

TEST_F(FullScanDriving, ATreeTheStoreReplacesIsFreedOnAWorker) {
    // Freeing a large tree takes long, so the store lets go of the one it
    // replaces on a worker; the main executor never frees it, even as its
    // last owner. Each road shows a watched tree, then replaces it.
    struct Road {
        const char* name;
        std::function<void(OstrelStore& store, const NodePtr& shown)> run;
    };
    // Restores a snapshot holding the watched tree, then starts a scan whose result replaces it.
    const auto restoredThenScanned = [this](OstrelStore& store, const NodePtr& shown) {
        ScanResult restored = result(1);
        restored.tree = shown;
        store.applyScan(std::move(restored), true);
        store.startFullScan();
    };
    const std::vector<Road> roads{
        {"a scan's result over the restored scan", restoredThenScanned},
        {"a first scan's partial tree over the one before",
         [this](OstrelStore& store, const NodePtr& shown) {
             // The script lets go of the tree once it has sent it.
             scanScript = [this, held = std::make_shared<NodePtr>(shown)](
                              const StorePorts::Progress&, const StorePorts::PartialTree& partial, std::stop_token) {
                 // Moving the tree out of the script's own reference leaves the store as its last
                 // owner. The second partial tree then replaces it.
                 partial(std::exchange(*held, nullptr));
                 partial(testing::folder("/", {testing::leaf(home + "/y", 7)}));
                 return result(3);
             };
             store.startFullScan();
         }},
        {"a browse removal", [this](OstrelStore& store, const NodePtr& shown) {
             ScanResult restored = result(1);
             restored.tree = shown;
             store.applyScan(std::move(restored), true);
             // Selecting a file inside the watched tree and trashing it makes the store replace
             // the tree.
             store.browseSelection.set(home + "/x");
             store.trashBrowseSelection();
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        bool freed = false;
        std::optional<std::thread::id> freedOn;
        const NodePtr tree =
            testing::folder("/", {testing::folder(home, {testing::leaf(home + "/x", 5), testing::leaf(home + "/z", 2)})});
        auto store = makeStore();
        // The callback records that the tree was freed and the thread that freed it.
        road.run(*store, watched(tree, [&] {
                     freed = true;
                     freedOn = std::this_thread::get_id();
                 }));
        // Everything but the background workers, on this thread.
        const auto runAllButTheBackground = [&] {
            for (;;) {
                main.runPending();
                const std::deque<Priority> waiting = workers.pendingPriorities();
                // The loop stops once only background jobs remain, or none, so the tree's release
                // is left for the separate thread below.
                if (std::all_of(waiting.begin(), waiting.end(), [](Priority p) { return p == Priority::background; }))
                    break;
                workers.runNext();
            }
        };
        runAllButTheBackground();
        // The worker is handed the tree once the window has had time to draw what replaced it.
        EXPECT_TRUE(workers.pendingPriorities().empty());
        // releaseHoldOff is the wait before the store hands the replaced tree to a worker. Before
        // it has passed, nothing is queued.
        main.advance(OstrelStore::releaseHoldOff);
        runAllButTheBackground();
        EXPECT_FALSE(workers.pendingPriorities().empty());
        // The release is queued but has not run, so the test's thread has not freed the tree.
        EXPECT_FALSE(freed);
        std::thread::id worker;
        // Running the workers on a new thread shows that the free happens on the worker's thread,
        // not on the test's.
        std::thread([&] {
            worker = std::this_thread::get_id();
            workers.runAll();
        }).join();
        EXPECT_TRUE(freed);
        EXPECT_EQ(freedOn, std::optional<std::thread::id>(worker));
    }
}

}  // namespace
}  // namespace spanwell::testing
