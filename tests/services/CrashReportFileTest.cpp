/*
 * Checks that crash report text is parsed field by field, with missing or malformed parts falling
 * back to defaults, and that listing a folder's pending reports keeps only the newest ones, oldest
 * first. It also checks that the listing deletes the reports it drops and any link posing as a
 * report.
 */
#include "services/CrashReportFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/AnalyticsPrinters.h"
#include "support/TemporaryFolder.h"

using namespace spanwell;
using spanwell::testing::readTestFile;
using spanwell::testing::TemporaryFolder;
using spanwell::testing::writeTestFile;

TEST(CrashReportFileTest, ReadsWhatAReportHoldsEvenCutShort) {
    struct Case {
        const char* text;
        AnalyticsError error;
        long long seconds;
    };
    // A message keeps its later colons, a cut-off or blank type becomes "crash", and a cut-off or
    // non-numeric time becomes zero.
    const Case cases[] = {
        {"type: SIGSEGV\nmessage: \ntime: 1700000000\n", {"SIGSEGV", ""}, 1700000000},
        {"type: std::bad_alloc\nmessage: out of memory: a: b\ntime: 5\n", {"std::bad_alloc", "out of memory: a: b"}, 5},
        {"type: SIGBUS\nmess", {"SIGBUS", ""}, 0},
        {"", {"crash", ""}, 0},
        {"type: \ntime: x1\n", {"crash", ""}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CrashReport report = parseCrashReport(c.text);
        EXPECT_EQ(report.error, c.error);
        EXPECT_EQ(report.time.time_since_epoch(), std::chrono::seconds(c.seconds));
    }
}

TEST(CrashReportFileTest, KeepsTheNewestReportsAndRemovesWhatCannotBeRead) {
    TemporaryFolder tmp;
    for (int i = 1; i <= 12; ++i)
        writeTestFile(tmp / ("crash-" + std::to_string(i) + "-1.txt"),
                      "type: SIGSEGV\nmessage: \ntime: " + std::to_string(1000 + i) + "\n");
    writeTestFile(tmp / "notes.txt", "not a report");
    // A link named like a report is deleted, but its target, notes.txt, must stay.
    ASSERT_EQ(::symlink((tmp / "notes.txt").c_str(), (tmp / "crash-99-1.txt").c_str()), 0);
    ASSERT_EQ(::mkdir((tmp / "crash-98-1.txt").c_str(), 0700), 0);

    std::vector<CrashReport> reports = pendingCrashReports(tmp.path());

    // Twelve reports with times 1001 to 1012 leave crash-3 to crash-12, so the limit is ten and
    // the two oldest are deleted.
    ASSERT_EQ(reports.size(), maxPendingCrashReports);
    EXPECT_EQ(reports.front().path, tmp / "crash-3-1.txt");
    EXPECT_EQ(reports.back().path, tmp / "crash-12-1.txt");
    for (const char* gone : {"crash-1-1.txt", "crash-2-1.txt", "crash-99-1.txt"}) {
        struct stat status {};
        EXPECT_NE(::lstat((tmp / gone).c_str(), &status), 0) << gone;
    }
    EXPECT_TRUE(readTestFile(tmp / "notes.txt").has_value());
}
