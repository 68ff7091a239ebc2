// The helper that runs a body on a thread of its own hands back what the
// body threw, as a call on the test's thread would.
#include <gtest/gtest.h>

#include "scan/ScanError.h"
#include "support/SmallStack.h"

using namespace spanwell;

TEST(SmallStack, WhatTheBodyThrowsComesOutOnTheCallingThread) {
    // A walk that outgrows its memory budget throws this one.
    try {
        spanwell::testing::runOnSmallStack([] { throw ScanError::memoryBudgetExceeded(2'000, 1'000); });
        FAIL() << "nothing was thrown";
    } catch (const ScanError& error) {
        EXPECT_EQ(error.kind(), ScanError::Kind::memoryBudgetExceeded);
        EXPECT_EQ(error.used(), 2'000);
    }
    bool ran = false;
    spanwell::testing::runOnSmallStack([&] { ran = true; });
    EXPECT_TRUE(ran);
}
