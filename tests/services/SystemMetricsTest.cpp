/*
 * Tests the system metrics reader against a fake proc and sysfs tree built in a temporary folder,
 * with a fake clock standing in for elapsed time. Each test writes fixture files (proc/stat,
 * proc/meminfo, proc/diskstats), calls a reader method, and checks the fields it fills in a
 * SystemSample. Rates come from the reader's stored counters and the clock time since the previous
 * reading, so the first CPU or disk reading always yields zero rates and call order matters. Disk
 * totals are expected to count only internal hardware whole disks. The last tests cover
 * SystemSample's own uptime text and equality.
 */
#include "services/SystemMetrics.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/FileFixtures.h"
#include "support/SysfsFixture.h"
#include "support/TemporaryFolder.h"
#include "support/TableRowName.h"

namespace spanwell {
namespace {

using namespace std::chrono_literals;
using testing::SysfsFixture;
using testing::TemporaryFolder;
using testing::writeFixtureFile;

// Converts meminfo kB figures to bytes in expectations: 8388608 kB × 1024 is 8 GiB.
constexpr double GiB = 1024.0 * 1024 * 1024;

// A diskstats line with the given sectors read and written.
std::string statLine(unsigned major, unsigned minor, const std::string& name, uint64_t read, uint64_t written) {
    // Follows the /proc/diskstats layout: after the name come reads completed (100), reads merged,
    // sectors read, time reading, writes completed (50), writes merged, sectors written, then
    // timing and discard fields. Sectors are 512-byte units, which is why the tests multiply by
    // 512.
    return std::to_string(major) + " " + std::to_string(minor) + " " + name + " 100 0 " + std::to_string(read) +
           " 10 50 0 " + std::to_string(written) + " 20 0 30 40 0 0 0 0 0 0\n";
}

// Each test gets a fresh fake root, a fake clock and a reader over both; the reader is declared
// last because it is built from the folder and the clock.
class SystemMetricsTest : public ::testing::Test {
protected:
    void file(const std::string& relative, const std::string& content) { writeFixtureFile(folder / relative, content); }
    // Writes the aggregate line with two spaces after "cpu", as the kernel does, plus a per-core
    // line and a btime line, so tests that only set ticks also provide a boot time.
    void cpu(const std::string& ticks) { file("proc/stat", "cpu  " + ticks + "\ncpu0 1 2 3 4\nbtime 1700000000\n"); }

    TemporaryFolder folder;
    FakeClock clock;
    SystemMetricsReader reader{folder.path(), clock};
};

// A laptop-like machine: an internal NVMe disk with a partition and an
// encrypted volume on it, an internal SATA disk, a USB disk, an internal SD
// card reader, and loop, zram and RAID devices.
class DiskMachineTest : public SystemMetricsTest {
protected:
    // Major and minor numbers here match those in stats(), which lets a diskstats line be tied to
    // its sysfs device; the partition is 259:1 and the mapper 253:0 sits on top of it.
    void SetUp() override {
        SysfsFixture sysfs(folder.path());
        sysfs.addDisk(testing::nvmeDisk());
        sysfs.addPartition("nvme0n1", "nvme0n1p1", 259, 1);
        sysfs.addMapper("dm-0", 253, 0, {"nvme0n1p1"}, "cryptroot");
        sysfs.addDisk(testing::sataDisk());
        sysfs.addDisk(testing::usbDisk());
        sysfs.addDisk(testing::sdCardDisk());
        sysfs.addDisk({"virtual", "loop0", 7, 0, "0", std::nullopt, std::nullopt, {}});
        sysfs.addDisk({"virtual", "zram0", 252, 0, "0", std::nullopt, std::nullopt, {}});
        sysfs.addDisk({"virtual", "md0", 9, 0, "0", std::nullopt, std::nullopt, {}});
    }

    // The NVMe disk, its partition and its mapper all carry the same counts, so counting anything
    // besides the whole disk would multiply the total. USB, SD card, loop, zram and md lines carry
    // large counts that must never appear in totals.
    void stats(uint64_t nvmeRead, uint64_t nvmeWritten) {
        file("proc/diskstats", statLine(259, 0, "nvme0n1", nvmeRead, nvmeWritten) +
                                   statLine(259, 1, "nvme0n1p1", nvmeRead, nvmeWritten) +
                                   statLine(253, 0, "dm-0", nvmeRead, nvmeWritten) +
                                   statLine(8, 0, "sda", 1000, 2000) + statLine(8, 16, "sdb", 50000, 50000) +
                                   statLine(179, 0, "mmcblk0", 70000, 70000) + statLine(7, 0, "loop0", 9000, 0) +
                                   statLine(252, 0, "zram0", 8000, 8000) + statLine(9, 0, "md0", 6000, 6000));
    }
};

// Only nvme0n1 and sda count: (4000 + 1000) × 512 = 2,560,000 bytes read, and (8000 + 2000) × 512
// bytes written.
TEST_F(DiskMachineTest, CountsEachInternalHardwareDiskOnce) {
    stats(4000, 8000);
    SystemSample sample;
    reader.readDiskIO(sample);
    EXPECT_EQ(sample.bytesReadSinceBoot, (4000 + 1000) * 512.0);
    EXPECT_EQ(sample.bytesWrittenSinceBoot, (8000 + 2000) * 512.0);
}

// After 2 s the reading has gained 400 sectors, so the rate is 400 × 512 / 2 = 102,400 bytes per
// second.
TEST_F(DiskMachineTest, FirstReadingHasTotalsButNoRatesThenRatesOverTheElapsedTime) {
    stats(4000, 8000);
    SystemSample first;
    reader.readDiskIO(first);
    EXPECT_EQ(first.readRate, 0);
    EXPECT_EQ(first.writeRate, 0);
    EXPECT_GT(first.bytesReadSinceBoot, 0);

    clock.advance(2s);
    stats(4000 + 400, 8000 + 800);
    SystemSample second;
    reader.readDiskIO(second);
    EXPECT_EQ(second.readRate, 400 * 512.0 / 2);
    EXPECT_EQ(second.writeRate, 800 * 512.0 / 2);
}

// A reading 40 ms after the previous one still reports zero rates, yet its counters become the
// reference: one second later, read is (4200 − 4100) × 512 = 51,200 B/s, and write is zero because
// 8100 did not move.
TEST_F(DiskMachineTest, ReadingsCloserThanAFiftiethOfASecondKeepTheirRatesButStoreCounters) {
    stats(4000, 8000);
    SystemSample sample;
    reader.readDiskIO(sample);
    clock.advance(40ms);
    stats(4100, 8100);
    SystemSample close;
    reader.readDiskIO(close);
    EXPECT_EQ(close.readRate, 0);
    EXPECT_EQ(close.writeRate, 0);
    clock.advance(1s);
    stats(4200, 8100);
    SystemSample next;
    reader.readDiskIO(next);
    EXPECT_EQ(next.readRate, 100 * 512.0);  // measured from the close reading
    EXPECT_EQ(next.writeRate, 0);
}

// The NVMe read counter drops from 4000 to 10, so the summed read total falls from 5000 to 1010
// and the read rate is zero. Writes still rise by 1000 sectors in 1 s. The next reading measures
// from 1010 to 1020: 10 × 512 B/s.
TEST_F(DiskMachineTest, TotalsThatGoBackGiveNoRateNotAHugeOne) {
    stats(4000, 8000);
    SystemSample sample;
    reader.readDiskIO(sample);
    clock.advance(1s);
    stats(10, 9000);  // the NVMe disk's read counter was reset
    SystemSample after;
    reader.readDiskIO(after);
    EXPECT_EQ(after.readRate, 0);
    EXPECT_EQ(after.writeRate, 1000 * 512.0);
    clock.advance(1s);
    stats(20, 9000);  // the reset counters are the new reference
    SystemSample later;
    reader.readDiskIO(later);
    EXPECT_EQ(later.readRate, 10 * 512.0);
}

// With no diskstats file, the sample keeps its preset rate of 7 and its zero total. The stored
// counters from the first reading survive, so the later rate is 200 sectors over 2 s.
TEST_F(DiskMachineTest, UnreadableStatisticsLeaveTheSampleAndTheStoredCountersAlone) {
    stats(4000, 8000);
    SystemSample sample;
    reader.readDiskIO(sample);
    clock.advance(1s);
    std::filesystem::remove(folder / "proc/diskstats");
    SystemSample missing;
    missing.readRate = 7;
    reader.readDiskIO(missing);
    EXPECT_EQ(missing.bytesReadSinceBoot, 0);
    EXPECT_EQ(missing.readRate, 7);
    clock.advance(1s);
    stats(4200, 8000);
    SystemSample back;
    reader.readDiskIO(back);
    EXPECT_EQ(back.readRate, 200 * 512.0 / 2);  // over both seconds since the stored counters
}

// Only the well-formed sda line counts. The other lines add nothing: one has non-numeric fields,
// one is too short, one has NUL and 0xff bytes, and one has a sectors-read value beyond 64 bits.
// The overflowing line is dropped whole, so its 5 written sectors are not counted either.
TEST_F(DiskMachineTest, GarbageLinesAddNothing) {
    stats(4000, 8000);
    std::string text = statLine(8, 0, "sda", 1000, 2000) + "8 0 sda x y z\n259 0 nvme0n1 1 2\n" + std::string("\0\xff\n", 3) +
                       "259 0 nvme0n1 1 0 99999999999999999999999 0 0 0 5\n";
    file("proc/diskstats", text);
    SystemSample sample;
    reader.readDiskIO(sample);
    EXPECT_EQ(sample.bytesReadSinceBoot, 1000 * 512.0);
    EXPECT_EQ(sample.bytesWrittenSinceBoot, 2000 * 512.0);
}

// The injected layout function counts its calls. Changed counters, including a write count going
// from 0 to 5, do not trigger a new layout read. A new line or a name with a new major:minor does.
// A missing statistics file triggers nothing.
TEST_F(SystemMetricsTest, TheDiskLayoutIsReadAgainOnlyWhenTheDevicesChange) {
    int layoutReads = 0;
    SystemMetricsReader counting(folder.path(), clock, [&](const std::string& root) {
        ++layoutReads;
        return internalDisks(root);
    });
    SysfsFixture sysfs(folder.path());
    sysfs.addDisk(testing::nvmeDisk());
    // Returns the read total in sectors for compact comparisons.
    auto reading = [&](const std::string& diskstats) {
        file("proc/diskstats", diskstats);
        SystemSample sample;
        counting.readDiskIO(sample);
        return sample.bytesReadSinceBoot / 512;
    };
    const std::string nvme = statLine(259, 0, "nvme0n1", 1000, 0);
    EXPECT_EQ(reading(nvme), 1000);
    EXPECT_EQ(reading(statLine(259, 0, "nvme0n1", 1100, 0)), 1100);
    EXPECT_EQ(reading(statLine(259, 0, "nvme0n1", 1200, 5)), 1200);
    EXPECT_EQ(layoutReads, 1);

    // A disk plugged in: its own line in the statistics, and it counts.
    sysfs.addDisk(testing::sataDisk());
    const std::string sata = statLine(8, 0, "sda", 300, 0);
    EXPECT_EQ(reading(statLine(259, 0, "nvme0n1", 1200, 5) + sata), 1500);
    EXPECT_EQ(layoutReads, 2);
    EXPECT_EQ(reading(statLine(259, 0, "nvme0n1", 1300, 5) + sata), 1600);
    EXPECT_EQ(layoutReads, 2);

    // A device that takes another number under the same name is another device.
    EXPECT_EQ(reading(statLine(259, 0, "nvme0n1", 1300, 5) + statLine(8, 32, "sda", 300, 0)), 1600);
    EXPECT_EQ(layoutReads, 3);
    // Unreadable statistics tell nothing about the devices.
    std::filesystem::remove(folder / "proc/diskstats");
    SystemSample missing;
    counting.readDiskIO(missing);
    EXPECT_EQ(layoutReads, 3);
}

// An SD card reader counts as internal hardware here, yet its 70,000 sectors are excluded, so both
// totals stay at zero.
TEST_F(SystemMetricsTest, AMachineWhoseOnlyDiskIsAnInternalCardReaderReportsNoDiskTotals) {
    SysfsFixture sysfs(folder.path());
    sysfs.addDisk(testing::sdCardDisk());
    file("proc/diskstats", statLine(179, 0, "mmcblk0", 70000, 70000));
    SystemSample sample;
    reader.readDiskIO(sample);
    EXPECT_EQ(sample.bytesReadSinceBoot, 0);
    EXPECT_EQ(sample.bytesWrittenSinceBoot, 0);
}

// The expected load is busy ticks over all ticks since the last reading, with iowait counted as
// idle. For example, in "nice, system and interrupts" busy grows by 10 + 10 + 5 + 5 = 30 and idle
// by 30, giving 50. In "waiting for the disk", busy grows by 10 against 30 iowait, giving 25.
TEST_F(SystemMetricsTest, ProcessorLoadIsTheBusyShareOfTheTicksSinceTheLastReading) {
    struct Case {
        const char* name;
        const char* before;  // user nice system idle iowait irq softirq
        const char* after;
        double expected;
    };
    const Case cases[] = {
        {"only idle advanced", "100 0 100 100 0 0 0", "100 0 100 300 0 0 0", 0},
        {"user and idle advanced equally", "100 0 100 100 0 0 0", "200 0 100 200 0 0 0", 50},
        {"nice, system and interrupts are busy", "0 10 10 10 0 0 0", "0 20 20 40 0 5 5", 50},
        {"waiting for the disk is idle", "10 0 0 0 0 0 0", "20 0 0 0 30 0 0", 25},
        {"a counter that went back counts nothing", "500 0 0 100 0 0 0", "100 0 0 200 0 0 0", 0},
        {"nothing advanced", "1 1 1 1 1 1 1", "1 1 1 1 1 1 1", 0},
        {"four fields of an old kernel", "10 0 10 10", "20 0 10 20", 50},
    };
    // A fresh reader per case keeps one case's stored ticks from becoming the next case's
    // reference.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SystemMetricsReader fresh(folder.path(), clock);
        cpu(c.before);
        EXPECT_EQ(fresh.cpuUsage(), 0);  // the first reading
        cpu(c.after);
        EXPECT_DOUBLE_EQ(fresh.cpuUsage(), c.expected);
    }
}

// Each malformed file returns zero without replacing the stored ticks. The final reading is
// therefore measured against 100 0 100 100: busy +100 and idle +100 give 50.
TEST_F(SystemMetricsTest, AnUnreadableProcessorLineGivesZeroAndKeepsTheStoredTicks) {
    cpu("100 0 100 100 0 0 0");
    reader.cpuUsage();
    for (const char* garbage : {"cpu  1 2 x 4\n", "cpu 1\n", "", "\xff\xfe\0cpu", "intr 5\n"}) {
        file("proc/stat", garbage);
        EXPECT_EQ(reader.cpuUsage(), 0) << garbage;
    }
    cpu("200 0 100 200 0 0 0");
    EXPECT_DOUBLE_EQ(reader.cpuUsage(), 50);
}

// Pressure is (total − available) / total × 100, for example (8388608 − 4194304) / 8388608 = 50%.
// More available than total gives 0. Without MemAvailable, with a zero total, or with unreadable
// input, pressure keeps its preset 33. In the missing-MemAvailable case, physicalMemory is still
// set from MemTotal: 100 kB gives 102,400 bytes.
TEST_F(SystemMetricsTest, MemoryPressureIsTheShareOfMemoryInUse) {
    struct Case {
        const char* name;
        std::string meminfo;
        double physical;
        double pressure;  // the sample starts at 33
    };
    const Case cases[] = {
        {"half in use", "MemTotal: 8388608 kB\nMemFree: 10 kB\nMemAvailable: 4194304 kB\n", 8 * GiB, 50},
        {"a quarter in use", "MemTotal:       8388608 kB\nMemAvailable:   6291456 kB\n", 8 * GiB, 25},
        {"more available than total", "MemTotal: 100 kB\nMemAvailable: 200 kB\n", 102400, 0},
        {"no available figure", "MemTotal: 100 kB\nMemFree: 50 kB\n", 102400, 33},
        {"no memory", "MemTotal: 0 kB\nMemAvailable: 0 kB\n", 0, 33},
        {"garbage", "MemTotal: lots\n\xff\xff", 0, 33},
        {"empty", "", 0, 33},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        file("proc/meminfo", c.meminfo);
        SystemSample sample;
        sample.memoryPressure = 33;
        reader.readMemory(sample);
        EXPECT_EQ(sample.physicalMemory, c.physical);
        EXPECT_DOUBLE_EQ(sample.memoryPressure, c.pressure);
    }
}

// Used swap is total minus free: 2097152 − 1048576 kB = 1 GiB. When SwapFree is missing, swapUsed
// keeps its preset 5 and swapTotal stays at 0.
TEST_F(SystemMetricsTest, SwapFromTotalAndFree) {
    file("proc/meminfo", "SwapTotal: 2097152 kB\nSwapFree: 1048576 kB\n");
    SystemSample sample;
    reader.readSwap(sample);
    EXPECT_EQ(sample.swapTotal, 2 * GiB);
    EXPECT_EQ(sample.swapUsed, 1 * GiB);

    file("proc/meminfo", "SwapTotal: 2097152 kB\n");  // cut short
    SystemSample untouched;
    untouched.swapUsed = 5;
    reader.readSwap(untouched);
    EXPECT_EQ(untouched.swapUsed, 5);
    EXPECT_EQ(untouched.swapTotal, 0);
}

// An unparseable btime falls back to the current time, which is checked by bracketing it between
// two Date::now() calls.
TEST_F(SystemMetricsTest, BootDateFromTheKernelElseNow) {
    cpu("1 2 3 4");
    EXPECT_EQ(reader.bootDate(), Date::fromUnix(1700000000));
    file("proc/stat", "btime soon\n");
    Date before = Date::now();
    Date fallback = reader.bootDate();
    EXPECT_GE(fallback, before);
    EXPECT_LE(fallback, Date::now());
}

// readSample gathers every reading at once. Swap used is the whole 1024 kB (1 MiB) because nothing
// is free. The second sample, 1 s later, gives CPU 50 and a read rate of 100 × 512.
TEST_F(DiskMachineTest, AWholeSampleReadsEveryFigure) {
    cpu("100 0 100 100 0 0 0");
    file("proc/meminfo", "MemTotal: 8388608 kB\nMemAvailable: 4194304 kB\nSwapTotal: 1024 kB\nSwapFree: 0 kB\n");
    stats(4000, 8000);
    SystemSample first = reader.readSample();
    EXPECT_EQ(first.bootDate, Date::fromUnix(1700000000));
    EXPECT_EQ(first.memoryPressure, 50);
    EXPECT_EQ(first.swapUsed, 1024 * 1024);
    EXPECT_EQ(first.cpuUsage, 0);
    EXPECT_EQ(first.readRate, 0);
    EXPECT_EQ(first.bytesReadSinceBoot, 5000 * 512.0);

    clock.advance(1s);
    cpu("200 0 100 200 0 0 0");
    stats(4100, 8000);
    SystemSample second = reader.readSample();
    EXPECT_EQ(second.cpuUsage, 50);
    EXPECT_EQ(second.readRate, 100 * 512.0);
}

// Seconds are dropped rather than rounded up (3659 s shows "1h"), anything under a minute shows
// "0m", and a boot date in the future also shows "0m".
TEST(SystemSample, UptimeShowsDaysHoursAndMinutesLeavingOutZeroUnits) {
    struct Case {
        double seconds;
        const char* expected;
    };
    const Case cases[] = {
        {2 * 86400 + 5 * 60, "2d 5m"},
        {3600 + 59, "1h"},
        {86400 + 3 * 3600 + 7 * 60 + 30, "1d 3h 7m"},
        {30, "0m"},
        {-100, "0m"},  // a boot date after now
    };
    Date now = Date::fromUnix(1700000000);
    for (const auto& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        SystemSample sample = SystemSample::zero(now.adding(-c.seconds));
        EXPECT_EQ(sample.uptimeText(now), c.expected) << c.seconds;
    }
}

// A change to writeRate alone, or to bootDate alone, is enough to make two samples unequal.
TEST(SystemSample, EqualOnlyWhenEveryFieldIsEqual) {
    Date boot = Date::fromUnix(1700000000);
    SystemSample a = SystemSample::zero(boot), b = SystemSample::zero(boot);
    EXPECT_EQ(a, b);
    b.writeRate = 1;
    EXPECT_NE(a, b);
    b = a;
    b.bootDate = boot.adding(1);
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace spanwell
