#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Date.h"
#include "model/PlanRecords.h"
#include "scan/ScanProgress.h"
#include "store/StoreStates.h"

namespace spanwell {

// What the duplicates screen shows, from the store's values.

// Exactly one of three: the running search's progress (also over groups of
// an earlier search), the groups found, or the empty state.
enum class DuplicatesPage { progress, list, empty };
DuplicatesPage duplicatesPage(const ScanState& duplicateState, const std::vector<DuplicateGroup>& duplicates);

// "<files> files in <groups> groups", counted over every group, whatever
// the search shows.
std::string duplicatesHeadline(const std::vector<DuplicateGroup>& duplicates);
// The empty state's description, naming the smallest size compared.
std::string duplicatesEmptyDescription();
// "<count> files considered" under the running search's bar.
std::string filesConsideredText(const ScanProgress& progress);

// "<size> each".
std::string eachSizeText(const DuplicateGroup& group);
// A copy's modification date as abbreviated month and year ("Mar 2024").
std::string copyDateText(Date modified);

}  // namespace spanwell
