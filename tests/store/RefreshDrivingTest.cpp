// The launch restore and the incremental refresh with its fall-backs.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/BinaryPlistWriter.h"
#include "platform/Cancellation.h"
#include "platform/Paths.h"
#include "scan/SnapshotCoding.h"
#include "scan/SnapshotStore.h"
#include "store/StoreFixture.h"
#include "store/SystemStorePorts.h"
#include "support/TableRowName.h"

namespace spanwell::testing {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

using RefreshDriving = StoreFixture;

// "snapshot.plist" bytes holding `scan` under envelope `version`.
std::string encoded(int64_t version, const ScanResult& scan) {
    // Collects the encoder's chunks into one string. Returning true tells the encoder that each
    // write succeeded.
    struct StringSink final : bplist::Sink {
        std::string bytes;
        bool write(std::span<const uint8_t> chunk) override {
            bytes.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
            return true;
        }
    } sink;
    // EXPECT rather than ASSERT, since this helper returns a value.
    EXPECT_TRUE(encodeSnapshotEnvelope(sink, SnapshotEnvelope{version, scan}));
    return sink.bytes;
}

// With no saved scan, a full scan always runs, even with scanOnLaunch off. With a saved scan and
// scanOnLaunch off, nothing runs. Otherwise an event id of 0 or a due schedule forces a full scan,
// and anything else gets an incremental refresh.
TEST_F(RefreshDriving, TheLaunchRestoresTheSavedScanThenChoosesWhatRuns) {
    enum class Saved { none, noEventId, due, notDue };
    enum class Then { nothing, fullScan, refresh };
    struct Case {
        const char* name;
        Saved saved;
        bool scanOnLaunch;
        Then then;
    };
    const std::vector<Case> cases{
        {"no saved scan", Saved::none, true, Then::fullScan},
        {"no saved scan, scan on launch off", Saved::none, false, Then::fullScan},
        {"saved without an event id", Saved::noEventId, true, Then::fullScan},
        {"saved and due", Saved::due, true, Then::fullScan},
        {"saved, not due", Saved::notDue, true, Then::refresh},
        {"saved, scan on launch off", Saved::notDue, false, Then::nothing},
        {"saved and due, scan on launch off", Saved::due, false, Then::nothing},
    };
    // With a Daily schedule, a scan finished 86,401 seconds ago is one second past a day and due,
    // while one finished 10 seconds ago is not.
    settings.set("scanSchedule", std::string("Daily"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        savedScan.reset();
        if (c.saved != Saved::none) {
            savedScan = result(5);
            savedScan->fsEventsSinceId = c.saved == Saved::noEventId ? 0 : 42;
            savedScan->fullScannedAt = now.adding(c.saved == Saved::due ? -86'401 : -10);
        }
        auto store = makeStore();
        take();
        store->restoreSnapshot(c.scanOnLaunch);
        // Any saved scan is shown at once, whatever runs next.
        EXPECT_EQ(store->hasScanned.get(), c.saved != Saved::none);
        EXPECT_EQ(store->isShowingSnapshot.get(), c.saved != Saved::none);
        const Lines lines = take();
        // What ran is read from the type in the first line's scan_started event. No lines, or any
        // other first line, count as nothing.
        const Then then = lines.empty()                                        ? Then::nothing
                          : lines.front() == "event scan_started type=full"        ? Then::fullScan
                          : lines.front() == "event scan_started type=incremental" ? Then::refresh
                                                                                   : Then::nothing;
        EXPECT_EQ(then, c.then) << (lines.empty() ? "" : lines.front());
        if (c.then == Then::nothing) {
            EXPECT_TRUE(store->scanState->isIdle());
        }
        // Whatever started is stopped, so the next case begins with no job running.
        store->cancelScan();
        settle();
    }
}

// The launch takes the saved scan a worker read while the windows were
// made, or reads it itself when no worker has taken the read up yet: once
// either way.
TEST_F(RefreshDriving, ThePrefetchedSavedScanIsReadOnceWhoeverReadsIt) {
    // Two orders: either the worker reads first, or restoreSnapshot reads itself while the read
    // job is still queued.
    for (const bool workerFirst : {true, false}) {
        SCOPED_TRACE(workerFirst ? "the worker read it first" : "the launch came first");
        savedScan = result(5);
        savedScan->fsEventsSinceId = 42;
        int reads = 0;
        StorePorts ports = this->ports();
        ports.loadSnapshot = [this, &reads] {
            ++reads;
            return savedScan;
        };
        auto store = OstrelStore::create(main, workers, std::move(ports));
        store->prefetchSnapshot();
        store->prefetchSnapshot();  // a second call starts nothing
        // Only one read job is queued, and it has not run yet.
        EXPECT_EQ(workers.pendingCount(), 1u);
        EXPECT_EQ(reads, 0);
        EXPECT_TRUE(store->isReadingSnapshot());
        if (workerFirst) {
            workers.runNext();
            EXPECT_EQ(reads, 1);
            EXPECT_FALSE(store->isReadingSnapshot());
            savedScan.reset();  // what the worker read is what the launch shows
        }
        // If the worker has not run, restoreSnapshot reads itself. Either way reads stays at 1.
        store->restoreSnapshot(false);
        EXPECT_EQ(reads, 1);
        EXPECT_FALSE(store->isReadingSnapshot());
        EXPECT_TRUE(store->isShowingSnapshot.get());
        EXPECT_EQ(store->scan->tree->fileCount, 5);
        settle();
        // In the launch-first case the queued job still runs during settle, yet it reads nothing
        // more.
        EXPECT_EQ(reads, 1);
        store->prefetchSnapshot();  // after the restore: nothing
        EXPECT_EQ(workers.pendingCount(), 0u);
    }
}

// A read begun before the store was made (the program begins it before the
// window system is reached) is the one the launch shows: the store begins
// none of its own, and a read of its own already begun is kept.
TEST_F(RefreshDriving, TheStoreTakesOverASavedScanReadBegunBeforeIt) {
    savedScan = result(5);
    int portReads = 0, earlyReads = 0;
    StorePorts ports = this->ports();
    ports.loadSnapshot = [this, &portReads] {
        ++portReads;
        return savedScan;
    };
    auto store = OstrelStore::create(main, workers, std::move(ports));
    // A read begun outside the store that returns a 7-file scan, so the test can tell which read
    // was shown.
    auto early = EarlyWork<std::optional<ScanResult>>::start(workers, Priority::userInitiated, [this, &earlyReads] {
        ++earlyReads;
        return std::optional<ScanResult>(result(7));
    });
    // Handing the early read to the store makes the store use it instead of calling its own
    // loadSnapshot port.
    store->prefetchSnapshot(early);
    store->prefetchSnapshot();  // taken over already: begins nothing
    // Only the early read is queued.
    EXPECT_EQ(workers.pendingCount(), 1u);
    workers.runNext();
    store->restoreSnapshot(false);
    EXPECT_EQ(earlyReads, 1);
    // The store's own port was never called.
    EXPECT_EQ(portReads, 0);
    EXPECT_TRUE(store->isShowingSnapshot.get());
    EXPECT_EQ(store->scan->tree->fileCount, 7);

    // One begun by the store first stays; the later one is not taken.
    auto second = OstrelStore::create(main, workers, this->ports());
    // The store begins its own read first. The early read handed over afterwards is ignored, so
    // the port's 5-file scan is shown.
    second->prefetchSnapshot();
    second->prefetchSnapshot(EarlyWork<std::optional<ScanResult>>::start(
        workers, Priority::userInitiated, [this] { return std::optional<ScanResult>(result(9)); }));
    second->restoreSnapshot(false);
    EXPECT_EQ(second->scan->tree->fileCount, 5);
    settle();
}

TEST_F(RefreshDriving, AMissingDamagedOrOldSavedFileCountsAsNoSavedScan) {
    // XDG_DATA_HOME points into the test's folder, so the saved scan's path resolves there.
    ScopedEnvironmentVariable data{"XDG_DATA_HOME", folder / "data"};
    makeDataDirectory();  // the saved scan is read from the folder a save made
    const std::string path = SnapshotStore::fileURL();
    struct Case {
        const char* name;
        std::optional<std::string> content;
    };
    const std::string version5 = encoded(5, result(5));
    const std::vector<Case> cases{
        {"missing", std::nullopt},
        {"version 5", version5},
        {"truncated", encoded(6, result(5)).substr(0, 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(path.c_str());
        if (c.content) writeTestFile(path, *c.content);
        StorePorts ports = this->ports();
        // The system loader is used instead of the fixture's script, so the file on disk is really
        // parsed.
        ports.loadSnapshot = systemStorePorts(nullptr, ports.layout, settings).loadSnapshot;
        auto store = OstrelStore::create(main, workers, std::move(ports));
        store->restoreSnapshot(false);  // without a saved scan the full scan runs all the same
        // A file that cannot be used gives no snapshot, and the tree stays empty until the scan
        // ends.
        EXPECT_FALSE(store->isShowingSnapshot.get());
        EXPECT_EQ(store->scan->tree->fileCount, 0);
        settle();
        EXPECT_TRUE(lastScanHadPartialTrees);  // the first result: the tree grows as it is walked
        EXPECT_EQ(store->scan->tree->fileCount, 3);
    }
    // The same file at the current version is restored.
    writeTestFile(path, encoded(6, result(5)));
    // A whole version-6 envelope loads with its 5 files.
    EXPECT_EQ(systemStorePorts(nullptr, Layout::linux(home, folder / "root"), settings).loadSnapshot()->tree->fileCount, 5);
}

// The saved scan is on show, so the full scan that replaces it sends no partial trees, and its
// 3-file result ends the snapshot display.
TEST_F(RefreshDriving, ASavedScanWithoutEventIdIsReplacedByAScanWithoutPartialTrees) {
    savedScan = result(5);
    auto store = makeStore();
    store->restoreSnapshot(true);
    settle();
    EXPECT_FALSE(lastScanHadPartialTrees);
    EXPECT_EQ(store->scan->tree->fileCount, 3);
    EXPECT_FALSE(store->isShowingSnapshot.get());
}

// A second restoreSnapshot, even with a different saved scan, emits nothing and leaves the running
// scan and the 5-file tree as they were.
TEST_F(RefreshDriving, OnlyTheFirstRestoreActs) {
    savedScan = result(5);
    auto store = makeStore();
    store->restoreSnapshot(true);
    main.runPending();
    ASSERT_TRUE(store->scanState->isRunning());
    watch(*store);
    take();
    // A second launch sequence, while the first one's scan runs.
    savedScan = result(9);
    store->restoreSnapshot(true);
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(store->scanState->isRunning());
    EXPECT_EQ(store->scan->tree->fileCount, 5);
}

TEST_F(RefreshDriving, ARefreshAppliesTheChangesItFinds) {
    struct Case {
        std::set<std::string> changed;
        std::string line;
    };
    const std::vector<Case> cases{
        {{"/a"}, "console Spanwell: incremental refresh \u2014 1 changed directory"},
        {{"/a", "/b", "/c"}, "console Spanwell: incremental refresh \u2014 3 changed directories"},
    };
    // Roots with a trailing "/" show how the replay roots are prepared.
    rootPaths = {"/", home + "/"};
    for (const Case& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        savedScan = result(5);
        savedScan->fsEventsSinceId = 42;
        auto store = makeStore();
        store->restoreSnapshot(true);
        watch(*store);
        take();
        main.runPending();
        // One pass of the main executor starts the change replay from the saved event id 42.
        EXPECT_EQ(take(), (Lines{"replay since 42"}));
        EXPECT_EQ(replayRoots, (std::vector<std::string>{"/", home}));  // one trailing "/" dropped
        // 250 ms pass before the replay answers, which becomes duration_ms=250.
        main.advance(250ms);
        // An answer with changed directories and event id 77 makes the refresh apply them and keep
        // 77 as the scan's new event id.
        replayAnswer(ChangeWatcher::Changed{c.changed, 77});
        settle();
        // The console line says "directory" for one change and "directories" otherwise. The
        // refresh keeps the 5-file tree and is saved like a full scan.
        EXPECT_EQ(take(), (Lines{
                              c.line,
                              "scan 5 files",
                              "scanState idle",
                              "save 5 files",
                              "event scan_completed type=incremental duration_ms=250 changed_dirs=" +
                                  std::to_string(c.changed.size()) + " file_count=5 reclaimable_bytes=120000",
                              "history",  // written on a worker once the refresh's end has been shown
                          }));
        EXPECT_EQ(store->scan->fsEventsSinceId, 77u);
        EXPECT_FALSE(store->isShowingSnapshot.get());
    }
}

// A replay that answers MustRescan, a saved id of 0, or no roots all end the refresh and start a
// full scan. Only the first case reaches a replay at all.
TEST_F(RefreshDriving, ARefreshThatCannotUseTheHistoryFallsBackToAFullScan) {
    struct Case {
        const char* name;
        uint64_t eventId;
        std::vector<std::string> roots;
        bool replays;
    };
    const std::vector<Case> cases{
        {"must rescan", 42, {home}, true},
        {"event id 0", 0, {home}, false},
        {"no roots", 42, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rootPaths = c.roots;
        // The replay hook is cleared so the ASSERT_TRUE below proves that this case started a
        // replay.
        replayAnswer = nullptr;
        take();
        auto store = makeStore();
        ScanResult old = result(5);
        old.fsEventsSinceId = c.eventId;
        watch(*store);
        store->startIncrementalRefresh(old);
        main.runPending();
        if (c.replays) {
            ASSERT_TRUE(replayAnswer);
            replayAnswer(ChangeWatcher::MustRescan{});
            main.runPending();
        }
        Lines expected{"scanState running Checking for changes", "event scan_started type=incremental"};
        if (c.replays) expected.push_back("replay since 42");
        // The refresh goes idle before the full scan's state begins.
        expected.insert(expected.end(), {"scanState idle", "scanState running Starting", "event scan_started type=full",
                                         "log info Full scan started"});
        EXPECT_EQ(take(), expected);
        settle();
        EXPECT_EQ(store->scan->tree->fileCount, 3);
    }
}

// A throwing refresh worker is reported with its message and the phase incremental_scan, and is
// then replaced by a full scan.
TEST_F(RefreshDriving, AFailedRefreshReportsItselfAndRunsAFullScan) {
    refreshScript = [](const ScanResult&, const std::set<std::string>&, uint64_t, std::stop_token) -> ScanResult {
        throw std::runtime_error("folder vanished");
    };
    auto store = makeStore();
    ScanResult old = result(5);
    old.fsEventsSinceId = 42;
    store->applyScan(old, true);
    watch(*store);
    store->startIncrementalRefresh(old);
    main.runPending();
    // Changed directories let the refresh reach its worker job, which is queued at utility
    // priority.
    replayAnswer(ChangeWatcher::Changed{{home}, 50});
    main.runPending();
    take();
    EXPECT_EQ(workers.pendingPriorities(), std::deque<Priority>{Priority::utility});
    workers.runNext();
    main.runPending();
    EXPECT_EQ(take(), (Lines{
                          "console Spanwell: incremental refresh failed (folder vanished) \u2014 full rescan",
                          "scanState idle",
                          "event scan_failed type=incremental",
                          "exception std::runtime_error: folder vanished phase=incremental_scan",
                          "scanState running Starting",
                          "event scan_started type=full",
                          "log info Full scan started",
                      }));
    settle();
    EXPECT_EQ(store->scan->tree->fileCount, 3);
}

// Stopping during the replay, or after the worker job was queued, applies nothing and emits no
// further lines. Only in the second case does a worker hold a token to stop.
TEST_F(RefreshDriving, AStoppedRefreshAppliesNothing) {
    refreshScript = [this](const ScanResult&, const std::set<std::string>&, uint64_t, std::stop_token stop) {
        throwIfCancelled(stop);
        return result(8);
    };
    for (const bool duringReplay : {true, false}) {
        SCOPED_TRACE(duringReplay ? "during the replay" : "during the worker");
        auto store = makeStore();
        ScanResult old = result(5);
        old.fsEventsSinceId = 42;
        store->startIncrementalRefresh(old);
        main.runPending();
        // The stop comes before the replay answers, so the answer that follows must be ignored.
        if (duringReplay) store->cancelScan();
        replayAnswer(ChangeWatcher::Changed{{home}, 50});
        main.runPending();
        if (!duringReplay) store->cancelScan();
        take();
        settle();
        EXPECT_TRUE(take().empty());
        EXPECT_TRUE(store->scanState->isCancelled());
        EXPECT_FALSE(store->hasScanned.get());
        if (!duringReplay) {
            EXPECT_TRUE(lastStop.stop_requested());
        }
    }
}

// A refresh asked for while a full scan runs emits nothing and leaves the scan in its first state.
TEST_F(RefreshDriving, ARefreshWhileAScanRunsDoesNothing) {
    auto store = makeStore();
    store->startFullScan();
    take();
    ScanResult old = result(5);
    old.fsEventsSinceId = 42;
    store->startIncrementalRefresh(old);
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(describe(store->scanState.get()), "running Starting");
}

}  // namespace
}  // namespace spanwell::testing
