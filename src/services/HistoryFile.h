#pragma once

#include <string>
#include <vector>

#include "base/FileURL.h"
#include "model/HistoryRecords.h"
#include "base/Date.h"

namespace spanwell {

// A new sample closer than this to the last one replaces it.
inline constexpr double historyReplacementWindow = 3'600;
// Samples older than this (90 days) are dropped when the next one is recorded.
inline constexpr double historyRetention = 7'776'000;

// "history.json" in the data folder, which is created first; the file is not.
FileURL historyFileURL();

// The samples of the history file at `path`, ascending by date (equal dates
// keep their file order). Empty when the file is missing, unreadable or does
// not decode; the file is never changed here.
std::vector<HistorySample> readHistory(const std::string& path);
std::vector<HistorySample> readHistory();

// Adds `sample` to the history file at `path` and returns the samples now
// kept, ascending by date: a sample closer than the replacement window to the
// last one (or older than it) replaces that one, and samples older than
// `now` − retention are dropped. The file is replaced atomically; a write
// error is ignored. Nothing already recorded is lost to a bad file:
//  - a missing file counts as empty;
//  - a file that cannot be read (permissions, not a regular file, a symbolic
//    link, an I/O error) is left alone and nothing is written;
//  - a file that does not decode is first renamed aside with a ".corrupt"
//    suffix (never over an earlier one); if that fails nothing is written.
// A sample holding a number that is not finite cannot be stored: it is not
// recorded, and the samples read are returned as they were.
std::vector<HistorySample> recordHistorySample(const std::string& path, const HistorySample& sample, Date now);
// The same for historyFileURL().
std::vector<HistorySample> recordHistorySample(const HistorySample& sample, Date now = Date::now());
// For the end of the process: waits for a write under way (on a worker) to
// end, and lets no other begin, so that no sample being written is lost.
void finishHistoryWrites();

}  // namespace spanwell
