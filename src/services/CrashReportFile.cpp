/*
 * Gathers the crash reports a dead process left in a folder: each report file is read whole and
 * parsed line by line, unreadable files are deleted, and the rest are sorted oldest first, with
 * all but the newest maxPendingCrashReports deleted from disk and dropped.
 */
#include "services/CrashReportFile.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <optional>

#include "platform/AtomicFile.h"
#include "platform/FolderNames.h"

namespace spanwell {

namespace {

constexpr size_t maxReportBytes = 64 * 1024;

// The name needs something between prefix and suffix, so "crash-.txt" alone is not taken.
bool isReportName(std::string_view name) {
    return name.size() > crashReportPrefix.size() + crashReportSuffix.size() && name.starts_with(crashReportPrefix) &&
           name.ends_with(crashReportSuffix);
}

}  // namespace

CrashReport parseCrashReport(std::string_view text) {
    CrashReport report;
    report.error.type = "crash";
    // Lines without ": " are skipped and a repeated key overwrites the earlier value; a missing or
    // empty type stays "crash", a missing or unparsable time stays the clock's epoch.
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline consumes the rest, ending the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        size_t colon = line.find(": ");
        if (colon == std::string_view::npos) continue;
        std::string_view key = line.substr(0, colon), value = line.substr(colon + 2);
        if (key == "type" && !value.empty()) report.error.type = value;
        if (key == "message") report.error.message = value;
        long long seconds = 0;
        if (key == "time" && std::from_chars(value.data(), value.data() + value.size(), seconds).ec == std::errc())
            report.time = std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
    }
    return report;
}

std::vector<CrashReport> pendingCrashReports(const std::string& folder) {
    std::vector<CrashReport> reports;
    for (const std::string& name : visibleEntryNames(folder)) {
        if (!isReportName(name)) continue;
        std::string path = folder + "/" + name;
        std::optional<std::string> text = readWholeFile(path, maxReportBytes);
        if (!text) {
            ::unlink(path.c_str());
            continue;
        }
        CrashReport report = parseCrashReport(*text);
        report.path = std::move(path);
        reports.push_back(std::move(report));
    }
    std::sort(reports.begin(), reports.end(), [](const CrashReport& a, const CrashReport& b) {
        // Equal times fall back to the path, so the order is fixed.
        return a.time != b.time ? a.time < b.time : a.path < b.path;
    });
    if (reports.size() > maxPendingCrashReports) {
        // With 13 reports, the 3 oldest are unlinked and erased, leaving 10.
        auto stale = reports.end() - static_cast<std::ptrdiff_t>(maxPendingCrashReports);
        for (auto it = reports.begin(); it != stale; ++it) ::unlink(it->path.c_str());
        reports.erase(reports.begin(), stale);
    }
    return reports;
}

}  // namespace spanwell
