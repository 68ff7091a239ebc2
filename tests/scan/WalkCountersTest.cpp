/*
 * Checks WalkCounters, which counts folders and bytes as a walk visits them and sends a
 * ScanProgress to its report callback every 2000 folders. Every guard interval it also reads the
 * memory footprint, keeps the peak, and throws ScanError when the budget is passed. The last tests
 * check that error's texts and WalkThrottle's timing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/ScanError.h"
#include "scan/WalkCounters.h"

using namespace spanwell;

namespace {

// Collects every progress report. The callback captures this, so the recorder must outlive the
// counters it is handed to.
struct Recorder {
    std::vector<ScanProgress> reports;
    WalkCounters::Report callback() {
        return [this](const ScanProgress& progress) { reports.push_back(progress); };
    }
};

// A footprint that never changes; when reads is given, each reading is counted in it.
WalkCounters::FootprintSource fixedFootprint(int64_t bytes, int* reads = nullptr) {
    return [bytes, reads] {
        if (reads) ++*reads;
        return bytes;
    };
}

}  // namespace

TEST(WalkCounters, ReportsEveryTwoThousandFoldersWithTheExpectedFraction) {
    struct Case {
        int64_t expected;
        int folders;
        std::vector<double> fractions;
    };
    // The fraction is folders visited over the expected count, capped at 0.99. With 10,000
    // expected, reports at 2000 to 8000 give 0.2 to 0.8, then 10,000 and 12,000 give 0.99. An
    // expected count of 0 or below gives 0, and 1999 folders give no report.
    const Case cases[] = {
        {0, 1999, {}},
        {0, 4000, {0, 0}},
        {10'000, 12'000, {0.2, 0.4, 0.6, 0.8, 0.99, 0.99}},
        {-5, 2000, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        Recorder recorder;
        // The budget is far above the constant footprint of 1, so the guard never throws here.
        WalkCounters counters("Measuring", recorder.callback(), MemoryGuard{1'000'000'000'000, 512}, c.expected,
                              "/home/alice", fixedFootprint(1));
        for (int i = 1; i <= c.folders; ++i) counters.visit(10, "/home/alice/f" + std::to_string(i));
        ASSERT_EQ(recorder.reports.size(), c.fractions.size());
        for (size_t i = 0; i < c.fractions.size(); ++i) {
            const auto& report = recorder.reports[i];
            EXPECT_DOUBLE_EQ(report.fraction, c.fractions[i]);
            EXPECT_EQ(report.stage, "Measuring");
            EXPECT_EQ(report.directoriesVisited, 2000 * int64_t(i + 1));
            EXPECT_EQ(report.bytesMeasured, 20'000 * int64_t(i + 1));
            // Paths under the home folder are shown from "~": /home/alice/f2000 becomes ~/f2000.
            EXPECT_EQ(report.currentPath, "~/f" + std::to_string(2000 * (i + 1)));
        }
        EXPECT_EQ(counters.directories(), c.folders);
        EXPECT_EQ(counters.bytes(), 10 * int64_t{c.folders});
    }
}

TEST(WalkCounters, FoldersDiscountedToBeWalkedAgainAreNotReportedTwice) {
    Recorder recorder;
    WalkCounters counters("Measuring", recorder.callback(), MemoryGuard{}, 0, "/h", fixedFootprint(1));
    for (int i = 0; i < 2500; ++i) counters.visit(10, "/h/a");
    // Takes back 1000 folders and 10,000 bytes, so the count drops to 1500 and crosses 2000 again
    // on the way back up. That crossing is not reported again; the next report comes at 4000.
    counters.discount(1000, 10'000);
    EXPECT_EQ(counters.directories(), 1500);
    EXPECT_EQ(counters.bytes(), 15'000);
    for (int i = 0; i < 2600; ++i) counters.visit(10, "/h/b");
    ASSERT_EQ(recorder.reports.size(), 2u);
    EXPECT_EQ(recorder.reports[0].directoriesVisited, 2000);
    EXPECT_EQ(recorder.reports[1].directoriesVisited, 4000);
    EXPECT_EQ(recorder.reports[1].bytesMeasured, 40'000);
}

TEST(WalkCounters, ProgressPathsShowTheHomeFolderOnlyForPathsInsideIt) {
    const std::pair<std::string, std::string> cases[] = {
        {"/Users/alice", "~"},
        {"/Users/alice/Music", "~/Music"},
        {"/Users/alice2/x", "/Users/alice2/x"},  // a sibling that shares the prefix is not home
        {"/opt/\xff", "/opt/\xEF\xBF\xBD"},
    };
    for (const auto& [path, shown] : cases) {
        Recorder recorder;
        WalkCounters counters("Measuring", recorder.callback(), MemoryGuard{}, 0, "/Users/alice", fixedFootprint(1));
        // 1999 folders come first, so the case's path is the 2000th and is the one the single
        // report shows.
        for (int i = 1; i < 2000; ++i) counters.visit(0, "/elsewhere");
        counters.visit(0, path);
        ASSERT_EQ(recorder.reports.size(), 1u);
        EXPECT_EQ(recorder.reports[0].currentPath, shown) << path;
    }
}

TEST(WalkCounters, TheFootprintIsSampledEvery512FoldersForItsPeak) {
    int reads = 0;
    int64_t footprint = 100;
    // No report callback is given; only the footprint source is watched.
    WalkCounters counters("Measuring", {}, MemoryGuard{1'000'000, 512}, 0, "/h", [&] {
        ++reads;
        return footprint;
    });
    for (int i = 1; i <= 511; ++i) counters.visit(0, "/x");
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(counters.peakFootprint(), 0);
    // The 512th folder takes the first reading. Later readings come at 1024 (900) and 1536 (300),
    // so the peak stays 900.
    counters.visit(0, "/x");
    EXPECT_EQ(reads, 1);  // one reading serves the peak and the guard
    footprint = 900;
    for (int i = 0; i < 512; ++i) counters.visit(0, "/x");
    footprint = 300;
    for (int i = 0; i < 512; ++i) counters.visit(0, "/x");
    EXPECT_EQ(reads, 3);
    EXPECT_EQ(counters.peakFootprint(), 900);
}

TEST(WalkCounters, TheMemoryGuardStopsTheWalkAtItsInterval) {
    Recorder recorder;
    WalkCounters counters("Measuring", recorder.callback(), MemoryGuard{5000, 3}, 0, "/h", fixedFootprint(6000));
    counters.visit(0, "/a");
    counters.visit(0, "/b");
    try {
        // With interval 3, the third visit reads 6000, over the 5000 budget, and throws. That
        // folder is still counted, so directories() is 3.
        counters.visit(0, "/c");
        FAIL() << "no error";
    } catch (const ScanError& error) {
        EXPECT_EQ(error.kind(), ScanError::Kind::memoryBudgetExceeded);
        EXPECT_EQ(error.used(), 6000);
        EXPECT_EQ(error.budget(), 5000);
    }
    EXPECT_EQ(counters.directories(), 3);

    // At the budget is not over it; an interval of 0 checks every folder.
    WalkCounters atBudget("Measuring", {}, MemoryGuard{6000, 0}, 0, "/h", fixedFootprint(6000));
    EXPECT_NO_THROW(atBudget.visit(0, "/a"));
}

TEST(WalkCounters, ScanErrorTexts) {
    auto error = ScanError::memoryBudgetExceeded(1'500'000'000, 1'200'000'000);
    EXPECT_EQ(error.errorDescription(), "The scan stopped after using 1.5 GB of memory, above its 1.2 GB budget.");
    // GB here are decimal: 1,500,000,000 bytes show as 1.5 GB.
    EXPECT_STREQ(error.what(), error.errorDescription().c_str());
    EXPECT_EQ(error.recoverySuggestion(),
              "Exclude the largest folders in Settings \u2192 Exclusions and scan again. Build output and package "
              "cache folders are usually the cause.");
}

TEST(WalkCounters, ThrottleLetsTheFirstCallThroughThenWaitsItsInterval) {
    WalkThrottle throttle(0.4);
    auto start = WalkThrottle::Clock::now();
    EXPECT_TRUE(throttle.ready(start));
    EXPECT_FALSE(throttle.ready(start + std::chrono::milliseconds(399)));
    // The interval runs from the last call that returned true. After the call at 400 ms, 500 ms is
    // too soon and 801 ms is past 800.
    EXPECT_TRUE(throttle.ready(start + std::chrono::milliseconds(400)));
    EXPECT_FALSE(throttle.ready(start + std::chrono::milliseconds(500)));
    EXPECT_TRUE(throttle.ready(start + std::chrono::milliseconds(801)));
}
