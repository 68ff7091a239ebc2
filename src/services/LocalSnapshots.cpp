/*
 * Finds the local snapshots the mac snapshot tool lists, reads each one's date from its name, and
 * deletes those older than a cutoff by handing the date back to the tool. Parsing and formatting
 * share one formatter recipe, so a date read from a name formats back to the text the tool
 * expects. listLocalSnapshots runs the tool and parseSnapshotListing filters and orders its lines;
 * deleteLocalSnapshots then runs the tool once per old snapshot.
 */
#include "services/LocalSnapshots.h"

#include <algorithm>
#include <memory>

#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include "platform/CurrentLocale.h"
#include "base/TextPieces.h"

namespace spanwell {

namespace {

// A snapshot name is this prefix, the date text, then this suffix; stripping both leaves the date
// text.
constexpr std::string_view namePrefix = "com.apple.TimeMachine.";
constexpr std::string_view nameSuffix = ".local";

// A new formatter at each call: the time zone is read as it is now.
std::unique_ptr<icu::SimpleDateFormat> snapshotDateFormat() {
    UErrorCode status = U_ZERO_ERROR;
    // The POSIX locale fixes ASCII digits and the Gregorian calendar whatever the user's locale
    // is.
    auto format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString("yyyy-MM-dd-HHmmss"),
                                                          icu::Locale("en_US_POSIX"), status);
    // Without a formatter, parsing yields nothing and formatting yields empty text.
    if (U_FAILURE(status)) return nullptr;
    // Strict parsing rejects out-of-range fields such as month 13 instead of rolling them into the
    // next year.
    format->setLenient(false);
    return format;
}

void removeEvery(std::string& text, std::string_view part) {
    // The search resumes at the same index because the erase shifted the rest left, so
    // "a.local.local" loses both suffixes.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
}

}  // namespace

std::optional<Date> parseSnapshotDate(std::string_view text) {
    auto format = snapshotDateFormat();
    if (!format) return std::nullopt;
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()));
    icu::ParsePosition position(0);
    UDate millis = format->parse(source, position);
    // The whole text must be the date: "2024-03-01-101500x" is no snapshot date.
    if (position.getErrorIndex() >= 0 || position.getIndex() != source.length()) return std::nullopt;
    // ICU gives milliseconds since the epoch: 1700000000000 becomes 1700000000 seconds.
    return Date::fromUnix(millis / 1000.0);
}

std::string formatSnapshotDate(Date date) {
    auto format = snapshotDateFormat();
    if (!format) return {};
    icu::UnicodeString text;
    format->format(date.icuMillis(), text);
    return toUtf8(text);
}

std::vector<Snapshot> parseSnapshotListing(std::string_view listing) {
    std::vector<Snapshot> snapshots;
    for (std::string_view rawLine : splitDroppingEmpty(listing, '\n')) {
        std::string_view line = trimmedText(rawLine);
        // A line shorter than the prefix gives a shorter substring, so it fails the match.
        if (line.substr(0, namePrefix.size()) != namePrefix) continue;
        std::string datePart(line);
        removeEvery(datePart, namePrefix);
        removeEvery(datePart, nameSuffix);
        if (auto date = parseSnapshotDate(datePart)) snapshots.push_back({std::string(line), *date});
    }
    std::stable_sort(snapshots.begin(), snapshots.end(),
                     [](const Snapshot& a, const Snapshot& b) { return a.date > b.date; });
    return snapshots;
}

bool canThinLocalSnapshots(const Layout& layout) { return !layout.tools.tmutil.empty(); }

std::vector<Snapshot> listLocalSnapshots(const Layout& layout, std::chrono::milliseconds timeLimit) {
    // Linux has no local-snapshot tool: the list is empty.
    if (!canThinLocalSnapshots(layout)) return {};
    return parseSnapshotListing(runProcess(layout.tools.tmutil, {"listlocalsnapshots", "/"}, false, timeLimit));
}

bool deleteLocalSnapshots(Date cutoff, const Layout& layout, std::chrono::milliseconds timeLimit) {
    bool success = true;
    for (const Snapshot& snapshot : listLocalSnapshots(layout, timeLimit)) {
        // A snapshot dated exactly at the cutoff is kept.
        if (!(snapshot.date < cutoff)) continue;
        std::string status = runProcess(layout.tools.tmutil,
                                        {"deletelocalsnapshots", formatSnapshotDate(snapshot.date)}, true, timeLimit);
        // A failure is remembered but the loop still tries the remaining snapshots.
        success = success && status == "0";
    }
    return success;
}

}  // namespace spanwell
