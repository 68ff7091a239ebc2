/*
 * Tests a monitor that takes system readings from a fixture proc tree on worker threads and
 * publishes them as an observable sample on a manual main executor. Time moves only through
 * main.advance and work runs only through runPending and runAll, so each test steps the loop by
 * hand: the loop starts, a reading runs on a utility worker, the result is published on main, and
 * the next reading is scheduled one second later. setFigures rewrites the proc files between
 * steps. The cases cover the first reading, equality suppression, pausing, teardown and show().
 */
#include "services/LiveMonitor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/FileFixtures.h"
#include "support/SysfsFixture.h"
#include "support/TemporaryFolder.h"

namespace spanwell {
namespace {

using namespace std::chrono_literals;
using testing::writeFixtureFile;

class LiveMonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::SysfsFixture sysfs(folder.path());
        // The NVMe disk from the fixture is the internal disk whose diskstats line is counted.
        sysfs.addDisk(testing::nvmeDisk());
        setFigures(100, 1000);
    }

    // Processor ticks (user = idle = `ticks`) and sectors read by the internal disk.
    void setFigures(uint64_t ticks, uint64_t sectorsRead) {
        // The cpu line sets user and idle to `ticks` and the other fields to zero. Moving from 100
        // to 200 therefore adds 100 busy and 100 idle ticks, which reads as 50% usage. btime gives
        // the boot date.
        writeFixtureFile(folder / "proc/stat", "cpu  " + std::to_string(ticks) + " 0 0 " + std::to_string(ticks) +
                                                   " 0 0 0\nbtime 1700000000\n");
        // 500 of 1000 kB available yields memoryPressure 50.
        writeFixtureFile(folder / "proc/meminfo", "MemTotal: 1000 kB\nMemAvailable: 500 kB\n");
        // The field after the device name's first two counters is sectors read. At 512 bytes a
        // sector, 1000 sectors make 512000 bytes.
        writeFixtureFile(folder / "proc/diskstats",
                         "259 0 nvme0n1 1 0 " + std::to_string(sectorsRead) + " 0 0 0 0 0 0 0 0\n");
    }

    std::shared_ptr<LiveMonitor> makeMonitor() {
        // The reader uses the fixture root and main's manual clock, so rates are computed over
        // advanced time, not wall time.
        return LiveMonitor::create(main, workers, std::make_shared<SystemMetricsReader>(folder.path(), main.clock()));
    }

    // Lets the main thread and the workers run until both are idle; returns the readings taken.
    size_t settle() {
        size_t readings = 0;
        for (;;) {
            // Main runs before each worker pass and again after it, so a reading's result is
            // published before the loop checks whether it is idle.
            main.runPending();
            size_t ran = workers.runAll();
            if (ran == 0) return readings;
            readings += ran;
        }
    }

    testing::TemporaryFolder folder;
    ManualExecutor main;
    ManualWorkers workers;
};

TEST_F(LiveMonitorTest, ShowsTheZeroSampleThenTheFirstReadingWithoutWaiting) {
    Date before = Date::now();
    auto monitor = makeMonitor();
    EXPECT_EQ(monitor->sample().get(), SystemSample::zero(monitor->sample()->bootDate));
    EXPECT_GE(monitor->sample()->bootDate, before);
    // The task exists as soon as the monitor is created, before main has run anything.
    ASSERT_TRUE(monitor->task().get());

    main.runPending();
    // The first main pass queues one reading at utility priority without waiting for the timer.
    EXPECT_EQ(workers.pendingPriorities(), (std::deque<Priority>{Priority::utility}));
    EXPECT_EQ(settle(), 1u);
    EXPECT_EQ(monitor->sample()->bootDate, Date::fromUnix(1700000000));
    EXPECT_EQ(monitor->sample()->memoryPressure, 50);
    EXPECT_EQ(monitor->sample()->bytesReadSinceBoot, 1000 * 512.0);
}

TEST_F(LiveMonitorTest, ReadsAgainOneSecondAfterEachReading) {
    auto monitor = makeMonitor();
    settle();
    // The next reading is due one second after the previous one; at 999 ms nothing is queued yet.
    main.advance(999ms);
    EXPECT_EQ(workers.pendingCount(), 0u);
    main.advance(1ms);
    setFigures(200, 1000 + 10);
    EXPECT_EQ(settle(), 1u);
    // 100 busy and 100 idle ticks over one second give 50%; 10 sectors give 5120 bytes per second.
    EXPECT_EQ(monitor->sample()->cpuUsage, 50);
    EXPECT_EQ(monitor->sample()->readRate, 10 * 512.0);
}

TEST_F(LiveMonitorTest, AReadingEqualToTheShownSampleNotifiesNoOne) {
    auto monitor = makeMonitor();
    int notified = 0;
    monitor->sample().observe([&] { ++notified; });
    settle();
    EXPECT_EQ(notified, 1);
    // With unchanged figures the second reading has zero rates and the same totals, so it equals
    // the shown sample and is not published as a change.
    main.advance(1s);  // nothing moved: no load, no rates, same totals
    EXPECT_EQ(settle(), 1u);
    EXPECT_EQ(notified, 1);
    setFigures(200, 1000);
    main.advance(1s);
    settle();
    EXPECT_EQ(notified, 2);
}

TEST_F(LiveMonitorTest, SwitchingOffAndOnWithinASecondLeavesOneLoop) {
    auto monitor = makeMonitor();
    settle();
    auto first = *monitor->task().get();
    main.advance(300ms);
    // Switching off cancels the running loop's task at once.
    monitor->setSampling(false);
    EXPECT_TRUE(first.isCancelled());
    main.advance(300ms);
    monitor->setSampling(true);
    auto second = *monitor->task().get();
    EXPECT_NE(first, second);
    EXPECT_EQ(settle(), 1u);  // the new loop's first reading
    // The cancelled loop finishes once its pending step drains, and it schedules no further
    // readings.
    EXPECT_TRUE(first.isFinished());
    for (int second = 0; second < 5; ++second) {
        main.advance(1s);
        EXPECT_EQ(workers.pendingCount(), 1u);  // one loop, one reading a second
        settle();
    }
}

TEST_F(LiveMonitorTest, AReadingInFlightWhenSwitchedOffIsNotStored) {
    auto monitor = makeMonitor();
    const SystemSample shown = monitor->sample().get();
    main.runPending();
    ASSERT_EQ(workers.pendingCount(), 1u);
    monitor->setSampling(false);
    settle();
    // Still the zero sample shown at creation, not the reading (booted at
    // 1700000000, 1000 sectors read).
    EXPECT_EQ(monitor->sample().get(), shown);
    // The zero sample's boot date comes from creation time, not from btime.
    EXPECT_NE(monitor->sample()->bootDate, Date::fromUnix(1700000000));
    EXPECT_EQ(monitor->sample()->bytesReadSinceBoot, 0);
    main.advance(10s);
    EXPECT_EQ(workers.pendingCount(), 0u);
    // After switching off, no reading is queued even ten seconds later, and the task is finished.
    EXPECT_TRUE(monitor->task()->value().isFinished());
}

TEST_F(LiveMonitorTest, SettingTheCurrentValueNeitherNotifiesNorRestarts) {
    auto monitor = makeMonitor();
    int notified = 0;
    monitor->isSampling().observe([&] { ++notified; });
    monitor->task().observe([&] { ++notified; });
    auto task = *monitor->task().get();
    monitor->setSampling(true);
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(*monitor->task().get(), task);
    EXPECT_FALSE(task.isCancelled());
    monitor->setSampling(false);
    // Switching to false raises the count across both observers to exactly one; repeating false
    // adds nothing.
    EXPECT_EQ(notified, 1);
    monitor->setSampling(false);
    EXPECT_EQ(notified, 1);
}

TEST_F(LiveMonitorTest, TheFirstReadingAfterAPauseAveragesOverThePause) {
    auto monitor = makeMonitor();
    settle();
    monitor->setSampling(false);
    settle();
    main.advance(9s);
    setFigures(200, 1000 + 100);
    monitor->setSampling(true);
    // 9 s paused plus this 1 s makes 10 s since the last stored reading. The new reading has not
    // run yet, because workers run only in settle.
    main.advance(1s);  // the new loop reads at once; time moves only through advance
    EXPECT_EQ(monitor->sample()->bytesReadSinceBoot, 1000 * 512.0);
    settle();
    EXPECT_EQ(monitor->sample()->cpuUsage, 50);
    // 100 sectors over 10 s give 5120 bytes per second instead of a one-second rate.
    EXPECT_EQ(monitor->sample()->readRate, 100 * 512.0 / 10);
}

TEST_F(LiveMonitorTest, AShownReadingIsPublishedAsTheLoopsAreUntilTheNextReading) {
    auto monitor = makeMonitor();
    monitor->setSampling(false);
    settle();
    int notified = 0;
    monitor->sample().observe([&notified] { ++notified; });
    SystemSample reading = SystemSample::zero(Date::fromUnix(1600000000));
    reading.cpuUsage = 37;
    monitor->show(reading);
    // Showing the same sample twice notifies only once.
    monitor->show(reading);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(monitor->sample().get(), reading);

    monitor->setSampling(true);
    settle();
    // Once sampling resumes, the loop's first reading replaces the shown sample.
    EXPECT_EQ(monitor->sample()->bootDate, Date::fromUnix(1700000000));
}

TEST_F(LiveMonitorTest, ReleasingTheMonitorEndsTheLoopAfterAtMostOneMoreReading) {
    auto monitor = makeMonitor();
    settle();
    auto task = *monitor->task().get();
    monitor.reset();
    // Releasing the monitor does not cancel its task; the loop notices only at its next step.
    EXPECT_FALSE(task.isCancelled());  // teardown does not cancel
    main.advance(1s);
    // The reading already scheduled still runs once, and then the loop ends with nothing more
    // queued.
    EXPECT_EQ(settle(), 1u);
    EXPECT_TRUE(task.isFinished());
    main.advance(5s);
    EXPECT_EQ(settle(), 0u);
}

}  // namespace
}  // namespace spanwell
