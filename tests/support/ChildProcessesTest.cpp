// The forked children tests run their setups in.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/ChildProcesses.h"

namespace fx = spanwell::testing;

// A child that crashes, or that a race checker stops at its first report,
// writes nothing back: the test fails, and is not skipped as though the
// system did not allow the child's setup.
TEST(ChildProcesses, AChildThatDoesNotEndNormallyFailsTheTest) {
    EXPECT_NONFATAL_FAILURE(
        {
            const fx::ChildResult result = fx::inChild([](std::string&) -> std::optional<int64_t> { std::abort(); });
            EXPECT_FALSE(result.supported);
        },
        "the child did not end normally");
    const fx::ChildResult fine = fx::inChild([](std::string&) -> std::optional<int64_t> { return 7; });
    EXPECT_TRUE(fine.supported);
    EXPECT_EQ(fine.value, 7);
}
