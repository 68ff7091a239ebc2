#pragma once

#include <optional>
#include <string>

#include "store/StoreStates.h"

namespace spanwell {

// What the scan placeholder shows for each scan state, before any result.
struct PlaceholderContent {
    enum class Kind { progress, failed, cancelled, idle };
    Kind kind = Kind::idle;

    // progress
    std::string stage;
    std::string path;                  // a single space when the scan names no folder
    std::optional<double> fraction;    // nothing: no share known yet (indeterminate)
    std::string counters;              // "<folders> folders · <bytes> measured"

    // failed, cancelled, idle
    std::string symbol;
    std::string title;
    std::string description;           // the failure's message for a failed scan
    std::optional<std::string> recovery;
    std::string actionTitle;           // the button that starts a scan
};

PlaceholderContent placeholderContent(const ScanState& state);

// "<folders> folders · <bytes> measured"
std::string scanCountersText(const ScanProgress& progress);
// "<folders> folders"
std::string folderCountText(const ScanProgress& progress);

}  // namespace spanwell
