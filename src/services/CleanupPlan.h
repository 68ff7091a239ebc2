#pragma once

#include <vector>

#include "model/PlanRecords.h"
#include "base/Date.h"
#include "platform/Layout.h"
#include "scan/ScanResult.h"

namespace spanwell {

// The suggested cleanup plan, at most six lines in this order: developer
// caches, other caches, local snapshots, the Trash, unused applications with
// their leftovers, duplicate files. A folder of a caches line that lies
// within another of the same line is emptied and counted once, with it. A
// line that would free nothing is left out, except snapshot thinning, whose
// gain nothing measures. Every line gets a fresh id. Reads the disk only for
// the unused applications' leftovers; `now` decides which applications count
// as unused.
std::vector<PlanItem> buildCleanupPlan(const ScanResult& scan, const std::vector<DuplicateGroup>& duplicates,
                                       const Layout& layout, Date now = Date::now());

// buildCleanupPlan with the current user's layout.
std::vector<PlanItem> buildCleanupPlan(const ScanResult& scan, const std::vector<DuplicateGroup>& duplicates);

}  // namespace spanwell
