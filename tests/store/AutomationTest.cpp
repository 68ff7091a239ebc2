// The scheduler: when a scheduled scan and an automatic cleanup start, and
// its five-minute loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/Automation.h"
#include "store/StoreFixture.h"

namespace spanwell::testing {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

// Seconds, for shifting dates with now.adding.
constexpr double hour = 3'600;
constexpr double day = 86'400;

// Counts its queries, so the tests can show that idle time is asked for only once the other
// conditions pass. The default of 121 seconds is just over two minutes.
struct FakeIdle final : IdleTimeSource {
    std::chrono::milliseconds value = 121s;
    int queries = 0;
    std::chrono::milliseconds idleTime() override {
        ++queries;
        return value;
    }
};

struct FakePower final : PowerSource {
    bool onExternalPower = true;
    bool isOnExternalPower() override { return onExternalPower; }
};

class AutomationTest : public StoreFixture {
protected:
    // Without withIdle or withPower the port stays unset, so the automation has no source to ask.
    // Captured events go to the transcript as "event name key=value", and every property is read
    // as int64_t, so std::get throws std::bad_variant_access for any other type.
    std::shared_ptr<Automation> makeAutomation(bool withIdle = true, bool withPower = true) {
        AutomationPorts ports;
        ports.settings = &settings;
        ports.now = [this] { return now; };
        if (withIdle) ports.idle = idle;
        if (withPower) ports.power = power;
        ports.capture = [this](const std::string& event, const EventProperties& properties) {
            std::string line = "event " + event;
            for (const auto& [key, value] : properties) line += " " + key + "=" + std::to_string(std::get<int64_t>(value));
            transcript.push_back(line);
        };
        return Automation::create(main, workers, ports);
    }

    // A store that shows a scan with `freeBytes` free and plans one safe caches line.
    std::shared_ptr<OstrelStore> storeWithFree(int64_t freeBytes) {
        // The shown scan is applied through applyScan so the plan is built from it, and the
        // transcript of that step is cleared.
        auto store = makeStore();
        ScanResult scan = result(1);
        scan.volume.free = freeBytes;
        store->applyScan(scan, true);
        take();
        return store;
    }

    // The fakes outlive each automation, so a case sets them up before makeAutomation and the next
    // case must reset them.
    std::shared_ptr<FakeIdle> idle = std::make_shared<FakeIdle>();
    std::shared_ptr<FakePower> power = std::make_shared<FakePower>();
};

TEST_F(AutomationTest, AScheduledScanStartsWhenDueAndTheUserIsAway) {
    struct Case {
        const char* name;
        std::optional<SettingValue> schedule;
        std::optional<double> lastScanAgo;  // seconds before now; none: never
        std::optional<std::chrono::milliseconds> idleFor;  // none: no idle source
        bool starts;
        int idleQueries;
    };
    // Idle time is asked for only when a scan is due: exactly 120 seconds does not count as away,
    // and without an idle source a scan never starts. Daily is due at exactly one day and not one
    // second sooner, weekly at seven days. An unknown string and a value of the wrong type both
    // behave as daily.
    const std::vector<Case> cases{
        {"never scanned, away for more than two minutes", std::nullopt, std::nullopt, 121s, true, 1},
        {"away for exactly two minutes is not away", std::nullopt, std::nullopt, 120s, false, 1},
        {"no way to know whether the user is away", std::nullopt, std::nullopt, std::nullopt, false, 0},
        {"daily, a day ago", SettingValue(std::string("Daily")), day, 121s, true, 1},
        {"daily, not quite a day ago", SettingValue(std::string("Daily")), day - 1, 121s, false, 0},
        {"weekly, six days ago", SettingValue(std::string("Weekly")), 6 * day, 121s, false, 0},
        {"weekly, a week ago", SettingValue(std::string("Weekly")), 7 * day, 121s, true, 1},
        {"manual", SettingValue(std::string("Manual")), std::nullopt, 121s, false, 0},
        {"an unknown schedule counts as daily", SettingValue(std::string("Hourly")), day, 121s, true, 1},
        {"a schedule of the wrong type counts as daily", SettingValue(int64_t{7}), day - 1, 121s, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Settings are shared across cases, so each case writes or removes both keys itself.
        if (c.schedule) settings.set("scanSchedule", *c.schedule);
        else settings.remove("scanSchedule");
        if (c.lastScanAgo) settings.set("lastScheduledScan", now.adding(-*c.lastScanAgo));
        else settings.remove("lastScheduledScan");
        idle->queries = 0;
        if (c.idleFor) idle->value = *c.idleFor;
        // Passing whether the case has an idle time leaves the automation without an idle source
        // in the case that has none.
        auto automation = makeAutomation(c.idleFor.has_value());
        auto store = storeWithFree(600'000'000);
        automation->start(store);
        automation->checkScheduledScan(*store);
        EXPECT_EQ(store->scanState->isRunning(), c.starts);
        EXPECT_EQ(idle->queries, c.idleQueries);
        // When a scan starts, both the automation and the settings hold now; otherwise the stored
        // date is left untouched, present only if the case wrote one.
        const SettingRead<Date> stored = settings.read<Date>("lastScheduledScan");
        if (c.starts) {
            EXPECT_EQ(automation->lastScheduledScan.get(), std::optional<Date>(now));
            EXPECT_EQ(stored.value, now);
        } else {
            EXPECT_EQ(stored.hasValue(), c.lastScanAgo.has_value());
        }
        // Stops the scan that was started, so none is left running when the loop moves to the next
        // case.
        store->cancelScan();
    }
}

TEST_F(AutomationTest, AnAutomaticCleanupStartsWhenSpaceIsLowTheUserAwayAndThePowerOn) {
    struct Case {
        const char* name;
        std::function<void(Automation&)> setUp;
        int64_t freeBytes;
        Lines lines;  // what is told, beyond the cleanup itself
        bool scanned = true;
    };
    // 14.6 GB free is told as free_gb=15 against the default threshold of 15 GB.
    const Lines triggered{"event auto_clean_triggered free_gb=15 threshold_gb=15"};
    const auto none = [](Automation&) {};
    // Free space is told rounded (7.5 gives 8, 19.4 gives 19, 4.6 gives 5). A fractional threshold
    // is compared as it is, so 7.5 is below 7.9, but it is told as 7. Thresholds are clamped to
    // between 5 and 100. With 1,000 bytes free, every case that still starts nothing is held back
    // by its other condition. The last cleanup exactly an hour ago blocks, and one second more
    // allows.
    const std::vector<Case> cases{
        {"14.6 GB free, the default threshold", none, 14'600'000'000, triggered},
        {"15 GB free is not below 15", none, 15'000'000'000, {}},
        {"a threshold of 7.9 is compared as it is and told without its fraction",
         [this](Automation&) { settings.set("autoCleanThresholdGB", 7.9); }, 7'500'000'000,
         {"event auto_clean_triggered free_gb=8 threshold_gb=7"}},
        {"a whole-number threshold", [this](Automation&) { settings.set("autoCleanThresholdGB", int64_t{20}); },
         19'400'000'000, {"event auto_clean_triggered free_gb=19 threshold_gb=20"}},
        {"a threshold beyond the slider's end is read as its end",
         [this](Automation&) { settings.set("autoCleanThresholdGB", 1e300); }, 150'000'000'000, {}},
        {"a threshold beyond the slider's end triggers below the end",
         [this](Automation&) { settings.set("autoCleanThresholdGB", 1e300); }, 99'400'000'000,
         {"event auto_clean_triggered free_gb=99 threshold_gb=100"}},
        {"a threshold below the slider's start is read as its start",
         [this](Automation&) { settings.set("autoCleanThresholdGB", int64_t{2}); }, 4'600'000'000,
         {"event auto_clean_triggered free_gb=5 threshold_gb=5"}},
        {"a threshold that is no number is the default",
         [this](Automation&) { settings.set("autoCleanThresholdGB", std::string("lots")); },
         14'600'000'000, triggered},
        {"switched off", [this](Automation&) { settings.set("autoClean", false); }, 1'000, {}},
        {"nothing scanned yet", none, 1'000, {}, false},
        {"the user is at the keyboard", [this](Automation&) { idle->value = 120s; }, 1'000, {}},
        {"on battery", [this](Automation&) { power->onExternalPower = false; }, 1'000, {}},
        {"the last one under an hour ago",
         [this](Automation& a) { a.lastAutoClean.set(now.adding(-hour)); }, 1'000, {}},
        {"the last one over an hour ago",
         [this](Automation& a) { a.lastAutoClean.set(now.adding(-hour - 1)); }, 14'600'000'000,
         triggered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts back the defaults, which a case may have changed through the shared settings and
        // fakes.
        settings.set("autoClean", true);
        settings.remove("autoCleanThresholdGB");
        settings.set("thinSnapshots", true);
        idle->value = 121s;
        power->onExternalPower = true;
        auto automation = makeAutomation();
        c.setUp(*automation);
        auto store = c.scanned ? storeWithFree(c.freeBytes) : makeStore();
        take();
        // Kept to show that a check that starts nothing leaves the slot unchanged.
        const std::optional<Date> before = automation->lastAutoClean.get();
        automation->checkAutoClean(*store);
        Lines lines = take();
        // Any line in the transcript means a cleanup was started, since nothing else is told by
        // the check.
        const bool cleaned = !lines.empty();
        if (cleaned) {
            // The store's automatic cleanup follows, thinning as the setting says.
            EXPECT_EQ(lines.at(1), "event auto_clean_started action_count=2 pending_bytes=120000");
            // The cleanup's own lines are checked above, so only the trigger event is compared
            // with the case.
            lines.resize(1);
            EXPECT_EQ(describe(store->stagedActions.get()).back(), "thinSnapshots");
            EXPECT_EQ(automation->lastAutoClean.get(), std::optional<Date>(now));
        } else {
            EXPECT_EQ(automation->lastAutoClean.get(), before);
        }
        EXPECT_EQ(lines, c.lines);
        // Lets the cleanup finish before the next case makes a new store.
        settle();
    }
}

// The hourly slot is used, and "auto_clean_triggered" sent, only by a check
// that starts a cleanup: not while an earlier cleaner is still at work, nor
// when the plan has nothing safe to clean and no thinning is asked for.
TEST_F(AutomationTest, OnlyACleanupThatStartsUsesTheSlotAndIsTold) {
    settings.set("autoClean", true);
    settings.set("thinSnapshots", false);
    auto automation = makeAutomation();

    // An earlier cleaner works on (its sheet was closed).
    auto store = storeWithFree(1'000);
    // A cleanup started from the temporary items screen with useTrash, then its sheet closed,
    // leaves the cleaner working.
    store->screen.set(Screen::temporary);
    store->selectedTempItems.set({"npm cache"});
    store->prepareCleanup();
    store->startCleanup(true);
    store->closeCleanupSheet();
    take();
    // While that cleaner works the check tells nothing and leaves the slot unused.
    automation->checkAutoClean(*store);
    EXPECT_EQ(take(), Lines{});
    EXPECT_FALSE(automation->lastAutoClean.get());
    settle();  // the cleaner returns
    // Two more seconds pass before the store stops counting the cleanup as working, which the next
    // assertion checks.
    main.advance(2s);
    settle();
    take();
    ASSERT_FALSE(store->isCleanupWorking());
    automation->checkAutoClean(*store);
    const Lines started = take();
    ASSERT_FALSE(started.empty());
    // 1,000 bytes free rounds to free_gb=0, below the default 15.
    EXPECT_EQ(started.front(), "event auto_clean_triggered free_gb=0 threshold_gb=15");
    EXPECT_EQ(automation->lastAutoClean.get(), std::optional<Date>(now));
    settle();

    // Nothing safe in the plan.
    auto bare = makeAutomation();
    auto empty = makeStore();
    ScanResult scan = result(1);
    scan.volume.free = 1'000;
    // Without temporary items the plan has no safe line, and with thinSnapshots off there is
    // nothing to run, so no event is told and the slot is not used.
    scan.temporaryItems.clear();
    empty->applyScan(scan, true);
    take();
    bare->checkAutoClean(*empty);
    EXPECT_EQ(take(), Lines{});
    EXPECT_FALSE(bare->lastAutoClean.get());
}

TEST_F(AutomationTest, TheLoopChecksEveryFiveMinutesUnlessAScanRuns) {
    settings.set("autoClean", true);
    auto automation = makeAutomation();
    auto store = storeWithFree(1'000'000'000);
    automation->start(store);
    // The loop's first wake-up is 300 seconds after start, so at 299 seconds nothing has happened.
    main.advance(299s);
    EXPECT_TRUE(take().empty());
    // Both at one wake-up: the scan it starts does not keep the cleanup from starting.
    main.advance(1s);
    Lines lines = take();
    // The scan's event comes first, one line follows it, and the trigger comes third.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "event scan_started type=full");
    EXPECT_EQ(lines[2], "event auto_clean_triggered free_gb=1 threshold_gb=15");

    // Five minutes later the scan still runs: neither check is made.
    now = now.adding(2 * day);
    // Moving two days ahead makes a scheduled scan due and clearing lastAutoClean frees the slot,
    // so only the running scan can keep both checks from running.
    automation->lastAutoClean.set(std::nullopt);
    main.advance(300s);
    EXPECT_TRUE(store->scanState->isRunning());
    EXPECT_TRUE(take().empty());
    EXPECT_FALSE(automation->lastAutoClean.get());

    // Once it is done, the next wake-up checks again.
    settle();
    take();
    main.advance(300s);
    lines = take();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "event scan_started type=full"), lines.end());
}

TEST_F(AutomationTest, StartingAgainReplacesTheLoopAndReadsTheLastScheduledScan) {
    // The stored date is read when the loop starts, as the next assertion shows.
    settings.set("lastScheduledScan", now.adding(-hour));
    auto automation = makeAutomation();
    auto store = storeWithFree(600'000'000);
    automation->start(store);
    // The handle of the running loop, kept to show it is cancelled when the loop is started again.
    const TaskHandle first = automation->timer->value();
    EXPECT_EQ(automation->lastScheduledScan.get(), std::optional<Date>(now.adding(-hour)));
    main.advance(200s);
    // Removing the setting before the second start shows that start reads it again, now finding
    // none.
    settings.remove("lastScheduledScan");
    automation->start(store);
    EXPECT_TRUE(first.isCancelled());
    EXPECT_FALSE(automation->lastScheduledScan.get());
    // The new loop's first wake-up is five minutes after its start, not the old one's.
    main.advance(299s);
    EXPECT_TRUE(take().empty());
    // 300 seconds after the second start, 500 after the first, the new loop wakes and, with no
    // scheduled scan on record, starts one.
    main.advance(1s);
    EXPECT_EQ(take().at(0), "event scan_started type=full");
    EXPECT_TRUE(first.isFinished());
}

TEST_F(AutomationTest, TheLoopOutlivesItsStoreAndEndsWithItsScheduler) {
    auto automation = makeAutomation();
    auto store = storeWithFree(600'000'000);
    automation->start(store);
    // The loop holds the store in a way that lets it go: after two wake-ups with the store
    // released nothing is told, yet the loop keeps running.
    store.reset();
    main.advance(600s);
    EXPECT_TRUE(take().empty());
    const TaskHandle loop = automation->timer->value();
    EXPECT_FALSE(loop.isFinished());
    // With the automation released, the loop's next wake-up ends it.
    automation.reset();
    main.advance(300s);
    EXPECT_TRUE(loop.isFinished());
}

}  // namespace
}  // namespace spanwell::testing
