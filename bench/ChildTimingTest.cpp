// The figures the launch benchmarks print from several runs.
#include "ChildTiming.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct MedianCase {
    const char* what;
    std::vector<bench::Run> runs;
    bench::Run expected;
};

TEST(ChildTiming, MedianTakesTheMiddleOfTimesAndOfPeaksEachOnItsOwn) {
    const MedianCase cases[] = {
        {"one run", {{0.5, 40}}, {0.5, 40}},
        // The fastest run is not the one with the smallest peak; neither is the median.
        {"odd count", {{0.3, 10}, {0.1, 30}, {0.9, 20}}, {0.3, 20}},
        {"an outlier does not move it", {{0.2, 20}, {5.0, 900}, {0.25, 21}, {0.01, 1}, {0.22, 22}}, {0.22, 21}},
        {"even count takes the upper middle", {{0.4, 1}, {0.1, 4}, {0.3, 2}, {0.2, 3}}, {0.3, 3}},
    };
    for (const MedianCase& c : cases) {
        const bench::Run m = bench::median(c.runs);
        EXPECT_DOUBLE_EQ(m.seconds, c.expected.seconds) << c.what;
        EXPECT_DOUBLE_EQ(m.peakMB, c.expected.peakMB) << c.what;
    }
}

// Each run's ratio pairs a side with the base of the same turn, and the
// order alternates: a machine that slows every second command (or every later
// run) is seen in the spread, and moves the median ratio less than it moves
// either median time.
TEST(ChildTiming, InTurnsAlternatesWhichFirstAndPairsEachRunsOwnRatio) {
    std::vector<std::string> order;
    double clock = 1.0;
    // Every command takes 10 % longer than the one before it.
    auto timed = [&](const char* name, double seconds) {
        order.emplace_back(name);
        clock *= 1.1;
        return bench::Run{seconds * clock, 0};
    };
    const bench::Paired paired =
        bench::inTurns(4, [&] { return timed("base", 1.0); }, [&] { return timed("side", 2.0); });
    EXPECT_EQ(order, (std::vector<std::string>{"base", "side", "side", "base", "base", "side", "side", "base"}));
    ASSERT_EQ(paired.ratios.size(), 4u);
    EXPECT_NEAR(paired.ratios[0], 2.2, 1e-9);  // the side came second
    EXPECT_NEAR(paired.ratios[1], 2.0 / 1.1, 1e-9);
    EXPECT_NEAR(paired.lowest(), 2.0 / 1.1, 1e-9);
    EXPECT_NEAR(paired.highest(), 2.2, 1e-9);
    EXPECT_NEAR(paired.ratio(), 2.2, 1e-9);  // the upper middle of an even count
    EXPECT_EQ(paired.base.size(), 4u);
    EXPECT_EQ(paired.side.size(), 4u);
}

// The middle half of the ratios: an outlier at either end moves neither bound.
TEST(ChildTiming, QuartilesBoundTheMiddleHalfOfTheRatios) {
    struct Case {
        const char* what;
        std::vector<double> ratios;
        double lower, upper;
    };
    const Case cases[] = {
        {"one ratio", {1.3}, 1.3, 1.3},
        {"five, unsorted", {1.5, 0.6, 1.2, 2.1, 1.1}, 1.1, 1.5},
        {"outliers at both ends", {9.0, 1.0, 1.1, 1.2, 1.3, 1.4, 1.5, 1.6, 0.1}, 1.1, 1.5},
    };
    for (const Case& c : cases) {
        bench::Paired paired;
        paired.ratios = c.ratios;
        EXPECT_DOUBLE_EQ(paired.lowerQuartile(), c.lower) << c.what;
        EXPECT_DOUBLE_EQ(paired.upperQuartile(), c.upper) << c.what;
    }
}

}  // namespace
