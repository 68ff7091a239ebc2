#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "services/AnalyticsClient.h"

namespace spanwell {

// A crash report is a small text file of its own in the crash-report folder,
// named "crash-SECONDS-PID.txt", with three lines:
//   type: SIGSEGV         the signal's name, or the class of an uncaught exception
//   message: TEXT         the exception's message on one line; empty for a signal
//   time: SECONDS         when it happened, since the Unix epoch
inline constexpr std::string_view crashReportPrefix = "crash-";
inline constexpr std::string_view crashReportSuffix = ".txt";

struct CrashReport {
    std::string path;
    AnalyticsError error;
    std::chrono::system_clock::time_point time;
};

// How many reports wait at the most; a process that crashes at every start
// must not fill the disk while nothing can be sent.
inline constexpr size_t maxPendingCrashReports = 10;

// The reports in `folder`, oldest first. Only the newest
// maxPendingCrashReports are kept: older ones, and report files that cannot
// be read (links, other kinds of file, too large), are removed here. A report
// cut short keeps what it has: a missing type reads as "crash".
std::vector<CrashReport> pendingCrashReports(const std::string& folder);

// The report in `text`, as written in a report file.
CrashReport parseCrashReport(std::string_view text);

}  // namespace spanwell
