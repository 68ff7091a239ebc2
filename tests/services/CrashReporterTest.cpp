/*
 * Checks, each in a forked child, that a CrashReporter writes exactly one crash report for each
 * kind of fatal end while the expected signal still ends the process. The kinds tested are a
 * raised signal, an abort, a stack overflow, an uncaught exception and a bare terminate. Each
 * report is read back through pendingCrashReports. Further tests check that a disabled reporter
 * writes nothing, that only the first of two live reporters installs itself, and that destroying
 * them restores the SIGSEGV and terminate handlers found before.
 */
#include "services/CrashReporter.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/FolderNames.h"
#include "services/CrashReportFile.h"
#include "support/AnalyticsPrinters.h"
#include "support/ChildProcesses.h"
#include "support/TemporaryFolder.h"

using namespace spanwell;
using spanwell::testing::TemporaryFolder;

namespace {

// Runs `crash` in a forked child that keeps a reporter for `folder`, and
// returns the signal that ended the child (0 when it exited).
int signalEndingChild(const std::string& folder, bool enabled, const std::function<void()>& crash) {
    int status = spanwell::testing::waitStatusOfChild([&] {
        // A zero core limit keeps the deliberate crashes from leaving core files; it is set inside
        // the child, so the test process keeps its own limit.
        rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        CrashReporter reporter(folder);
        reporter.setEnabled(enabled);
        crash();
        return 0;
    });
    // A negative status from the helper becomes -1, which matches no signal number, so the
    // expectation fails instead of passing as a clean exit.
    if (status < 0) return -1;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// Recurses until the stack runs out (long before the bound). The write after
// the call keeps every frame alive, so no optimizer can make this a loop.
int overflow(int depth) {
    if (depth > 100'000'000) return 0;
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    int deeper = overflow(depth + 1);
    frame[1] = static_cast<char>(deeper);
    return frame[0] + frame[1];
}

// One row of the crash table: how to die, the signal expected to end the child, and the error type
// and message expected in the report.
struct Crash {
    const char* name;
    std::function<void()> crash;
    int signal;
    const char* type;
    const char* message;
};

}  // namespace

TEST(CrashReporterTest, AFatalEndLeavesOneReportAndTheSignalStillEndsTheProcess) {
    const Crash crashes[] = {
        {"raised SIGSEGV", [] { ::raise(SIGSEGV); }, SIGSEGV, "SIGSEGV", ""},
        {"raised SIGBUS", [] { ::raise(SIGBUS); }, SIGBUS, "SIGBUS", ""},
        {"abort", [] { std::abort(); }, SIGABRT, "SIGABRT", ""},
        {"stack overflow", [] { overflow(0); }, SIGSEGV, "SIGSEGV", ""},
        // On a thread of its own: nothing catches it there, as gtest would here.
        {"uncaught exception", [] { std::thread([] { throw std::runtime_error("disk on\nfire"); }).join(); },
         SIGABRT, "std::runtime_error", "disk on fire"},
        {"terminate without an exception", [] { std::terminate(); }, SIGABRT, "std::terminate", ""},
    };
    // Each crash gets a fresh temporary folder, so the count of one report cannot be met by a
    // report left from an earlier row.
    for (const Crash& crash : crashes) {
        SCOPED_TRACE(crash.name);
        TemporaryFolder tmp;
        std::string folder = tmp / "reports/crash";

        EXPECT_EQ(signalEndingChild(folder, true, crash.crash), crash.signal);

        std::vector<CrashReport> reports = pendingCrashReports(folder);
        ASSERT_EQ(reports.size(), 1u);
        // The exception's message is expected with its newline turned into a space, so "disk
        // on\nfire" reads "disk on fire".
        EXPECT_EQ(reports[0].error, (AnalyticsError{crash.type, crash.message}));
        auto age = std::chrono::system_clock::now() - reports[0].time;
        // The report time must lie within five minutes of now in either direction, so a time far
        // from the crash fails.
        EXPECT_LT(std::chrono::abs(age), std::chrono::minutes(5));
        struct stat status {};
        ASSERT_EQ(::stat(reports[0].path.c_str(), &status), 0);
        // Only the permission bits are compared: the report must be readable and writable by its
        // owner alone.
        EXPECT_EQ(status.st_mode & 0777, 0600u);
    }
}

TEST(CrashReporterTest, WritesNothingWhileDisabled) {
    TemporaryFolder tmp;
    EXPECT_EQ(signalEndingChild(tmp.path(), false, [] { ::raise(SIGSEGV); }), SIGSEGV);
    // No visible entry may remain in the folder after the crash.
    EXPECT_TRUE(visibleEntryNames(tmp.path()).empty());
}

TEST(CrashReporterTest, PutsBackTheHandlersItFoundAndAllowsOneReporterAtATime) {
    TemporaryFolder tmp;
    struct sigaction before {};
    ::sigaction(SIGSEGV, nullptr, &before);
    std::terminate_handler terminateBefore = std::get_terminate();
    {
        CrashReporter first(tmp / "first");
        // Constructed while the first is installed, the second reporter is expected not to
        // install.
        CrashReporter second(tmp / "second");
        EXPECT_TRUE(first.isInstalled());
        EXPECT_FALSE(second.isInstalled());
        struct sigaction during {};
        ::sigaction(SIGSEGV, nullptr, &during);
        EXPECT_NE(during.sa_sigaction, before.sa_sigaction);
    }
    struct sigaction after {};
    ::sigaction(SIGSEGV, nullptr, &after);
    // Leaving the block destroys second, then first; afterwards both the SIGSEGV action and the
    // terminate handler must equal those found before either reporter existed.
    EXPECT_EQ(after.sa_sigaction, before.sa_sigaction);
    EXPECT_EQ(std::get_terminate(), terminateBefore);
}
