#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/ScanRecords.h"
#include "base/Date.h"
#include "platform/Layout.h"
#include "services/ProcessRunner.h"

namespace spanwell {

// "yyyy-MM-dd-HHmmss" in the current time zone, with fixed digits and calendar:
// the date part of a snapshot name and the argument that deletes it.
std::optional<Date> parseSnapshotDate(std::string_view text);
std::string formatSnapshotDate(Date date);

// The snapshots in a listing: lines that begin (blanks trimmed) with
// "com.apple.TimeMachine." and whose date parses, newest first (a stable
// sort). Other lines are skipped.
std::vector<Snapshot> parseSnapshotListing(std::string_view listing);

// Whether the layout has a tool that lists and thins local snapshots (none on Linux).
bool canThinLocalSnapshots(const Layout& layout);

// The local snapshots of the startup disk, newest first. Empty when the
// layout has no snapshot tool or the tool lists nothing.
std::vector<Snapshot> listLocalSnapshots(const Layout& layout, std::chrono::milliseconds timeLimit = processTimeLimit);

// Deletes every listed snapshot dated strictly before `cutoff`, newest first,
// going on after a failure. True when every attempted deletion succeeded
// (also when none was attempted, as on a system without snapshots).
bool deleteLocalSnapshots(Date cutoff, const Layout& layout, std::chrono::milliseconds timeLimit = processTimeLimit);

}  // namespace spanwell
