// The store's fields, their change rules, and the small helpers of the
// scan-driving operations.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "services/HistoryFile.h"
#include "store/StoreFixture.h"
#include "store/SystemStorePorts.h"
#include "support/TableRowName.h"

namespace spanwell::testing {
namespace {

using namespace std::chrono_literals;

using StoreState = StoreFixture;

// A fresh store holds ScanResult::empty()'s tree and a volume named with an em dash. Creating it
// writes nothing to the transcript, so no event, log or save happens on construction.
TEST_F(StoreState, AFreshStoreShowsTheDashboardAndThePlaceholderScan) {
    auto store = makeStore();
    EXPECT_EQ(store->screen.get(), Screen::dashboard);
    ASSERT_TRUE(store->scan->tree);
    EXPECT_EQ(*store->scan->tree, *ScanResult::empty().tree);
    EXPECT_EQ(store->scan->volume.name, "\u2014");
    EXPECT_TRUE(store->scanState->isIdle());
    EXPECT_TRUE(store->duplicateState->isIdle());
    EXPECT_EQ(store->browseSelection.get(), std::optional<std::string>("/"));
    EXPECT_TRUE(store->inspectorPresented.get());
    EXPECT_EQ(store->ageFilter.get(), AgeFilter::sixMonths);
    EXPECT_FALSE(store->cleanupPhase.get());
    EXPECT_FALSE(store->hasScanned.get());
    EXPECT_FALSE(store->isShowingSnapshot.get());
    EXPECT_EQ(store->healthScore.get(), 0);
    EXPECT_EQ(store->appearance.get(), AppearancePreference::system);
    EXPECT_TRUE(store->plan->empty());
    EXPECT_FALSE(store->scanTask.get());
    EXPECT_TRUE(take().empty());
}

template <class T, Notify rule>
void countChanges(const Field<T, rule>& field, int& count) {
    // Each notification adds one to the counter the caller owns.
    field.observe([&count] { ++count; });
}

TEST_F(StoreState, EachFieldFollowsItsChangeRule) {
    ScanProgress walking{"Measuring", "~/a", 10, 100, 0.5};
    ScanProgress elsewhere = walking;
    elsewhere.currentPath = "~/b";
    ScanProgress notANumber = walking;
    notANumber.fraction = std::nan("");
    // A coroutine that returns at once, started only so the scanTask row has a real handle to
    // write twice. The runPending at the end of the test lets it run.
    TaskHandle task = startTask(main, workers, [](int) -> Task { co_return; }(0));

    struct Row {
        const char* field;
        std::function<void(OstrelStore&, int&)> observe;
        std::function<void(OstrelStore&)> setUp;
        std::function<void(OstrelStore&)> writeSame;
        std::function<void(OstrelStore&)> writeOther;
        // True for fields that notify on every write, so writing the same value counts one and
        // another value counts two. For the others the counts are zero, then one.
        bool sameNotifies;
    };
    // One row per field: a write of the value it holds, then of another value.
    const std::vector<Row> rows{
        {"scan", [](OstrelStore& s, int& n) { countChanges(s.scan, n); }, {},
         [](OstrelStore& s) { s.scan.set(s.scan.get()); }, [](OstrelStore& s) { s.scan.set(ScanResult{}); }, true},
        {"plan", [](OstrelStore& s, int& n) { countChanges(s.plan, n); }, {},
         [](OstrelStore& s) { s.plan.set({}); }, [](OstrelStore& s) { s.plan.set({PlanItem{}}); }, true},
        {"lastOutcome", [](OstrelStore& s, int& n) { countChanges(s.lastOutcome, n); }, {},
         [](OstrelStore& s) { s.lastOutcome.set(std::nullopt); },
         [](OstrelStore& s) { s.lastOutcome.set(CleanupOutcome{}); }, true},
        {"pendingSummary", [](OstrelStore& s, int& n) { countChanges(s.pendingSummary, n); }, {},
         [](OstrelStore& s) { s.pendingSummary.set({}); },
         [](OstrelStore& s) { s.pendingSummary.set({PendingSummaryRow{"a", "b", 1}}); }, true},
        {"scanState running, same progress", [](OstrelStore& s, int& n) { countChanges(s.scanState, n); },
         [&](OstrelStore& s) { s.scanState.set(ScanState::running(walking)); },
         [&](OstrelStore& s) { s.scanState.set(ScanState::running(walking)); },
         [&](OstrelStore& s) { s.scanState.set(ScanState::running(elsewhere)); }, false},
        {"scanState running, NaN fraction", [](OstrelStore& s, int& n) { countChanges(s.scanState, n); },
         [&](OstrelStore& s) { s.scanState.set(ScanState::running(notANumber)); },
         [&](OstrelStore& s) { s.scanState.set(ScanState::running(notANumber)); },
         [&](OstrelStore& s) { s.scanState.set(ScanState::idle()); }, true},
        {"scanState failed", [](OstrelStore& s, int& n) { countChanges(s.scanState, n); },
         [](OstrelStore& s) { s.scanState.set(ScanState::failed("m", std::nullopt)); },
         [](OstrelStore& s) { s.scanState.set(ScanState::failed("m", std::nullopt)); },
         [](OstrelStore& s) { s.scanState.set(ScanState::failed("m", "r")); }, false},
        {"duplicateState", [](OstrelStore& s, int& n) { countChanges(s.duplicateState, n); }, {},
         [](OstrelStore& s) { s.duplicateState.set(ScanState::idle()); },
         [](OstrelStore& s) { s.duplicateState.set(ScanState::cancelled()); }, false},
        {"healthScore", [](OstrelStore& s, int& n) { countChanges(s.healthScore, n); }, {},
         [](OstrelStore& s) { s.healthScore.set(0); }, [](OstrelStore& s) { s.healthScore.set(70); }, false},
        {"searchText", [](OstrelStore& s, int& n) { countChanges(s.searchText, n); }, {},
         [](OstrelStore& s) { s.searchText.set(""); }, [](OstrelStore& s) { s.searchText.set("x"); }, false},
        {"selectedTempItems", [](OstrelStore& s, int& n) { countChanges(s.selectedTempItems, n); },
         [](OstrelStore& s) { s.selectedTempItems.set({"a", "b"}); },
         [](OstrelStore& s) { s.selectedTempItems.set({"b", "a"}); },
         [](OstrelStore& s) { s.selectedTempItems.set({"a"}); }, false},
        {"browseSelection", [](OstrelStore& s, int& n) { countChanges(s.browseSelection, n); }, {},
         [](OstrelStore& s) { s.browseSelection.set(std::string("/")); },
         [](OstrelStore& s) { s.browseSelection.set(std::nullopt); }, false},
        {"cleanupProgress NaN", [](OstrelStore& s, int& n) { countChanges(s.cleanupProgress, n); },
         [](OstrelStore& s) { s.cleanupProgress.set(std::nan("")); },
         [](OstrelStore& s) { s.cleanupProgress.set(std::nan("")); },
         [](OstrelStore& s) { s.cleanupProgress.set(0.5); }, true},
        {"scanTask", [](OstrelStore& s, int& n) { countChanges(s.scanTask, n); },
         [&](OstrelStore& s) { s.scanTask.set(task); }, [&](OstrelStore& s) { s.scanTask.set(task); },
         [](OstrelStore& s) { s.scanTask.set(std::nullopt); }, false},
        {"stagedActions", [](OstrelStore& s, int& n) { countChanges(s.stagedActions, n); },
         [](OstrelStore& s) { s.stagedActions.set({PlanAction::trash({FileURL("/a")})}); },
         [](OstrelStore& s) { s.stagedActions.set({PlanAction::trash({FileURL("/a")})}); },
         [](OstrelStore& s) { s.stagedActions.set({PlanAction::trash({FileURL("/b")})}); }, false},
    };
    // Each row gets a fresh store, and setUp runs before the observer is attached, so its write is
    // not counted.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.field);
        auto store = makeStore();
        if (row.setUp) row.setUp(*store);
        int count = 0;
        row.observe(*store, count);
        // The NaN rows notify on a same-value write because NaN never equals itself. {"b","a"}
        // equals {"a","b"} for selectedTempItems, so that write stays silent.
        row.writeSame(*store);
        EXPECT_EQ(count, row.sameNotifies ? 1 : 0);
        row.writeOther(*store);
        EXPECT_EQ(count, row.sameNotifies ? 2 : 1);
    }
    main.runPending();
}

// An in-place change notifies even when the closure alters nothing, because the store cannot
// compare before and after.
TEST_F(StoreState, ChangesInPlaceAlwaysNotify) {
    auto store = makeStore();
    int count = 0;
    countChanges(store->selectedPlanItems, count);
    store->selectedPlanItems.modify([](auto&) {});
    EXPECT_EQ(count, 1);
}

// Setting the screen it already shows emits nothing, and the second write of duplicates emits
// nothing, so two events result from four writes.
TEST_F(StoreState, OnlyARealChangeOfTheScreenSendsScreenViewed) {
    auto store = makeStore();
    store->screen.set(Screen::dashboard);
    EXPECT_TRUE(take().empty());
    store->screen.set(Screen::duplicates);
    store->screen.set(Screen::duplicates);
    store->screen.set(Screen::largeFiles);
    EXPECT_EQ(take(), (std::vector<std::string>{"event screen_viewed screen=duplicates",
                                                "event screen_viewed screen=largeFiles"}));
}

// The readHistory port is read at creation, and its samples keep their order.
TEST_F(StoreState, TheHistoryIsReadOnceWhenTheStoreIsMade) {
    storedHistory = {HistorySample{Date{10}}, HistorySample{Date{20}}};
    auto store = makeStore();
    ASSERT_EQ(store->history->size(), 2u);
    EXPECT_EQ(store->history.get()[1].date, Date{20});
}

TEST_F(StoreState, TheSystemPortsReadHistoryFromTheDataFolderOldestFirst) {
    // Points the data folder into the temporary folder, so the system ports read and write only
    // there.
    ScopedEnvironmentVariable data{"XDG_DATA_HOME", folder / "data"};
    makeDataDirectory();  // the store reads the history a writer left there
    const std::string path = historyFileURL().path;
    const std::string sample = R"({"date":%,"freeBytes":1,"memoryPressure":0,"swapBytes":0,"healthScore":50})";
    auto at = [&](int date) {
        std::string text = sample;
        // Puts the date where the single % placeholder stands, for example at(100) gives
        // "date":100.
        return text.replace(text.find('%'), 1, std::to_string(date));
    };
    struct Case {
        const char* name;
        std::string content;
        std::vector<double> dates;
    };
    // A file stored newest first reads back oldest first. Truncated text and a JSON object that is
    // not a list both give an empty history rather than a failure.
    const std::vector<Case> cases{
        {"newest first", "[" + at(300) + "," + at(100) + "," + at(200) + "]", {100, 200, 300}},
        {"truncated", "[" + at(300) + "," + at(100).substr(0, 20), {}},
        {"not a list", "{}", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeTestFile(path, c.content);
        StorePorts ports = systemStorePorts(nullptr, Layout::linux(home, folder / "root"), settings);
        // Clears the output channels, so this store emits nothing while it reads the file.
        ports.output = {};
        auto store = OstrelStore::create(main, workers, std::move(ports));
        std::vector<double> dates;
        for (const HistorySample& s : store->history.get()) dates.push_back(s.date.seconds);
        EXPECT_EQ(dates, c.dates);
    }
}

TEST_F(StoreState, LowPriorityScansAreOnUnlessFalseIsStored) {
    struct Case {
        const char* name;
        std::optional<SettingValue> stored;
        bool expected;
    };
    const std::vector<Case> cases{
        {"absent", std::nullopt, true},
        {"true", SettingValue(true), true},
        {"false", SettingValue(false), false},
        {"the text no", SettingValue(std::string("no")), true},
        {"a number", SettingValue(int64_t{0}), true},
    };
    // One store serves every case: the ports point at the fixture's settings, so each call sees
    // the value just written. Only a stored boolean false turns the option off.
    auto store = makeStore();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored) settings.set("lowPriorityScan", *c.stored);
        else settings.remove("lowPriorityScan");
        EXPECT_EQ(store->lowPriorityScanEnabled(), c.expected);
    }
}

TEST_F(StoreState, TheScheduleDecidesWhenAFullScanIsDue) {
    struct Case {
        std::optional<SettingValue> schedule;
        double secondsSinceFullScan;
        bool due;
    };
    // The limits are inclusive. With no schedule 86,399 seconds is not due and 86,400 is; weekly
    // needs 604,800 seconds, which is 7 × 86,400; Manual is never due. An unknown text or a number
    // behaves like the daily default.
    const std::vector<Case> cases{
        {std::nullopt, 86'399, false},
        {std::nullopt, 86'400, true},
        {SettingValue(std::string("Daily")), 86'400, true},
        {SettingValue(std::string("Weekly")), 604'799, false},
        {SettingValue(std::string("Weekly")), 604'800, true},
        {SettingValue(std::string("Manual")), 1e9, false},
        {SettingValue(std::string("Hourly")), 86'400, true},
        {SettingValue(int64_t{7}), 86'400, true},
    };
    auto store = makeStore();
    ScanResult scan = result(1);
    // Only fullScannedAt is varied, which shows that the due check reads the full-scan time.
    scan.scannedAt = now;  // a refresh later than the full scan does not count
    for (const Case& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        if (c.schedule) settings.set("scanSchedule", *c.schedule);
        else settings.remove("scanSchedule");
        scan.fullScannedAt = now.adding(-c.secondsSinceFullScan);
        EXPECT_EQ(store->isScheduledScanDue(scan), c.due) << c.secondsSinceFullScan;
    }
}

TEST_F(StoreState, ElapsedMillisecondsRoundHalvesAwayFromZero) {
    auto store = makeStore();
    EXPECT_EQ(store->elapsedMilliseconds(std::nullopt), 0);
    const Instant start = main.clock().now();
    // 1,000,500 µs is 1,000.5 ms, which rounds up to 1001. Starting 100 µs later leaves 1,000.4
    // ms, which rounds down to 1000.
    main.advance(1'000'500us);
    EXPECT_EQ(store->elapsedMilliseconds(start), 1001);
    EXPECT_EQ(store->elapsedMilliseconds(start + 100us), 1000);  // 1.0004 s
}

TEST_F(StoreState, SavesGoToTheSavePort) {
    auto store = makeStore();
    store->saveSnapshot(result(2));
    // The save reaches the port during the call itself; no executor has to run first.
    EXPECT_EQ(take(), (std::vector<std::string>{"save 2 files"}));
}

}  // namespace
}  // namespace spanwell::testing
