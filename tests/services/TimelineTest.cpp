/*
 * Tests timelineEvents, which compares consecutive HistorySample records and emits an event where
 * free space moves by more than 2 GB or the score moves by more than 2 points. The tests check
 * thresholds, severity, title and detail text, and that events are dated at the later sample and
 * come out newest first. They also check that ids differ within and across calls, and that extreme
 * stored values do not overflow.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "services/Timeline.h"
#include "support/TableRowName.h"

using namespace spanwell;
using Severity = TimelineEvent::Severity;

namespace {

// Builds a sample with a default pressure of 42.4 and no swap; the two trailing optional fields
// stay empty.
HistorySample sample(double date, int64_t freeBytes, int score, double pressure = 42.4, int64_t swap = 0) {
    return HistorySample{Date{date}, freeBytes, pressure, swap, score, std::nullopt, std::nullopt};
}

}  // namespace

TEST(Timeline, FewerThanTwoSamplesGiveNoEvents) {
    EXPECT_TRUE(timelineEvents({}).empty());
    EXPECT_TRUE(timelineEvents({sample(0, 1, 90)}).empty());
}

// GB here is decimal (10^9). A change of exactly 2 GB or exactly 2 points makes no event. The
// title always describes free space, even when only the score moved, and then reads "Zero KB". A
// rise of 2,000,000,001 bytes shows "2 GB", while 2.5 GB keeps its decimal. Severity follows the
// rows: 60→45 is critical, 80→70 and 53→50 are warnings, 70→73 is good, and an unchanged score of
// 80 is good.
TEST(Timeline, ThresholdsAndSeverity) {
    struct Case {
        int64_t freeBefore, freeAfter;
        int scoreBefore, scoreAfter;
        bool event;
        std::string title;
        Severity severity;
    };
    const int64_t g = 1'000'000'000;
    const std::vector<Case> cases = {
        {10 * g, 7'500'000'000, 80, 80, true, "Free space fell by 2.5 GB", Severity::good},
        {10 * g, 8 * g, 80, 80, false, "", {}},       // exactly 2 GB
        {10 * g, 12 * g, 80, 82, false, "", {}},      // exactly 2 points
        {10 * g, 12 * g + 1, 80, 80, true, "Free space rose by 2 GB", Severity::good},
        {10 * g, 10 * g, 60, 45, true, "Free space fell by Zero KB", Severity::critical},
        {10 * g, 10 * g, 80, 70, true, "Free space fell by Zero KB", Severity::warning},
        {10 * g, 10 * g, 53, 50, true, "Free space fell by Zero KB", Severity::warning},
        {10 * g, 10 * g, 70, 73, true, "Free space fell by Zero KB", Severity::good},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        auto events = timelineEvents({sample(100, c.freeBefore, c.scoreBefore), sample(200, c.freeAfter, c.scoreAfter)});
        ASSERT_EQ(events.size(), c.event ? 1u : 0u) << c.freeAfter << " " << c.scoreAfter;
        if (!c.event) continue;
        EXPECT_EQ(events[0].title, c.title);
        EXPECT_EQ(events[0].delta, c.scoreAfter - c.scoreBefore) << c.title;
        EXPECT_EQ(events[0].severity, c.severity) << c.title;
        EXPECT_EQ(events[0].date, Date{200});
    }
}

// The detail uses the later sample: pressure 57.6 rounds to 58% and swap 1,500,000,000 bytes shows
// 1.5 GB. The earlier sample's 10% does not appear.
TEST(Timeline, DetailDescribesTheLaterSample) {
    auto events = timelineEvents({sample(0, 0, 90, 10, 0), sample(1, 0, 80, 57.6, 1'500'000'000)});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].detail, "Memory pressure 58% · swap 1.5 GB");
}

// Scores 90, 80, 80, 85 make events at dates 2 (−10) and 4 (+5), and none at date 3. A second call
// on the same samples gives new ids.
TEST(Timeline, NewestFirstWithFreshIds) {
    const std::vector<HistorySample> samples = {sample(1, 0, 90), sample(2, 0, 80), sample(3, 0, 80),
                                                sample(4, 0, 85)};
    auto events = timelineEvents(samples);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].date, Date{4});
    EXPECT_EQ(events[0].delta, 5);
    EXPECT_EQ(events[1].date, Date{2});
    EXPECT_EQ(events[1].delta, -10);
    EXPECT_NE(events[0].id, events[1].id);
    EXPECT_NE(timelineEvents(samples)[0].id, events[0].id);
}

// The score deltas would overflow int, so they clamp. intMin − intMax gives intMin (critical) and
// intMax − intMin gives intMax (good). Free space going from int64 max to min and back still
// yields "fell" and "rose" titles.
TEST(Timeline, ExtremeValuesFromAFileDoNotOverflow) {
    constexpr int64_t max = std::numeric_limits<int64_t>::max(), min = std::numeric_limits<int64_t>::min();
    constexpr int intMax = std::numeric_limits<int>::max(), intMin = std::numeric_limits<int>::min();
    auto events = timelineEvents({sample(0, max, intMin), sample(1, min, intMax), sample(2, max, intMin)});
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].title.rfind("Free space rose by ", 0), 0u);
    EXPECT_EQ(events[0].delta, intMin);
    EXPECT_EQ(events[0].severity, Severity::critical);
    EXPECT_EQ(events[1].title.rfind("Free space fell by ", 0), 0u);
    EXPECT_EQ(events[1].delta, intMax);
    EXPECT_EQ(events[1].severity, Severity::good);
}
