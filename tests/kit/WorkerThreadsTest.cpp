/*
 * Tests how many worker threads to start: workerThreadsAmong clamps a processor count to at least
 * one and at most the cap, and workerThreads does so with the processors the process may run on.
 * Tests that narrow the affinity mask or refuse a system call run in a child process through
 * inChild, so the test process keeps its own. A child that cannot set up its conditions returns
 * nothing with a reason, and the test is skipped.
 */
#include "kit/WorkerThreads.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/syscall.h>

#include <cerrno>
#include <optional>
#include <string>
#include <thread>

#include "support/ChildProcesses.h"
#include "support/SystemCallFilter.h"
#include "support/TableRowName.h"

namespace spanwell {
namespace {

namespace fx = spanwell::testing;

// Both floors lead to one thread: 0 processors counted, or a cap of 0.
TEST(WorkerThreads, OnePerProcessorAtLeastOneAtMostTheCap) {
    struct Case {
        const char* name;
        unsigned processors, cap, threads;
    } cases[] = {
        {"fewer processors than the cap", 3, 8, 3},
        {"as many as the cap", 4, 4, 4},
        {"more processors than the cap", 64, 4, 4},
        {"a cap of one", 16, 1, 1},
        {"no processor counted", 0, 8, 1},
        {"a cap of nothing", 8, 0, 1},
    };
    for (const Case& c : cases) {
        // Labels a failure with its table row.
        SCOPED_TRACE(fx::tableRowName(c, cases));
        EXPECT_EQ(workerThreadsAmong(c.processors, c.cap), c.threads);
    }
}

// What taskset or a container's CPU set leaves the process decides the
// count, not the machine's processors.
TEST(WorkerThreads, FollowTheProcessorsTheProcessMayRunOn) {
    struct Case {
        int processors;
        unsigned cap, threads;
    } cases[] = {{1, 8, 1}, {2, 8, 2}, {2, 4, 2}, {2, 1, 1}, {3, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(fx::tableRowName(c, cases));
        const fx::ChildResult result = fx::inChild([&](std::string& reason) -> std::optional<int64_t> {
            // std::nullopt marks the case unsupported, and reason says why.
            if (!fx::keepProcessors(c.processors, reason)) return std::nullopt;
            // -1 matches no expected count, so a narrowing that did not take shows as a failure.
            if (usableProcessors() != static_cast<unsigned>(c.processors)) return -1;
            return workerThreads(c.cap);
        });
        if (!result.supported) GTEST_SKIP() << result.reason;
        EXPECT_EQ(result.value, c.threads);
    }
}

// The threads a pool starts inherit the mask, so one started there counts the same.
TEST(WorkerThreads, AThreadStartedUnderANarrowMaskCountsIt) {
    const fx::ChildResult result = fx::inChild([&](std::string& reason) -> std::optional<int64_t> {
        if (!fx::keepProcessors(2, reason)) return std::nullopt;
        unsigned counted = 0;
        // A thread created after the narrowing inherits the two-processor mask and counts two.
        std::thread([&] { counted = workerThreads(8); }).join();
        return counted;
    });
    if (!result.supported) GTEST_SKIP() << result.reason;
    EXPECT_EQ(result.value, 2);
}

// Where the mask cannot be read, the machine's count stands.
TEST(WorkerThreads, TakeTheMachinesCountWhenTheMaskCannotBeRead) {
    const fx::ChildResult result = fx::inChild([&](std::string& reason) -> std::optional<int64_t> {
        const unsigned machine = std::thread::hardware_concurrency();
        // With fewer than three processors the machine's count could equal the narrowed count of
        // 2, and the test would prove nothing.
        if (machine < 3) {
            reason = "the machine's count would not stand apart from the narrowed mask";
            return std::nullopt;
        }
        // refuseSystemCall makes sched_getaffinity fail with EPERM in this child.
        if (!fx::keepProcessors(2, reason) || !fx::refuseSystemCall(SYS_sched_getaffinity, EPERM, reason))
            return std::nullopt;
        cpu_set_t mask;
        // Checks that the filter really took effect before trusting the result.
        if (::sched_getaffinity(0, sizeof mask, &mask) == 0) {
            reason = "the mask could still be read";
            return -1;
        }
        // A cap of 64 leaves the machine's own count unclipped, so both calls must return it
        // exactly.
        return usableProcessors() == machine && workerThreads(64) == machine ? 1 : 0;
    });
    if (!result.supported) GTEST_SKIP() << result.reason;
    EXPECT_EQ(result.value, 1) << result.reason;
}

}  // namespace
}  // namespace spanwell
