/*
 * Pins down healthScore through tables of boundary cases. The score starts from a base value
 * picked from a grid of free-space-ratio rows and memory-pressure columns. Separate penalties are
 * then taken for swap use relative to physical memory, for the bytes summed over all temporary
 * items, and for the count of enabled login items. The helpers scanWith, pressure and swap build
 * inputs that set only the fields a test looks at and leave the rest at their defaults.
 */
#include <gtest/gtest.h>

#include <vector>

#include "services/HealthScore.h"
#include "support/TableRowName.h"

using namespace spanwell;

namespace {

// Builds a scan with the given volume size and free bytes, one temporary row per entry of
// temporaryBytes, and the given numbers of login items that differ only in their last flag.
ScanResult scanWith(int64_t total, int64_t free, std::vector<int64_t> temporaryBytes = {}, int enabledLogins = 0,
                    int disabledLogins = 0) {
    ScanResult scan;
    scan.volume.total = total;
    scan.volume.free = free;
    for (int64_t bytes : temporaryBytes) scan.temporaryItems.push_back(TempItem{"row", {}, bytes, ""});
    for (int i = 0; i < enabledLogins; ++i) scan.loginItems.push_back(LoginItem{"on", {}, true, true, true});
    for (int i = 0; i < disabledLogins; ++i) scan.loginItems.push_back(LoginItem{"off", {}, true, true, false});
    return scan;
}

SystemSample pressure(double percent) {
    SystemSample sample;
    sample.memoryPressure = percent;
    return sample;
}

SystemSample swap(double used, double total, double physical) {
    SystemSample sample;
    sample.swapUsed = used;
    sample.swapTotal = total;
    sample.physicalMemory = physical;
    return sample;
}

}  // namespace

TEST(HealthScore, PlaceholderScanWithZeroSampleIsPerfect) {
    EXPECT_EQ(healthScore(ScanResult{}, SystemSample{}), 100);
    // Without a capacity the volume counts as roomy, even with pressure.
    EXPECT_EQ(healthScore(scanWith(-5, 0), pressure(90)), 85);
}

TEST(HealthScore, BaseValueByFreeRatioAndPressure) {
    struct Case {
        int64_t freeOfThousand;
        double pressure;
        int expected;
    };
    // Ratios at and just below each row bound; pressures at each column bound.
    const std::vector<Case> cases = {
        {0, 0, 55},    {29, 60, 55},    {29, 60.5, 47},  {29, 80, 47},  {29, 80.01, 40},
        {30, 60, 65},  {49, 80, 57},    {49, 100, 50},   {50, 0, 75},   {99, 61, 67},
        {99, 81, 60},  {100, 60, 88},   {149, 80, 80},   {149, 95, 73}, {150, 10, 95},
        {199, 70, 87}, {199, 99, 80},   {200, 60, 100},  {200, 80, 92}, {1000, 81, 85},
        {2000, 0, 100},  // more free than total still counts as roomy
    };
    // The grid these cases trace has rows for free ratios below 0.03, 0.05, 0.10, 0.15 and 0.20,
    // plus one at or above 0.20. Its columns are pressure up to 60, up to 80 and above 80. For
    // example, 29/1000 with pressure 80.01 lands in the lowest row and highest column, giving 40.
    for (const Case& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        EXPECT_EQ(healthScore(scanWith(1000, c.freeOfThousand), pressure(c.pressure)), c.expected)
            << "free " << c.freeOfThousand << "/1000, pressure " << c.pressure;
    }
}

TEST(HealthScore, RatioBoundsAreExact) {
    EXPECT_EQ(healthScore(scanWith(100, 3), SystemSample{}), 65);  // exactly 0.03: second row
    EXPECT_EQ(healthScore(scanWith(100, 20), SystemSample{}), 100);  // exactly 0.20: top row
    EXPECT_EQ(healthScore(scanWith(100, 19), SystemSample{}), 95);
}

TEST(HealthScore, SwapPenalty) {
    struct Case {
        SystemSample sample;
        int expected;
    };
    // The cases show the penalty rule: nothing when swapTotal is 0; otherwise swap used is divided
    // by physical memory, or by 1 when that is 0. A ratio above 0.5 costs 8 and a ratio above 1
    // costs 15.
    const std::vector<Case> cases = {
        {swap(1e12, 0, 8e9), 100},  // no swap allocated: what is "used" does not count
        {swap(2, 1, 0), 85},        // no physical memory divides by 1
        {swap(1, 1, 0), 92},        // ratio exactly 1 over a divisor of 1
        {swap(8e9, 9e9, 8e9), 92},  // exactly 1
        {swap(8e9 + 1, 9e9, 8e9), 85},
        {swap(4e9, 9e9, 8e9), 100},  // exactly 0.5
        {swap(4e9 + 1, 9e9, 8e9), 92},
    };
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(healthScore(ScanResult{}, cases[i].sample), cases[i].expected) << "case " << i;
}

TEST(HealthScore, CleanableBytesPenaltyOverAllRows) {
    struct Case {
        std::vector<int64_t> rows;
        int expected;
    };
    // The rows are summed: above 15 GB costs 5 and above 40 GB costs 10, so 30 GB plus 10 GB sits
    // exactly at the bound and costs only 5.
    const std::vector<Case> cases = {
        {{15'000'000'000}, 100},
        {{15'000'000'000, 1}, 95},
        {{30'000'000'000, 10'000'000'000}, 95},  // exactly 40 GB across rows
        {{40'000'000'001}, 90},
        {{INT64_MAX, INT64_MAX}, 90},  // an absurd sum stays large instead of wrapping negative
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        // A zero total keeps the base at 100, so the score shows the penalty alone.
        EXPECT_EQ(healthScore(scanWith(0, 0, c.rows), SystemSample{}), c.expected) << c.rows.size() << " rows";
    }
}

TEST(HealthScore, EnabledLoginItemPenalty) {
    struct Case {
        int enabled;
        int disabled;
        int expected;
    };
    // Only enabled items count: more than 25 costs 4 and more than 40 costs 8, while 30 disabled
    // items beside 25 enabled ones cost nothing.
    const std::vector<Case> cases = {{25, 0, 100}, {26, 0, 96}, {40, 0, 96}, {41, 0, 92}, {25, 30, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        EXPECT_EQ(healthScore(scanWith(0, 0, {}, c.enabled, c.disabled), SystemSample{}), c.expected)
            << c.enabled << " enabled, " << c.disabled << " disabled";
    }
}

TEST(HealthScore, EveryPenaltyAtOnceGivesTheLowestScore) {
    SystemSample sample = swap(12e9, 16e9, 8e9);  // ratio 1.5
    sample.memoryPressure = 90;
    // Traced: 2/100 free with pressure 90 gives a base of 40. Swap ratio 1.5 takes 15, 50 GB of
    // temporary bytes take 10 and 50 enabled logins take 8, leaving 7.
    EXPECT_EQ(healthScore(scanWith(100, 2, {50'000'000'000}, 50), sample), 7);
}
