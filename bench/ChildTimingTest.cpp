// The figures the launch benchmarks print from several runs.
#include "ChildTiming.h"

#include <gtest/gtest.h>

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

}  // namespace
